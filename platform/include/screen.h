// The system's graphics device interface: device contexts, bitmaps, and copies between them and the screen.
#pragma once

#include <cstdint>

namespace tessu {

struct SysDeviceContext;
struct SysBitmap;

enum class SystemMetric : uint32_t { SCREEN_WIDTH = 0, SCREEN_HEIGHT = 1 };
enum class DeviceCapability : uint32_t { HORIZONTAL_RESOLUTION = 8 };
enum class BitmapCompression : uint32_t { BIT_FIELDS = 3, ALPHA_BIT_FIELDS = 6 };
enum class ColourTableUse : uint32_t { RGB = 0 };
enum class RasterOperation : uint32_t { SOURCE_COPY = 0xcc0020 };

// Rows follow each other without padding.
struct BitmapInfo {
  static constexpr uint32_t HEADER_SIZE = 40;

  uint32_t header_size = HEADER_SIZE;
  int32_t width = 0;
  int32_t height = 0;  // Negative when the top row comes first.
  uint16_t planes = 1;
  uint16_t bits_per_pixel = 0;
  BitmapCompression compression = BitmapCompression::BIT_FIELDS;
  uint32_t reserved[5] = {};
  uint32_t red_mask = 0;
  uint32_t green_mask = 0;
  uint32_t blue_mask = 0;
  uint32_t alpha_mask = 0;
};

struct SysArea {
  int32_t x, y, width, height;
};

extern "C" {

int32_t sys_get_metric(SystemMetric metric);

SysDeviceContext* sys_get_screen_dc();
void sys_release_screen_dc(SysDeviceContext* screen);
SysDeviceContext* sys_create_compatible_dc(SysDeviceContext* like);
void sys_delete_dc(SysDeviceContext* context);
int32_t sys_get_device_capability(SysDeviceContext* context, DeviceCapability capability);

SysBitmap* sys_create_bitmap_section(SysDeviceContext* context, const BitmapInfo* info, ColourTableUse use,
                                     void** pixels);
// Gives the bitmap that was selected before.
SysBitmap* sys_select_bitmap(SysDeviceContext* context, SysBitmap* bitmap);
void sys_delete_bitmap(SysBitmap* bitmap);

// Both convert between the colour masks of the two sides, and leave out what lies beyond either.
bool sys_bit_blit(SysDeviceContext* destination, SysArea to, SysDeviceContext* source, int32_t source_x,
                  int32_t source_y, RasterOperation operation);
bool sys_stretch_bitmap_bits(SysDeviceContext* destination, SysArea to, SysArea from, const void* pixels,
                             const BitmapInfo* info, ColourTableUse use, RasterOperation operation);
}

}  // namespace tessu
