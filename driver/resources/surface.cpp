/*
 * Creates, locks and fills surfaces, hiding from callers where the pixels lie. init checks the
 * size and format, then allocates either plain memory or a surface of the render library; from
 * then on library_surface_ tells the two apart, in lock, unlock and the destructor. Pixels are
 * filled between a lock and its unlock, through the address and pitch that the lock gives.
 */
#include "driver/resources/surface.h"

#include <algorithm>
#include <optional>

#include "driver/resources/format_support.h"
#include "driver/resources/screen_transfer.h"
#include "driver/state/colour.h"
#include "driver/state/rectangles.h"
#include "platform/include/muro.h"

namespace tessu {
namespace {

constexpr uint32_t SINGLE_SAMPLE = 1;

std::optional<PwSurfaceFormat> library_format(Format format) {
  switch (format) {
    case Format::ARGB_8888: return PwSurfaceFormat::ARGB_8888;
    case Format::RGB_565: return PwSurfaceFormat::RGB_565;
    case Format::ARGB_1555: return PwSurfaceFormat::ARGB_1555;
    case Format::ARGB_4444: return PwSurfaceFormat::ARGB_4444;
    case Format::DEPTH_15_STENCIL_1:
    case Format::DEPTH_24_STENCIL_8: return PwSurfaceFormat::DEPTH_24_STENCIL_8;
    case Format::DEPTH_16: return PwSurfaceFormat::DEPTH_16;
    case Format::DEPTH_24: return PwSurfaceFormat::DEPTH_24;
    default: return std::nullopt;
  }
}

template <typename Pixel>
void fill_rows(const LockedData& locked, const Rect& rect, Pixel pixel) {
  for (int32_t y = 0; y < rect.height(); ++y) {
    std::fill_n(reinterpret_cast<Pixel*>(locked.address + y * locked.pitch), rect.width(), pixel);
  }
}

}  // namespace

Result Surface::init(const SurfaceDescription& description) {
  description_ = description;
  if (width() <= 0 || height() <= 0) return Result::E_FAIL;
  // Both sides are positive here and a pixel has at most 4 bytes, so the product fits in 64 bits
  // even for the largest signed sides.
  const uint64_t size = uint64_t{static_cast<uint32_t>(width())} * height() * bytes_per_pixel();
  if (size > MAX_BYTE_SIZE) return Result::E_FAIL;
  byte_size_ = static_cast<uint32_t>(size);

  // This has to come before the general choice below, which would put a front buffer in graphics
  // memory. It also skips the format table, and running out of memory is reported as E_FAIL.
  if (description.kind == ResourceKind::FRONT_BUFFER) {
    return failed(allocate_system_memory()) ? Result::E_FAIL : Result::OK;
  }
  if (!is_format_supported(format(), description.usage, description.kind)) return Result::E_FAIL;
  return belongs_in_graphics_memory() ? allocate_graphics_memory() : allocate_system_memory();
}

Surface::~Surface() {
  if (library_surface_) {
    // Here memory_ points into the library's surface and goes with it; only the other branch owns
    // a block of its own.
    pw_surface_free(library(), library_surface_);
  } else {
    mu_free(memory_);
  }
}

// A plain surface goes there only if it can be a render target. Back buffers and depth-stencil
// surfaces go there whatever their usage.
bool Surface::belongs_in_graphics_memory() const {
  if (description_.kind == ResourceKind::SURFACE) return (description_.usage & USAGE_RENDER_TARGET) != 0;
  return description_.kind != ResourceKind::TEXTURE;
}

Result Surface::allocate_system_memory() {
  pitch_ = width() * bytes_per_pixel();
  memory_ = static_cast<uint8_t*>(mu_malloc(byte_size_));
  return memory_ ? Result::OK : Result::E_OUTOFMEMORY;
}

Result Surface::allocate_graphics_memory() {
  const std::optional<PwSurfaceFormat> code = library_format(format());
  if (code) library_surface_ = pw_surface_alloc(library(), *code, width(), height(), SINGLE_SAMPLE);
  if (!library_surface_) return Result::E_FAIL;
  // The library chooses the row length, so the pitch may exceed the width in bytes, and byte_size_
  // does not count such padding.
  pitch_ = library_surface_->bytes_per_pixel * library_surface_->row_length;
  memory_ = library_surface_->pixels;
  if (description_.kind == ResourceKind::BACK_BUFFER) pw_surface_setnativewindow(library_surface_, nullptr);
  return Result::OK;
}

Result Surface::lock(const LockRange& range, PwAccess access, LockedData& locked) {
  const Rect& rect = range.rect;
  if (rect.left < 0 || rect.left >= width() || rect.top < 0 || rect.top >= height()) {
    return Result::HR_DRIVER_INVALID_CALL;
  }
  // Presents go straight to the screen, so the front buffer is only ever as fresh as its last lock.
  if (description_.kind == ResourceKind::FRONT_BUFFER && failed(read_back_screen(*this, rect))) return Result::E_FAIL;
  if (locked_) return Result::HR_ALREADY_LOCKED;

  void* base = library_surface_ ? pw_surface_lock(library(), library_surface_, access) : memory_;
  if (!base) return Result::E_FAIL;
  // The address is that of the rectangle's corner, not of the surface. With a pitch of 256 and 4
  // bytes per pixel, the corner (3, 2) lies 2 * 256 + 3 * 4 = 524 bytes in.
  locked = {pitch_, static_cast<uint8_t*>(base) + rect.top * pitch_ + rect.left * bytes_per_pixel()};
  locked_ = true;
  return Result::OK;
}

Result Surface::unlock() {
  if (!locked_) return Result::HR_DRIVER_INVALID_CALL;
  if (library_surface_) pw_surface_unlock(library(), library_surface_);
  locked_ = false;
  return Result::OK;
}

Rect clamp_rect(const Rect& rect, const Surface& surface) {
  // On a surface 100 wide, a left of 120 and a right of -5 become 100 and 0, which are then put in
  // order as 0 and 100.
  const auto across = [&](int32_t x) { return std::clamp(x, 0, surface.width()); };
  const auto down = [&](int32_t y) { return std::clamp(y, 0, surface.height()); };
  return ordered({across(rect.left), down(rect.top), across(rect.right), down(rect.bottom)});
}

Result fill_surface_rect(Surface& surface, uint32_t colour, const Rect& rect) {
  const Rect filled = clamp_rect(rect, surface);
  // An empty rectangle may start at the far edge, which lock would refuse, so it has to succeed
  // before that.
  if (filled.empty()) return Result::OK;

  LockedData locked;
  if (failed(surface.lock({filled}, PwAccess::READ_WRITE, locked))) return Result::E_FAIL;
  if (surface.format() == Format::ARGB_8888) {
    fill_rows(locked, filled, colour);
  } else if (is_colour_format(surface.format())) {
    // In RGB_565, 0xffff8000 becomes 31 << 11 | 32 << 5 | 0 = 0xfc00.
    fill_rows(locked, filled, pack_color_16bit(colour, surface.format()));
  }
  // The call is virtual: for a texture level it also uploads the new pixels, and a failed upload
  // becomes the result of the fill.
  return surface.unlock();
}

}  // namespace tessu
