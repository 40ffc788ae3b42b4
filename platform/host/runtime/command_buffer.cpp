/*
 * Turns each request into a command header followed by the raw bytes of its record, appended to
 * one growing buffer in the order of the calls. The setters differ in the record they build; the
 * template add() writes the header and then each piece through append_bytes. Handles are stored as
 * plain pointers, so what they name has to last until the commands have been processed.
 */
#include "platform/host/runtime/command_buffer.h"

#include <cmath>

namespace tessu::host {
namespace {

// For a record that is all floats.
template <typename Record>
Record in_format(Record record, Format number_format) {
  // Fixed-point numbers go out in the same record type, with integer bits where the floats were;
  // memcpy moves the bits without converting them.
  if (number_format != Format::FIXED) return record;
  float numbers[sizeof record / sizeof(float)];
  int32_t fixed[sizeof record / sizeof(float)];
  std::memcpy(numbers, &record, sizeof record);
  for (size_t i = 0; i < std::size(numbers); ++i) fixed[i] = to_fixed(numbers[i]);
  std::memcpy(&record, fixed, sizeof record);
  return record;
}

SetTextureStageStateCommand stage_command(uint32_t stage, StageState state) {
  // The stage is narrowed to 16 bits. The payload starts out null, and the caller then fills in a
  // value or a texture.
  return {static_cast<uint16_t>(stage), state, {nullptr}};
}

}  // namespace

int32_t to_fixed(float value) {
  // Works in double, which holds 65536 times any finite float and both int32_t limits exactly.
  // Clamping comes before the cast, which is undefined out of range: 1.5 gives 98304, while 40000
  // would be 2621440000 and gives 2147483647. A NaN ends as INT32_MIN, since fmax prefers the
  // number.
  return static_cast<int32_t>(std::fmin(std::fmax(std::round(value * 65536.0), INT32_MIN), INT32_MAX));
}

void CommandBuffer::append_bytes(const void* bytes, size_t size) {
  const auto* first = static_cast<const uint8_t*>(bytes);
  // An empty rectangle list arrives with size 0 and adds nothing. The source must not lie inside
  // bytes_, which can move as it grows.
  bytes_.insert(bytes_.end(), first, first + size);
}

void CommandBuffer::set(RenderState state, StateValue value) {
  add(Command::CMD_SET_RENDER_STATE, SetRenderStateCommand{state, value.word});
}

void CommandBuffer::set(uint32_t stage, StageState state, StateValue value) {
  SetTextureStageStateCommand command = stage_command(stage, state);
  command.value = value.word;
  add(Command::CMD_SET_TEXTURE_STAGE_STATE, command);
}

void CommandBuffer::set_texture(uint32_t stage, ResourceHandle* texture) {
  SetTextureStageStateCommand command = stage_command(stage, StageState::TEXTURE);
  command.texture = texture;
  add(Command::CMD_SET_TEXTURE_STAGE_STATE, command);
}

void CommandBuffer::set_colour_rule(uint32_t stage, const StageRule& rule) {
  set(stage, StageState::COLOUR_OPERATION, rule.operation);
  set(stage, StageState::COLOUR_ARGUMENT_1, rule.first);
  set(stage, StageState::COLOUR_ARGUMENT_2, rule.second);
  set(stage, StageState::COLOUR_ARGUMENT_0, rule.third);
}

void CommandBuffer::set_alpha_rule(uint32_t stage, const StageRule& rule) {
  set(stage, StageState::ALPHA_OPERATION, rule.operation);
  set(stage, StageState::ALPHA_ARGUMENT_1, rule.first);
  set(stage, StageState::ALPHA_ARGUMENT_2, rule.second);
  set(stage, StageState::ALPHA_ARGUMENT_0, rule.third);
}

void CommandBuffer::set_transform(TransformKind kind, const Matrix& matrix, Format number_format) {
  add(Command::CMD_SET_TRANSFORM, kind, in_format(matrix, number_format), number_format);
}

void CommandBuffer::set_material(const MaterialRecord& material, Format number_format) {
  add(Command::CMD_SET_MATERIAL, SetMaterialCommand{in_format(material, number_format), number_format});
}

void CommandBuffer::set_light(uint32_t index, const LightRecord& light, Format number_format) {
  LightData data = {in_format(light, number_format), number_format};
  // The conversion treats the whole record as floats, and a small integer such as 1, read as a
  // float, would round to 0. The type is therefore put back from the caller's record.
  data.light.type = light.type;
  // This action is followed by the light's data; enable_light sends its record alone.
  add(Command::CMD_SET_LIGHT, SetLightCommand{index, LightAction::STORE_AND_ENABLE}, data);
}

void CommandBuffer::enable_light(uint32_t index, bool on) {
  add(Command::CMD_SET_LIGHT, SetLightCommand{index, on ? LightAction::ENABLE : LightAction::DISABLE});
}

void CommandBuffer::set_stream(ResourceHandle* vertices) {
  add(Command::CMD_SET_STREAM_SOURCE, SetStreamSourceCommand{0, vertices, 0});
}

void CommandBuffer::set_indices(ResourceHandle* indices) {
  add(Command::CMD_SET_INDICES, SetIndicesCommand{indices, 0});
}

void CommandBuffer::draw(PrimitiveType type, uint32_t start_vertex, uint32_t primitive_count) {
  add(Command::CMD_DRAW_PRIMITIVE, DrawPrimitiveCommand{type, start_vertex, primitive_count});
}

void CommandBuffer::set_render_target(ResourceHandle* target, ResourceHandle* depth_stencil) {
  add(Command::CMD_SET_RENDER_TARGET, SetRenderTargetCommand{target, depth_stencil});
}

void CommandBuffer::clear_rects(uint32_t flags, const std::vector<Rect>& rects, uint32_t colour, float depth,
                                uint32_t stencil) {
  // The count tells how many rectangles follow the record: two give a count of 2 and then 2 *
  // sizeof(Rect) bytes, and an empty list gives 0 and nothing more.
  add(Command::CMD_CLEAR, ClearCommand{flags, colour, depth, stencil, static_cast<uint32_t>(rects.size())}, rects);
}

void CommandBuffer::fill(ResourceHandle* surface, const Rect& rect, uint32_t colour) {
  add(Command::CMD_COLOR_FILL, ColorFillCommand{colour, surface, rect});
}

void CommandBuffer::copy(ResourceHandle* source, const Rect& rect, ResourceHandle* destination, int32_t x, int32_t y) {
  add(Command::CMD_COPY_RECTS, CopyRectsCommand{source, rect, destination, x, y});
}

void CommandBuffer::stretch(ResourceHandle* source, const Rect& from, ResourceHandle* destination, const Rect& to,
                            Filter filter) {
  add(Command::CMD_STRETCH_RECT, StretchRectCommand{source, from, destination, to, filter});
}

void CommandBuffer::present_rects(ResourceHandle* source, const Rect& from, const Rect& to,
                                  const std::vector<Rect>& updates) {
  // As in clear_rects, the count must match the rectangles written after it.
  add(Command::CMD_PRESENT, PresentCommand{source, from, to, static_cast<uint32_t>(updates.size())}, updates);
}

}  // namespace tessu::host
