/*
 * Translates a packed vertex format into the records by which the render library finds each
 * attribute. Both builders drive an AttributeWriter, which works out type and offset from the
 * format and appends to the caller's list, so the order of the add calls is the order of the
 * records. For inputs the slot numbers come from the vertex program; for outputs the slot is
 * always PW_NO_SLOT and a record is known by its index alone.
 */
#include "driver/commands/draw/attributes.h"

#include "driver/state/vertex_layout.h"

namespace tessu {
namespace {

constexpr uint32_t COLOUR_COMPONENTS = 4;

class AttributeWriter {
 public:
  AttributeWriter(AttributeList& list, VertexFormat format, PwVbo* buffer, int32_t base_vertex)
      : list_(list), format_(format), buffer_(buffer), stride_(vertex_stride(format)), origin_(base_vertex * stride_) {}

  void add_position(int32_t slot) {
    const PositionKind kind = format_.position();
    const bool fixed = kind == PositionKind::FIXED || kind == PositionKind::TRANSFORMED_FIXED;
    add_numbers(slot, 0, position_components(format_), fixed);
  }

  void add_normal(int32_t slot) {
    if (!format_.has_normal()) return;
    add_numbers(slot, normal_offset(format_), NORMAL_COMPONENTS, format_.normal() == NormalKind::FIXED);
  }

  void add_colours(int32_t diffuse_slot, int32_t specular_slot) {
    if (format_.has_diffuse()) add_colour(diffuse_slot, diffuse_offset(format_));
    if (format_.has_specular()) add_colour(specular_slot, specular_offset(format_));
  }

  void add_coordinates(int32_t slot, uint32_t set, uint32_t first, uint32_t count) {
    // The offset can point inside the set: with first = 1 the record starts one word after the set
    // does.
    const uint32_t offset = texture_set_offset(format_, set) + first * VERTEX_WORD_SIZE;
    add_numbers(slot, offset, count, format_.set_format(set) == CoordinateFormat::FIXED);
  }

 private:
  void add_numbers(int32_t slot, uint32_t offset, uint32_t count, bool fixed) {
    const PwElementType type = fixed ? PwElementType::FIXED : PwElementType::FLOAT;
    add(slot, offset, {type, VERTEX_WORD_SIZE, count, stride_, false, PwComponentOrder::STRAIGHT});
  }

  // In memory an ARGB word starts with blue.
  void add_colour(int32_t slot, uint32_t offset) {
    add(slot, offset,
        {PwElementType::UNSIGNED_BYTE, 1, COLOUR_COMPONENTS, stride_, true, PwComponentOrder::RED_BLUE_EXCHANGED});
  }

  void add(int32_t slot, uint32_t offset, VertexAttributeRecord record) {
    // A base vertex of -2 with a stride of 24 makes origin_ 2^32 - 48; adding an offset of 12
    // gives 2^32 - 36, which the cast turns into the wanted -36.
    record.offset = static_cast<int32_t>(origin_ + offset);
    record.buffer = buffer_;
    list_.slots[list_.count] = slot;
    list_.records[list_.count++] = record;
  }

  AttributeList& list_;
  const VertexFormat format_;
  PwVbo* const buffer_;
  // Must stay declared before origin_, whose initialiser multiplies by it: members are initialised
  // in the order of their declaration.
  const uint32_t stride_;
  const uint32_t origin_;  // Modulo 2^32: a base vertex may be negative.
};

}  // namespace

AttributeList build_vertex_attributes(const PipelineState& state, const VertexInputs& inputs, PwVbo* stream,
                                      int32_t base_vertex) {
  AttributeList list;
  AttributeWriter writer(list, state.vertex_format, stream, base_vertex);
  writer.add_position(inputs.position);
  writer.add_normal(inputs.normal);
  writer.add_colours(inputs.diffuse, inputs.specular);
  for (uint32_t set = 0; set < VertexFormat::MAX_SETS; ++set) {
    const int32_t slot = inputs.sets[set];
    const uint32_t count = coordinate_count(state.vertex_format, set);
    if (slot != PW_NO_SLOT && count != 0) writer.add_coordinates(slot, set, 0, count);
  }
  return list;
}

AttributeList build_output_attributes(VertexFormat format, PwVbo* destination) {
  AttributeList list;
  AttributeWriter writer(list, format, destination, 0);
  writer.add_position(PW_NO_SLOT);
  writer.add_colours(PW_NO_SLOT, PW_NO_SLOT);
  for (uint32_t set = 0; set < format.set_count(); ++set) {
    // One record for each coordinate gives each its own index: with a diffuse colour, no specular
    // and two coordinates in set 0, the position is 0, the diffuse colour 1 and the coordinates 2
    // and 3.
    for (uint32_t coordinate = 0; coordinate < coordinate_count(format, set); ++coordinate) {
      writer.add_coordinates(PW_NO_SLOT, set, coordinate, 1);
    }
  }
  return list;
}

}  // namespace tessu
