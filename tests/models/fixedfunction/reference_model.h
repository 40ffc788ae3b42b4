// The fixed-function pipeline as plain float arithmetic on the state: what every generated program must compute.
//
// It reads only what the runtime sets, never what the driver derives (the combined matrix, the stages' usage, the dirty
// bits), and it has no memory: an operation that the driver does not offer selects its first argument.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "driver/state/pipeline_state.h"
#include "tests/models/fixedfunction/vertex.h"

namespace tessu::test {

enum class FogKind { NONE, VERTEX, TABLE };

// The colour of a stage's texture at coordinates that have been divided.
using StageSampler = std::function<Vector4(uint32_t stage, const Vector4& coordinates)>;

FogKind fog_kind(const PipelineState& state);
bool is_stage_active(const PipelineState& state, uint32_t stage);

// Whether the stage's coordinates matter: it samples with them, or process-vertices writes them.
bool needs_coordinates(const PipelineState& state, uint32_t stage);

// Whether the stage generates or transforms its coordinates, and does not just pass them on. A count applies the
// matrix, whatever it holds.
bool computes_coordinates(const TextureStage& stage);

// The channel by which a stage divides its coordinates, if it divides them at all.
std::optional<int> divisor_channel(const TextureStage& stage);

ShadedVertex shade_vertex(const PipelineState& state, const Vertex& vertex);
// Process-vertices refuses a destination that lacks a set, or room in one, for coordinates that it writes.
bool has_room_for_coordinates(const PipelineState& state);
// For each set of the destination that process-vertices takes, in turn, how many coordinates it writes there: 0 where
// it leaves the set alone or copies a set that the vertex lacks. The destination's own sets do not matter.
std::vector<uint32_t> processed_set_counts(const PipelineState& state);
ProcessedVertex process_vertex(const PipelineState& state, const Vertex& vertex);

// The colour that goes to the alpha test and the blender, which limit it to 0..1.
Vector4 shade_pixel(const PipelineState& state, const ShadedVertex& inputs, const StageSampler& sampler);

}  // namespace tessu::test
