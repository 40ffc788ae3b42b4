/*
 * Reads and writes single vertex attributes in buffer memory, converting between the stored
 * element type and float lanes. Both directions go through locate, which checks the channel and
 * the bounds for each lane, so a lane without a place in memory is skipped.
 */
#include "platform/host/paintwren/draw/attributes.h"

#include <algorithm>
#include <cstring>

#include "platform/host/paintwren/microcode/environment.h"
#include "platform/host/paintwren/objects.h"

namespace tessu::host::gpu {
namespace {

// Sixteen fraction bits: a stored 98304 reads as 1.5.
constexpr float FIXED_ONE = 65536;
constexpr Channel BYTE_CHANNEL = 0xff;

int64_t element_size(const VertexAttributeRecord& attribute) {
  return attribute.type == PwElementType::UNSIGNED_BYTE ? sizeof(uint8_t) : sizeof(uint32_t);
}

// Null when the attribute lacks the channel or lies outside its buffer.
uint8_t* locate(const VertexAttributeRecord& attribute, uint32_t vertex, int lane) {
  constexpr int ORDER_BITS = 2;
  // The order packs two bits for each lane, naming the element that the lane uses.
  const uint32_t element = (static_cast<uint32_t>(attribute.order) >> ORDER_BITS * lane) % LANE_COUNT;
  // end_of_vertices gives 0 for a null buffer, so this also guards the dereferences below.
  if (element >= attribute.component_count || vertex >= end_of_vertices(attribute)) return nullptr;
  const int64_t start = attribute.offset + int64_t{vertex} * attribute.stride;
  const int64_t end = start + attribute.component_count * element_size(attribute);
  // The vertex's whole attribute must fit, not just this lane. Three floats at offset 4 and stride
  // 16 put vertex 2 at bytes 36 to 48.
  if (start < 0 || end > static_cast<int64_t>(attribute.buffer->bytes.size())) return nullptr;
  return attribute.buffer->bytes.data() + start + element * element_size(attribute);
}

template <typename Element>
Element load(const uint8_t* address) {
  Element element;
  // The address may be unaligned, which rules out a plain cast.
  std::memcpy(&element, address, sizeof element);
  return element;
}

float read_element(const VertexAttributeRecord& attribute, const uint8_t* address) {
  if (attribute.type == PwElementType::FLOAT) return load<float>(address);
  if (attribute.type == PwElementType::FIXED) return static_cast<float>(load<int32_t>(address)) / FIXED_ONE;
  return attribute.normalised ? BYTE_CHANNEL.unpack(*address) : *address;
}

}  // namespace

Float4 read_attribute(const VertexAttributeRecord& attribute, uint32_t vertex) {
  // Lanes that cannot be located keep their default.
  Float4 value = Resources::DEFAULT_VALUE;
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    if (const uint8_t* address = locate(attribute, vertex, lane)) value[lane] = read_element(attribute, address);
  }
  return value;
}

void write_attribute(const VertexAttributeRecord& attribute, uint32_t vertex, const Value& value) {
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    uint8_t* address = locate(attribute, vertex, lane);
    const auto [number, defined] = value[lane];
    // Undefined lanes leave the old bytes in place.
    if (!address || !defined) continue;
    if (attribute.type == PwElementType::UNSIGNED_BYTE) {
      *address = BYTE_CHANNEL.pack(attribute.normalised ? number : number / BYTE_CHANNEL.largest());
    } else {
      std::memcpy(address, &number, sizeof number);
    }
  }
}

// Rounds up, so a last vertex with less than a full stride counts: 100 bytes at stride 32 give 4.
// Whether its attribute fits is left to locate. With stride 0 all vertices share one element, so
// the buffer sets no limit.
uint32_t end_of_vertices(const VertexAttributeRecord& attribute) {
  if (!attribute.buffer) return 0;
  if (attribute.stride == 0) return UINT32_MAX;
  const int64_t room = static_cast<int64_t>(attribute.buffer->bytes.size()) - attribute.offset;
  return room > 0 ? static_cast<uint32_t>((room + attribute.stride - 1) / attribute.stride) : 0;
}

}  // namespace tessu::host::gpu
