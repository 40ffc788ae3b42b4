/*
 * Holds the fixed answers the driver gives about itself. The capability record is built at compile
 * time, and pool_for reads its surface bits to choose where surfaces live, so a changed bit moves
 * memory as well as changing the report.
 */
#include "driver/device/information.h"

#include "driver/state/pipeline_state.h"

namespace tessu {
namespace {

constexpr DeviceCaps device_caps() {
  constexpr int32_t GUARD_BAND = 2048;
  DeviceCaps caps{};
  caps.presentation_intervals = 0x80000001;
  caps.device_caps = 0x1009080c;
  caps.surface_caps = 0x42fea;
  caps.primitive_caps = 0x6f;
  caps.raster_caps = 0x13b6187;
  caps.depth_functions = 0xff;
  caps.source_blends = 0x7ff;
  caps.destination_blends = 0x7ff;
  caps.blend_operations = 0x1f;
  caps.alpha_functions = 0xff;
  caps.shade_caps = 0x84208;
  caps.texture_caps = 0x4607;
  caps.texture_filters = 0x7030700;
  caps.stretch_filters = 0x3000300;
  caps.address_modes = 0x17;
  caps.line_caps = 0xd;
  caps.max_texture_width = 1024;
  caps.max_texture_height = 1024;
  caps.max_texture_repeat = 128;
  // A texture of 1024 by 1 has exactly this ratio, so the limit refuses no shape that the two size
  // limits accept.
  caps.max_texture_aspect_ratio = 1024;
  caps.max_anisotropy = 16;
  caps.max_vertex_w = 0xffff;
  caps.guard_band[0] = caps.guard_band[1] = -GUARD_BAND;
  caps.guard_band[2] = caps.guard_band[3] = GUARD_BAND;
  caps.stencil_operations = 0xff;
  caps.vertex_format_caps = 0xff;
  caps.stage_operations = 0x3807ffe;
  // The same constant sizes the context's texture array, which keeps the reported number and the
  // storage in step.
  caps.texture_stage_count = STAGE_COUNT;
  caps.max_simultaneous_textures = STAGE_COUNT;
  caps.vertex_processing_caps = 0x3b;
  caps.max_lights = LIGHT_COUNT;
  caps.max_primitive_count = 0x8000;
  caps.max_vertex_index = 0xffff;
  caps.max_streams = 1;
  return caps;
}

}  // namespace

// Constant, because attach may run before any other initialiser of the library.
constexpr DeviceCaps DEVICE_CAPS = device_caps();

Pool pool_for(uint32_t system_memory_bit) {
  // Bit 0x20 is set in 0x42fea and gives system memory, while 0x10 is clear and gives video
  // memory.
  return (DEVICE_CAPS.surface_caps & system_memory_bit) ? Pool::SYSTEM_MEMORY : Pool::VIDEO_MEMORY;
}

// Only the device id and the revision come from the processor; the rest is the same on every one.
AdapterIdentifier identify_adapter(const VrxDeviceInfo& processor) {
  constexpr uint32_t VERSION_1_0 = 0x10000;
  constexpr uint32_t UNASSIGNED = 0;
  return {u"VELKOR_D3DM",
          u"Halvex Velkor D3D Mobile Driver",
          VERSION_1_0,
          0,
          UNASSIGNED,
          processor.device_id,
          UNASSIGNED,
          processor.revision,
          {0xc8, 0xeb, 0x45, 0x62, 0xb8, 0x5b, 0x87, 0x44, 0xbb, 0xbe, 0xb3, 0xbe, 0xb8, 0xc2, 0xe2, 0xdd}};
}

}  // namespace tessu
