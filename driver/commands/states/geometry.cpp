/*
 * Takes in transforms, viewport, material and lights, and keeps them in the context's pipeline
 * state. Records with an unknown number format or an index out of range are refused before
 * anything is stored. Transforms and the viewport also mark their dirty groups, and the viewport
 * is the one that may go to the library at once.
 */
#include "driver/commands/states/geometry.h"

#include <array>

#include "driver/state/fixed_point.h"
#include "driver/state/matrix.h"

namespace tessu {
namespace {

// Reads every word of a record as a number of the given format.
template <typename Record>
Record as_floats(const Record& record, Format number_format) {
  if (number_format == Format::FLOAT) return record;
  auto words = bit_cast<std::array<uint32_t, sizeof(Record) / sizeof(uint32_t)>>(record);
  // Converts in place, word by word: 0x00018000 is 98304, and 98304 / 65536 gives 1.5. Integer
  // fields are converted too, so a caller must put those back.
  for (uint32_t& word : words) word = bits_of(fixed_to_float(static_cast<int32_t>(word)));
  return bit_cast<Record>(words);
}

}  // namespace

Result set_transform(RenderContext& context, const TransformRecord& transform) {
  if (!is_number_format(transform.number_format) || transform.kind > TransformKind::TEXTURE_3) return Result::E_FAIL;
  PipelineState& state = context.state;
  if (transform.kind >= TransformKind::TEXTURE_0) {
    // Texture kinds are consecutive, so TEXTURE_2 gives stage 2.
    const uint32_t stage = number_of(transform.kind) - number_of(TransformKind::TEXTURE_0);
    state.stages[stage].transform = convert_matrix_to_float(transform);
    state.dirty.set(for_stage(Dirty::STAGE_TRANSFORM, stage));
  } else if (transform.kind == TransformKind::WORLD) {
    state.world = transform;
    state.dirty.set(Dirty::WORLD);
  } else if (transform.kind == TransformKind::VIEW) {
    state.view = transform;
    state.dirty.set(Dirty::VIEW);
  } else {
    state.projection = transform;
    state.dirty.set(Dirty::PROJECTION);
  }
  return Result::OK;
}

Result set_viewport(RenderContext& context, const Viewport& viewport) {
  context.state.viewport = viewport;
  context.state.dirty.set(Dirty::VIEWPORT);
  // Without a library surface to draw to, the viewport is only remembered and marked, which still
  // counts as success.
  if (!context.render_target || !context.render_target->library_surface()) return Result::OK;

  PwContext* library = context.library();
  pw_viewport(library, 0, viewport.x, viewport.y, viewport.width, viewport.height);
  pw_depth_range_normalized(library, viewport.min_z, viewport.max_z);
  pw_scissor(library, PwScissorUse::DRAW, 0, 0, viewport.width, viewport.height);
  return Result::OK;
}

Result set_material(RenderContext& context, const SetMaterialCommand& command) {
  if (!is_number_format(command.number_format)) return Result::E_FAIL;
  context.state.material = as_floats(command.material, command.number_format);
  return Result::OK;
}

Result set_light(RenderContext& context, uint32_t index, const LightData& data) {
  if (!is_number_format(data.number_format) || index >= LIGHT_COUNT) return Result::E_FAIL;
  LightRecord& light = context.state.lights[index];
  light = as_floats(data.light, data.number_format);
  // The type is not a number in the record's format, and as_floats has just converted it with the
  // rest, so it is copied again from the original.
  light.type = data.light.type;
  return Result::OK;
}

Result enable_light(RenderContext& context, uint32_t index, bool on) {
  if (index >= LIGHT_COUNT) return Result::E_FAIL;
  uint32_t& enabled = context.state.enabled_lights;
  // One bit for each light: with lights 0 and 2 on the mask is 5, and switching light 2 off clears
  // bit 4 and leaves 1. The index is checked first because it sets the shift.
  enabled = on ? enabled | 1u << index : enabled & ~(1u << index);
  return Result::OK;
}

}  // namespace tessu
