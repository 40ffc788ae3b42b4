/*
 * Plays the system's screen, device contexts and bitmaps with pictures in memory. A drawing call
 * turns each context into a PixelView, either the screen's or its selected bitmap's, and copy_area
 * moves the pixels, converting between layouts on the way. The screen is one shared object, which
 * reset_screen replaces. Calls that create or draw ask admit_call first, so a test can log them or
 * make them fail.
 */
#include "platform/host/system/screen.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/host/system/probe.h"
#include "platform/include/screen.h"

namespace tessu {

struct SysBitmap : host::Counted {
  std::vector<uint8_t> memory;
  // Points into memory, which must keep its size once the view is made.
  host::PixelView view;
};

struct SysDeviceContext : host::Counted {
  bool is_screen = false;
  // Not owned: deleting the context leaves the bitmap alone.
  SysBitmap* selected = nullptr;
};

namespace host {
namespace {

struct Screen {
  int32_t width = DEFAULT_SCREEN_WIDTH;
  int32_t height = DEFAULT_SCREEN_HEIGHT;
  // Built from the two members above, which must stay declared before it. reset_screen() gives
  // only a size, so this runs again and yields zeroed pixels.
  std::vector<uint8_t> memory = std::vector<uint8_t>(width * height * XRGB_8888_PIXELS.bytes);
} screen;

PixelView view_of(const BitmapInfo& info, uint8_t* pixels) {
  const bool has_alpha = info.compression == BitmapCompression::ALPHA_BIT_FIELDS;
  const PixelLayout layout = {info.bits_per_pixel / 8, info.red_mask, info.green_mask, info.blue_mask,
                              has_alpha ? info.alpha_mask : 0};
  const int32_t pitch = info.width * layout.bytes;
  if (info.height < 0) return {pixels, info.width, -info.height, pitch, layout};
  // A positive height means that the bottom row comes first in memory, so the view starts at the
  // last row and steps back. For 4 by 3 pixels of 4 bytes the pitch is -16, with row 0 at byte 32
  // and row 2 at byte 0.
  return {pixels + (info.height - 1) * pitch, info.width, info.height, -pitch, layout};
}

PixelView view_of(const SysDeviceContext& context) {
  if (context.is_screen) return screen_pixels();
  // With nothing selected the view is empty and contains no pixel, so copies to or from it change
  // nothing.
  return context.selected ? context.selected->view : PixelView{};
}

void copy_area(const PixelView& destination, SysArea to, const PixelView& source, SysArea from) {
  for (int32_t y = 0; y < to.height; ++y) {
    // Scales by whole-number division, without blending: stretching 2 rows to 4 reads rows 0, 0,
    // 1, 1. A height of 0 never enters the loop, so it is not divided by.
    const int32_t source_y = from.y + y * from.height / to.height;
    for (int32_t x = 0; x < to.width; ++x) {
      const int32_t source_x = from.x + x * from.width / to.width;
      // Clips pixel by pixel after scaling, so a part that hangs over an edge does not change the
      // scale of the rest.
      if (!destination.contains(to.x + x, to.y + y) || !source.contains(source_x, source_y)) continue;
      destination.write(to.x + x, to.y + y, source.read(source_x, source_y));
    }
  }
}

}  // namespace

// Replaces the old pixels, so a view taken from screen_pixels() before this must not be used after
// it.
void reset_screen(int32_t width, int32_t height) { screen = {width, height}; }

PixelView screen_pixels() {
  return {screen.memory.data(), screen.width, screen.height, screen.width * XRGB_8888_PIXELS.bytes, XRGB_8888_PIXELS};
}

}  // namespace host

using host::admit_call;

int32_t sys_get_metric(SystemMetric metric) {
  return metric == SystemMetric::SCREEN_WIDTH ? host::screen.width : host::screen.height;
}

SysDeviceContext* sys_get_screen_dc() { return admit_call(__func__) ? new SysDeviceContext{{}, true} : nullptr; }
void sys_release_screen_dc(SysDeviceContext* screen) { delete screen; }

SysDeviceContext* sys_create_compatible_dc(SysDeviceContext*) {
  return admit_call(__func__) ? new SysDeviceContext : nullptr;
}
void sys_delete_dc(SysDeviceContext* context) { delete context; }

int32_t sys_get_device_capability(SysDeviceContext* context, DeviceCapability) { return host::view_of(*context).width; }

SysBitmap* sys_create_bitmap_section(SysDeviceContext*, const BitmapInfo* info, ColourTableUse, void** pixels) {
  if (!admit_call(__func__, info->width, info->height, info->bits_per_pixel)) return nullptr;
  auto* bitmap = new SysBitmap;
  bitmap->memory.resize(info->width * std::abs(info->height) * (info->bits_per_pixel / 8));
  bitmap->view = host::view_of(*info, bitmap->memory.data());
  *pixels = bitmap->memory.data();
  return bitmap;
}

SysBitmap* sys_select_bitmap(SysDeviceContext* context, SysBitmap* bitmap) {
  // Gives back the previous bitmap, so that a caller can put it back later.
  return std::exchange(context->selected, bitmap);
}
void sys_delete_bitmap(SysBitmap* bitmap) { delete bitmap; }

bool sys_bit_blit(SysDeviceContext* destination, SysArea to, SysDeviceContext* source, int32_t source_x,
                  int32_t source_y, RasterOperation) {
  if (!admit_call(__func__, to.x, to.y, to.width, to.height, source_x, source_y)) return false;
  host::copy_area(host::view_of(*destination), to, host::view_of(*source), {source_x, source_y, to.width, to.height});
  return true;
}

bool sys_stretch_bitmap_bits(SysDeviceContext* destination, SysArea to, SysArea from, const void* pixels,
                             const BitmapInfo* info, ColourTableUse, RasterOperation) {
  if (!admit_call(__func__, to.x, to.y, to.width, to.height, from.x, from.y, from.width, from.height)) return false;
  // A view is always writable, but this one is only read.
  auto* bytes = static_cast<uint8_t*>(const_cast<void*>(pixels));
  host::copy_area(host::view_of(*destination), to, host::view_of(*info, bytes), from);
  return true;
}

}  // namespace tessu
