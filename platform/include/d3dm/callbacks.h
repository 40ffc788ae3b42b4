// How the runtime calls a driver: one export that fills a table of callbacks, each of which takes one record.
// Every callback answers 1. What came of the call is written into its record.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/types.h"
#include "platform/include/d3dm/vertex_format.h"
#include "platform/include/layout.h"

namespace tessu {

struct AdapterIdentifier {
  // Both texts need a zero within their 512 units, as Driver::info() reads up to it.
  char16_t driver_name[512];
  char16_t description[512];
  uint32_t version_low;
  uint32_t version_high;
  uint32_t vendor_id;
  uint32_t device_id;
  uint32_t subsystem_id;
  uint32_t revision;
  uint8_t guid[16];
};
// Two texts of 1024 bytes, six words of four and the 16 bytes of the guid: 2048 + 24 + 16.
static_assert(sizeof(AdapterIdentifier) == 2088);

struct DeviceCaps {
  // Bits of surface_caps that give the pool in which a kind of surface is made.
  static constexpr uint32_t FRONT_BUFFER_IN_SYSTEM_MEMORY = 1u << 0;
  static constexpr uint32_t SURFACES_IN_SYSTEM_MEMORY = 1u << 12;

  uint32_t device_type;
  uint32_t adapter_ordinal;
  uint32_t presentation_intervals;
  uint32_t device_caps;
  uint32_t surface_caps;
  uint32_t primitive_caps;
  uint32_t raster_caps;
  uint32_t depth_functions;
  uint32_t source_blends;
  uint32_t destination_blends;
  uint32_t blend_operations;
  uint32_t alpha_functions;
  uint32_t shade_caps;
  uint32_t texture_caps;
  uint32_t texture_filters;
  uint32_t stretch_filters;
  uint32_t address_modes;
  uint32_t line_caps;
  uint32_t max_texture_width;
  uint32_t max_texture_height;
  uint32_t max_texture_repeat;
  uint32_t max_texture_aspect_ratio;
  uint32_t max_anisotropy;
  uint32_t max_vertex_w;
  int32_t guard_band[4];
  uint32_t extents_adjust;
  uint32_t stencil_operations;
  uint32_t vertex_format_caps;
  uint32_t stage_operations;
  uint32_t texture_stage_count;
  uint32_t max_simultaneous_textures;
  uint32_t vertex_processing_caps;
  uint32_t max_lights;
  uint32_t max_primitive_count;
  uint32_t max_vertex_index;
  uint32_t max_streams;
};
// That is 39 words of four bytes. The static constants take no room in the record.
static_assert(sizeof(DeviceCaps) == 156);

struct DisplayMode {
  int32_t width;
  int32_t height;
  uint32_t refresh_rate;
  Format format;
};
TESSU_PIN_SIZE(DisplayMode, 16);

struct FormatSupport {
  Format format;
  uint32_t kinds;  // Bit k: allowed for ResourceKind k.
  uint32_t usages;
};
TESSU_PIN_SIZE(FormatSupport, 12);

// A null buffer is not filled; the counts are written in any case.
struct GetInfoArgs {
  AdapterIdentifier* identifier;
  DeviceCaps* caps;
  uint32_t mode_count;
  // The caller owns this buffer, and sizes it by the mode_count that an earlier call gave.
  DisplayMode* modes;
  uint32_t current_mode;
  uint32_t format_count;
  FormatSupport* formats;
  uint32_t first_list_length;
  uint32_t* first_list;
  uint32_t second_list_length;
  uint32_t* second_list;
  uint32_t byte_list_length;
  uint8_t* byte_list;
  uint32_t device_words[2];
  Result result;
};
// The pinned offsets count a pointer as four bytes: identifier fills bytes 0 to 3, so caps is at
// 4.
TESSU_PIN_OFFSET(GetInfoArgs, caps, 4);
TESSU_PIN_OFFSET(GetInfoArgs, mode_count, 8);
TESSU_PIN_OFFSET(GetInfoArgs, modes, 12);
TESSU_PIN_OFFSET(GetInfoArgs, current_mode, 16);
TESSU_PIN_OFFSET(GetInfoArgs, format_count, 20);
TESSU_PIN_OFFSET(GetInfoArgs, formats, 24);
TESSU_PIN_OFFSET(GetInfoArgs, first_list_length, 28);
TESSU_PIN_OFFSET(GetInfoArgs, first_list, 32);
TESSU_PIN_OFFSET(GetInfoArgs, second_list_length, 36);
TESSU_PIN_OFFSET(GetInfoArgs, second_list, 40);
TESSU_PIN_OFFSET(GetInfoArgs, byte_list_length, 44);
TESSU_PIN_OFFSET(GetInfoArgs, byte_list, 48);
TESSU_PIN_OFFSET(GetInfoArgs, device_words, 52);
TESSU_PIN_OFFSET(GetInfoArgs, result, 60);
TESSU_PIN_SIZE(GetInfoArgs, 64);

struct CreateContextArgs {
  uint32_t reserved;
  // A callback answers 1 whatever came of it, so a handle can only travel in the record.
  ContextHandle* context;
  Result result;
};
TESSU_PIN_OFFSET(CreateContextArgs, context, 4);
TESSU_PIN_OFFSET(CreateContextArgs, result, 8);
TESSU_PIN_SIZE(CreateContextArgs, 12);

struct ReleaseContextArgs {
  ContextHandle* context;
  Result result;
};
TESSU_PIN_OFFSET(ReleaseContextArgs, result, 4);
TESSU_PIN_SIZE(ReleaseContextArgs, 8);

// Counting starts at 1, so COPY_ON_REFRESH is 4 and a zeroed record names no mode.
enum class PresentationMode : uint32_t { DISCARD = 1, FLIP, COPY, COPY_ON_REFRESH };

struct Presentation {
  uint32_t first_word;
  PresentationMode mode;
  uint32_t third_word;
};

struct TextureLevel {
  uint32_t index;
  uint32_t count;
};

// Driver::call passes the callback a copy of the caller's record, so the values written back are
// found in the record that it returns.
struct CreateResourceArgs {
  ResourceKind kind;
  Format format;  // Written for the front buffer, as are width and height.
  uint32_t reserved;
  uint32_t usage;
  Pool pool;           // Written back.
  uint32_t byte_size;  // Read for buffers; written for all.
  VertexFormat vertex_format;
  int32_t width;
  int32_t height;
  // Nothing in the union says which member holds, so kind has to be looked at first. The members
  // share their bytes: presentation.mode and level.count are the same word, at offset 40.
  union {
    Presentation presentation;  // The front buffer's.
    TextureLevel level;
  };
  // The union is as long as its larger member, 12 bytes from 36 to 48, and these two words fill
  // the space up to context at 56.
  uint32_t more_reserved[2];
  ContextHandle* context;
  ResourceHandle* resource;
  Result result;
};
TESSU_PIN_OFFSET(CreateResourceArgs, format, 4);
TESSU_PIN_OFFSET(CreateResourceArgs, usage, 12);
TESSU_PIN_OFFSET(CreateResourceArgs, pool, 16);
TESSU_PIN_OFFSET(CreateResourceArgs, byte_size, 20);
TESSU_PIN_OFFSET(CreateResourceArgs, vertex_format, 24);
TESSU_PIN_OFFSET(CreateResourceArgs, width, 28);
TESSU_PIN_OFFSET(CreateResourceArgs, height, 32);
TESSU_PIN_OFFSET(CreateResourceArgs, presentation, 36);
TESSU_PIN_OFFSET(CreateResourceArgs, level, 36);
TESSU_PIN_OFFSET(CreateResourceArgs, context, 56);
TESSU_PIN_OFFSET(CreateResourceArgs, resource, 60);
TESSU_PIN_OFFSET(CreateResourceArgs, result, 64);
TESSU_PIN_SIZE(CreateResourceArgs, 68);

struct DestroyResourceArgs {
  ResourceHandle* resource;
  Result result;
};
TESSU_PIN_OFFSET(DestroyResourceArgs, result, 4);
TESSU_PIN_SIZE(DestroyResourceArgs, 8);

// What to lock: pixels of a surface, or a buffer from a byte on.
union LockRange {
  // The union does not record which member was set, so the kind of resource has to decide. Plain
  // braces set rect, as it comes first; offset shares its first four bytes.
  Rect rect;
  uint32_t offset;
};

struct LockedData {
  int32_t pitch;  // For a buffer, its whole size.
  uint8_t* address;
};
TESSU_PIN_SIZE(LockedData, 8);

// Request and answer share one record: range, resource and flags say what to lock, and locked says
// where it lies. The range takes the 16 bytes of a Rect even for a buffer, which puts locked at
// 16.
struct LockArgs {
  LockRange range;
  LockedData locked;
  ResourceHandle* resource;
  uint32_t flags;
  Result result;
};
TESSU_PIN_OFFSET(LockArgs, locked, 16);
TESSU_PIN_OFFSET(LockArgs, resource, 24);
TESSU_PIN_OFFSET(LockArgs, flags, 28);
TESSU_PIN_OFFSET(LockArgs, result, 32);
TESSU_PIN_SIZE(LockArgs, 36);

struct UnlockArgs {
  ResourceHandle* resource;
  Result result;
};
TESSU_PIN_OFFSET(UnlockArgs, result, 4);
TESSU_PIN_SIZE(UnlockArgs, 8);

// The length of an operation depends on its header, so the buffer can only be walked from one
// header to the next, and start has to fall on a header.
struct ProcessCommandsArgs {
  ContextHandle* context;
  const uint8_t* buffer;
  uint32_t start;
  uint32_t end;
  Result result;
};
TESSU_PIN_OFFSET(ProcessCommandsArgs, buffer, 4);
TESSU_PIN_OFFSET(ProcessCommandsArgs, start, 8);
TESSU_PIN_OFFSET(ProcessCommandsArgs, end, 12);
TESSU_PIN_OFFSET(ProcessCommandsArgs, result, 16);
TESSU_PIN_SIZE(ProcessCommandsArgs, 20);

struct QueryStreamArgs {
  ContextHandle* context;
  uint32_t bound;
  Result result;
};
TESSU_PIN_OFFSET(QueryStreamArgs, bound, 4);
TESSU_PIN_OFFSET(QueryStreamArgs, result, 8);
TESSU_PIN_SIZE(QueryStreamArgs, 12);

// The four words keep the result at offset 16.
struct UnsupportedArgs {
  uint32_t reserved[4];
  Result result;
};
TESSU_PIN_OFFSET(UnsupportedArgs, result, 16);
TESSU_PIN_SIZE(UnsupportedArgs, 20);

struct QueryResourceArgs {
  ResourceKind kind;
  uint32_t reserved[2];
  ResourceHandle* resource;
  uint32_t more_reserved;
  Result result;
};
TESSU_PIN_OFFSET(QueryResourceArgs, resource, 12);
TESSU_PIN_OFFSET(QueryResourceArgs, result, 20);
TESSU_PIN_SIZE(QueryResourceArgs, 24);

// The order of the entries is the contract between runtime and driver, which find a callback by
// its place and not by its name. With pointers of four bytes, process_commands is the eighth entry
// and so lies at 7 * 4 = 28. Moving or inserting an entry means building both sides again.
struct DriverCallbackTable {
  int (*get_driver_info)(GetInfoArgs*);
  int (*create_context)(CreateContextArgs*);
  int (*release_context)(ReleaseContextArgs*);
  int (*create_resource)(CreateResourceArgs*);
  int (*destroy_resource)(DestroyResourceArgs*);
  int (*lock_resource)(LockArgs*);
  int (*unlock_resource)(UnlockArgs*);
  int (*process_commands)(ProcessCommandsArgs*);
  int (*query_stream)(QueryStreamArgs*);
  int (*unsupported)(UnsupportedArgs*);
  int (*query_resource)(QueryResourceArgs*);
};
// Only some entries are pinned: exchanging create_context and release_context would pass these
// checks, so their order rests on the declaration.
TESSU_PIN_OFFSET(DriverCallbackTable, create_resource, 12);
TESSU_PIN_OFFSET(DriverCallbackTable, lock_resource, 20);
TESSU_PIN_OFFSET(DriverCallbackTable, process_commands, 28);
TESSU_PIN_OFFSET(DriverCallbackTable, query_resource, 40);
TESSU_PIN_SIZE(DriverCallbackTable, 44);

// C linkage keeps the name unmangled, so that the runtime's dlsym finds it as "D3DM_Initialize",
// and the visibility exports it even from a library built with hidden symbols. The runtime takes 1
// as success, and closes the library on any other answer.
extern "C" __attribute__((visibility("default"))) int D3DM_Initialize(DriverCallbackTable* table);

}  // namespace tessu
