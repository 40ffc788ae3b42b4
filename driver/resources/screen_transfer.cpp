/*
 * Copies pixels both ways between a surface's memory and the screen. Reading goes through a
 * temporary bitmap as wide as the screen, from which the rows are copied one by one; writing hands
 * the surface's own memory to the system, described as a bitmap. The system objects are held in
 * scoped wrappers, so each early return gives back what was acquired before it.
 */
#include "driver/resources/screen_transfer.h"

#include <algorithm>

#include "platform/include/muro.h"
#include "platform/include/screen.h"

namespace tessu {
namespace {

// Gives an object back to the system at the end of the scope.
template <typename Object, void (*RELEASE)(Object*)>
class Held {
 public:
  explicit Held(Object* object) : object_(object) {}
  // A copy would release the same object twice.
  Held(const Held&) = delete;
  ~Held() {
    if (object_) RELEASE(object_);
  }

  operator Object*() const { return object_; }

 private:
  Object* object_;
};

using ScreenContext = Held<SysDeviceContext, sys_release_screen_dc>;
using MemoryContext = Held<SysDeviceContext, sys_delete_dc>;
using Bitmap = Held<SysBitmap, sys_delete_bitmap>;

BitmapInfo top_down_bitmap(Format format, int32_t width, int32_t height) {
  const FormatDescriptor& descriptor = describe_format(format);
  BitmapInfo info;
  info.width = width;
  // A negative height tells the system that the top row comes first in memory, as it does in a
  // surface.
  info.height = -height;
  info.bits_per_pixel = descriptor.bits_per_pixel;
  info.red_mask = descriptor.red_mask;
  info.green_mask = descriptor.green_mask;
  info.blue_mask = descriptor.blue_mask;
  return info;
}

SysArea area_of(const Rect& rect) { return {rect.left, rect.top, rect.width(), rect.height()}; }

bool copy_screen_to_bitmap(SysDeviceContext* screen, SysBitmap* bitmap, const Rect& rect) {
  const MemoryContext memory(sys_create_compatible_dc(screen));
  if (!memory) return false;
  SysBitmap* previous = sys_select_bitmap(memory, bitmap);
  const bool copied = sys_bit_blit(memory, area_of(rect), screen, rect.left, rect.top, RasterOperation::SOURCE_COPY);
  // The bitmap must leave the memory context before its holder deletes it, because the system does
  // not delete a bitmap that is still selected.
  sys_select_bitmap(memory, previous);
  return copied;
}

}  // namespace

Result read_back_screen(Surface& surface, const Rect& rect) {
  const ScreenContext screen(sys_get_screen_dc());
  if (!screen) return Result::E_FAIL;
  const int32_t screen_width = sys_get_device_capability(screen, DeviceCapability::HORIZONTAL_RESOLUTION);
  Rect read = clamp_rect(rect, surface);
  read.right = std::min(read.right, screen_width);
  if (read.empty()) return Result::OK;

  // The bitmap begins at the screen's origin and ends at the last row needed, so a pixel has the
  // same coordinates in the bitmap, on the screen and on the surface.
  const BitmapInfo info = top_down_bitmap(surface.format(), screen_width, read.bottom);
  void* pixels = nullptr;
  const Bitmap bitmap(sys_create_bitmap_section(screen, &info, ColourTableUse::RGB, &pixels));
  if (!bitmap || !copy_screen_to_bitmap(screen, bitmap, read)) return Result::E_FAIL;

  const int32_t pixel_size = surface.bytes_per_pixel();
  for (int32_t y = read.top; y < read.bottom; ++y) {
    mu_memcpy(surface.memory() + y * surface.pitch() + read.left * pixel_size,
              static_cast<const uint8_t*>(pixels) + (y * screen_width + read.left) * pixel_size,
              read.width() * pixel_size);
  }
  return Result::OK;
}

// A 16-bit surface with a pitch of 256 bytes is described as 128 pixels wide, whatever its real
// width. The height stops at the rectangle's bottom, as no row below it is read.
Result screen_blit(const Surface& surface, const Rect& rect, int32_t x, int32_t y) {
  if (!is_colour_format(surface.format())) return Result::E_FAIL;
  // A bitmap has no pitch, so the padding of a row counts as pixels.
  BitmapInfo info = top_down_bitmap(surface.format(), surface.pitch() / surface.bytes_per_pixel(), rect.bottom);
  info.compression = BitmapCompression::ALPHA_BIT_FIELDS;
  info.alpha_mask = describe_format(surface.format()).alpha_mask;

  const ScreenContext screen(sys_get_screen_dc());
  if (!screen) return Result::E_FAIL;
  // Both rectangles have the same size, so nothing is scaled.
  const bool shown =
      sys_stretch_bitmap_bits(screen, {x, y, rect.width(), rect.height()}, area_of(rect), surface.memory(), &info,
                              ColourTableUse::RGB, RasterOperation::SOURCE_COPY);
  return shown ? Result::OK : Result::E_FAIL;
}

}  // namespace tessu
