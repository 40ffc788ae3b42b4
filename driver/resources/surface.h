// A rectangle of pixels. Render targets, depth-stencil surfaces and back buffers lie in graphics memory, as surfaces of
// the render library; images and the front buffer, which is a copy of the screen, lie in system memory.
#pragma once

#include <cstdint>

#include "driver/resources/resource.h"
#include "driver/state/formats.h"

namespace tessu {

struct SurfaceDescription {
  ResourceKind kind;
  int32_t width;
  int32_t height;
  Format format;
  uint32_t usage;
};

class Surface : public Resource {
 public:
  static constexpr bool includes(ResourceKind kind) {
    return kind == ResourceKind::SURFACE || kind == ResourceKind::TEXTURE;
  }

  Surface(ResourceOwner* owner, Pool pool) : Resource(owner, pool) {}
  Result init(const SurfaceDescription& description);

  ResourceKind resource_kind() const override { return ResourceKind::SURFACE; }
  Result lock(const LockRange& range, PwAccess access, LockedData& locked) override;
  Result unlock() override;

  int32_t width() const { return description_.width; }
  int32_t height() const { return description_.height; }
  Rect bounds() const { return {0, 0, width(), height()}; }
  Format format() const { return description_.format; }
  int32_t bytes_per_pixel() const { return format_bytes_per_pixel(format()); }
  int32_t pitch() const { return pitch_; }
  uint8_t* memory() const { return memory_; }
  // Null for a surface in system memory.
  PwSurface* library_surface() const { return library_surface_; }

 protected:
  ~Surface() override;

 private:
  bool belongs_in_graphics_memory() const;
  Result allocate_system_memory();
  Result allocate_graphics_memory();

  SurfaceDescription description_{};
  int32_t pitch_ = 0;
  uint8_t* memory_ = nullptr;
  PwSurface* library_surface_ = nullptr;
};

// The part of the ordered rectangle that lies on the surface; it may be empty, but is never inverted.
Rect clamp_rect(const Rect& rect, const Surface& surface);

// Fills what lies on the surface with an ARGB 8888 colour. A depth surface is left as it is.
Result fill_surface_rect(Surface& surface, uint32_t colour, const Rect& rect);

}  // namespace tessu
