/*
 * Checks that the ranges lie inside both buffers and that the destination format can take what the
 * current state would output, and then lets the render library write the vertices. Meanwhile
 * context.state.processing describes the destination, since prepare_draw and the vertex key are
 * given that state to work from. Outputs that the program leaves as floats in fixed-point fields
 * are converted in place afterwards, through a lock on the destination.
 */
#include "driver/commands/draw/process_vertices.h"

#include "driver/commands/draw/attributes.h"
#include "driver/commands/draw/preparation.h"
#include "driver/state/fixed_point.h"
#include "driver/state/processed_sets.h"
#include "driver/state/vertex_layout.h"
#include "fixedfunction/vertex/key.h"

namespace tessu {
namespace {

bool has_room_for_colours(const PipelineState& state, VertexFormat destination, bool copies) {
  const RenderStates& states = state.render_states;
  const VertexFormat source = state.vertex_format;
  const bool lit = states.is_on(RenderState::LIGHTING);
  const bool vertex_fog = states.is_on(RenderState::FOG_ENABLE) && states.is_on(RenderState::FOG_VERTEX_MODE);
  const bool diffuse = lit || (copies && source.has_diffuse());
  // With lighting, the specular colour depends on SPECULAR_ENABLE alone, whatever the source has;
  // without it, a colour is written only if it is copied. Vertex fog claims the specular field as
  // well, so an unlit state with fog needs one even when nothing is copied.
  const bool specular = lit ? states.is_on(RenderState::SPECULAR_ENABLE) : copies && source.has_specular();
  return (!diffuse || destination.has_diffuse()) && (!(specular || vertex_fog) || destination.has_specular());
}

// A bit for each stage that takes part, as in a draw: those before the first whose colour is disabled, less those that
// are off.
uint32_t stages_taking_part(const PipelineState& state) {
  uint32_t stages = 0;
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    const TextureStage& stage = state.stages[index];
    // A disabled colour ends the chain, while a stage that is merely off is passed over: if stages
    // 0 and 2 are on, 1 is off and 3 has its colour disabled, the result is binary 101.
    if (stage.colour.operation == StageOperation::DISABLE) break;
    if (stage.is_enabled()) stages |= 1u << index;
  }
  return stages;
}

bool any_computes_coordinates(const PipelineState& state, uint32_t taking_part) {
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    if ((taking_part >> index & 1) != 0 && state.stages[index].computes_coordinates()) return true;
  }
  return false;
}

bool has_room_for_copied_sets(VertexFormat source, VertexFormat destination) {
  for (uint32_t set = 0; set < source.set_count(); ++set) {
    // More room is accepted and less is not: two source coordinates fit a set of three, but not a
    // set of one.
    if (coordinate_count(destination, set) < coordinate_count(source, set)) return false;
  }
  return true;
}

// Each set that a stage writes must exist and hold all that is written to it; a set that is not written needs no room.
bool has_room_for_stages(const PipelineState& state, uint32_t taking_part, VertexFormat destination, bool copies) {
  for (const ProcessedSet& taken : assign_processed_sets(state.stages, taking_part, state.vertex_format, copies)) {
    if (!taken.written) continue;
    const uint32_t room = coordinate_count(destination, taken.set);
    // The test for 0 is not covered by the other one: a written set must exist even if its count
    // is 0.
    if (room == 0 || room < taken.count) return false;
  }
  return true;
}

// Without copies, only what the stages compute is written.
bool has_room_for_coordinates(const PipelineState& state, VertexFormat destination, bool copies) {
  const uint32_t taking_part = stages_taking_part(state);
  // As soon as one stage computes coordinates, the assignment of sets to stages decides about the
  // copied sets too. The plain comparison of set with set applies only when nothing is computed.
  if (any_computes_coordinates(state, taking_part)) return has_room_for_stages(state, taking_part, destination, copies);
  return !copies || has_room_for_copied_sets(state.vertex_format, destination);
}

bool can_process(const PipelineState& state, VertexFormat destination, ProcessMode mode) {
  if (state.vertex_format.is_pretransformed() || !destination.is_pretransformed()) return false;
  if (destination.has_normal() || mode > ProcessMode::COMPUTED_ONLY) return false;
  const bool copies = mode == ProcessMode::COPY_ALL;
  return has_room_for_colours(state, destination, copies) && has_room_for_coordinates(state, destination, copies);
}

// The outputs that the program fills with floats although the destination wants 16.16 numbers.
AttributeList outputs_to_convert(const AttributeList& outputs, uint32_t written_slots) {
  AttributeList list;
  for (uint32_t slot = 0; slot < outputs.count; ++slot) {
    const VertexAttributeRecord& output = outputs.records[slot];
    // The index of an output is also its bit in the mask: with binary 101 and outputs of type
    // FIXED, UNSIGNED_BYTE and FLOAT, only the first is kept. Just the records and the count are
    // filled in; the slots of this list stay unset and must not be read.
    if ((written_slots >> slot & 1) && output.type == PwElementType::FIXED) list.records[list.count++] = output;
  }
  return list;
}

Result convert_processed_vertices(VertexBuffer& buffer, uint32_t start, uint32_t count, const AttributeList& outputs) {
  LockedData locked;
  if (failed(buffer.lock({}, PwAccess::READ_WRITE, locked))) return Result::E_FAIL;
  for (uint32_t vertex = start; vertex < start + count; ++vertex) {
    for (uint32_t i = 0; i < outputs.count; ++i) {
      const VertexAttributeRecord& output = outputs.records[i];
      auto* words = reinterpret_cast<uint32_t*>(locked.address + vertex * output.stride + output.offset);
      // Each word is read as a float and written back as 16.16, so 1.5 becomes 98304. A second
      // pass over the same vertices would spoil them.
      for (uint32_t c = 0; c < output.component_count; ++c) words[c] = float_to_fixed(float_of(words[c]));
    }
  }
  return buffer.unlock();
}

Result run(RenderContext& context, const ProcessVerticesCommand& command, VertexBuffer& destination) {
  if (failed(prepare_draw(context))) return Result::E_FAIL;
  const AttributeList outputs = build_output_attributes(destination.format(), destination.library_buffer());
  const AttributeList converted = outputs_to_convert(outputs, fft::build_vertex_key(context.state).streamed_slots());
  // Floats must not be left where 16.16 numbers belong.
  if (converted.count != 0 && destination.is_locked()) return Result::E_FAIL;

  pw_process_vertices(context.library(), command.source_start, command.destination_start, command.vertex_count,
                      outputs.count, outputs.records);
  destination.mark_processed();
  if (converted.count == 0) return Result::OK;
  return convert_processed_vertices(destination, command.destination_start, command.vertex_count, converted);
}

}  // namespace

Result process_vertices(RenderContext& context, const ProcessVerticesCommand& command) {
  const VertexBuffer* source = context.stream();
  auto* destination = resource_as<VertexBuffer>(command.destination);
  if (!source || !source->holds_vertices(command.source_start, command.vertex_count)) return Result::E_FAIL;
  if (!destination || !destination->holds_vertices(command.destination_start, command.vertex_count)) {
    return Result::E_FAIL;
  }
  if (!can_process(context.state, destination->format(), command.mode)) return Result::E_FAIL;

  context.state.processing = {true, command.mode == ProcessMode::COMPUTED_ONLY, destination->format()};
  const Result result = run(context, command, *destination);
  // Cleared after a failure too, or the next draw would be prepared as if it were vertex
  // processing.
  context.state.processing = {};
  return result;
}

}  // namespace tessu
