// The reference model's pixel half: texture stages, the specular sum and fog.
#include <algorithm>
#include <cmath>

#include "tests/models/fixedfunction/algebra.h"
#include "tests/models/fixedfunction/reference_model.h"

namespace tessu::test {

using namespace algebra;

namespace {

using Operation = StageOperation;

// What the arguments of one stage can name.
struct Sources {
  // Current is the result of the last active stage, or the diffuse colour before there is one.
  Vector4 diffuse, specular, factor, current;
  std::optional<Vector4> texture;
};

// Or never set.
bool is_disabled(const Combiner& half) { return half.operation <= Operation::DISABLE; }

bool names_texture(const Combiner& half, int argument) {
  return half.arguments[argument].source() == ArgumentSource::TEXTURE;
}

// Whether the half cannot do without a texture. A disabled half can.
bool depends_on_texture(const Combiner& half) {
  if (is_disabled(half)) return false;
  switch (half.operation) {
    // Selecting operations look at one argument, so a texture named by the other does not make the
    // half depend on it.
    case Operation::SELECT_ARGUMENT_1: return names_texture(half, 1);
    case Operation::SELECT_ARGUMENT_2: return names_texture(half, 2);
    case Operation::BLEND_TEXTURE_ALPHA:
    case Operation::BLEND_TEXTURE_ALPHA_PREMULTIPLIED: return true;
    case Operation::MULTIPLY_ADD:
    case Operation::BLEND_BY_ARGUMENT:
      // These two operations also read argument 0, which the default case leaves out.
      return names_texture(half, 0) || names_texture(half, 1) || names_texture(half, 2);
    default: return names_texture(half, 1) || names_texture(half, 2);
  }
}

// Wider than depends_on_texture: combine gives a disabled half its argument 1, so a texture named
// there is still read if there is one.
bool may_read_texture(const Combiner& half) {
  return depends_on_texture(half) || (is_disabled(half) && names_texture(half, 1));
}

Vector4 read_source(ArgumentSource source, const Sources& sources) {
  switch (source) {
    case ArgumentSource::CURRENT: return sources.current;
    // Without a texture the four channels read as 0. Sources not listed fall back to diffuse.
    case ArgumentSource::TEXTURE: return sources.texture.value_or(Vector4{});
    case ArgumentSource::FACTOR: return sources.factor;
    case ArgumentSource::SPECULAR: return sources.specular;
    default: return sources.diffuse;
  }
}

// An alpha of 0.25 that is both replicated and complemented gives 0.75 in all four channels.
Vector4 read_argument(StageArgument argument, const Sources& sources) {
  Vector4 value = read_source(argument.source(), sources);
  if (argument.replicates_alpha()) value = splat(value[3]);
  return argument.is_complemented() ? splat(1) - value : value;
}

// Works on all four channels; the stage keeps those of the half.
Vector4 combine(const Combiner& half, const Sources& sources) {
  // All three arguments are read whatever the operation; reading has no side effects, and a
  // missing texture is covered by read_source.
  const Vector4 a0 = read_argument(half.arguments[0], sources);
  const Vector4 a1 = read_argument(half.arguments[1], sources);
  const Vector4 a2 = read_argument(half.arguments[2], sources);
  const auto alpha_of = [&](ArgumentSource source) { return splat(read_source(source, sources)[3]); };
  const Vector4 one = splat(1);
  const Vector4 bias = splat(0.5f);
  switch (half.operation) {
    case Operation::SELECT_ARGUMENT_2: return a2;
    case Operation::MODULATE: return a1 * a2;
    case Operation::MODULATE_2X: return a1 * a2 * 2;
    case Operation::MODULATE_4X: return a1 * a2 * 4;
    case Operation::ADD: return a1 + a2;
    case Operation::ADD_SIGNED: return a1 + a2 - bias;
    case Operation::ADD_SIGNED_2X: return (a1 + a2 - bias) * 2;
    case Operation::SUBTRACT: return a1 - a2;
    // The product is taken off again so that the sum of two values in 0..1 stays there: 0.5 and
    // 0.5 give 0.75.
    case Operation::ADD_SMOOTH: return a1 + a2 - a1 * a2;
    case Operation::BLEND_DIFFUSE_ALPHA: return blend(alpha_of(ArgumentSource::DIFFUSE), a1, a2);
    case Operation::BLEND_TEXTURE_ALPHA: return blend(alpha_of(ArgumentSource::TEXTURE), a1, a2);
    case Operation::BLEND_FACTOR_ALPHA: return blend(alpha_of(ArgumentSource::FACTOR), a1, a2);
    case Operation::BLEND_TEXTURE_ALPHA_PREMULTIPLIED: return a1 + a2 * (one - alpha_of(ArgumentSource::TEXTURE));
    // Arguments are spread from 0..1 to -1..1 first, so 0.5 counts as 0. The dot product takes
    // three channels and its result fills all four.
    case Operation::DOT_PRODUCT: return splat(dot(a1 * 2 - one, a2 * 2 - one));
    case Operation::MULTIPLY_ADD: return a0 + a1 * a2;
    case Operation::BLEND_BY_ARGUMENT: return blend(a0, a1, a2);
    // Serves SELECT_ARGUMENT_1 and also halves that are disabled or were never set. If argument 1
    // names a texture that is absent, the current colour passes through.
    default: return names_texture(half, 1) && !sources.texture ? sources.current : a1;
  }
}

// Joins the halves: three channels from the colour half and the fourth from the alpha half. A dot
// product in the colour half supplies alpha too, and the alpha half is then ignored. The result is
// clamped before the next stage reads it.
Vector4 run_stage(const TextureStage& stage, const Sources& sources) {
  const Vector4 colour = combine(stage.colour, sources);
  if (stage.colour.operation == Operation::DOT_PRODUCT) return saturate(colour);
  return saturate(with_w(colour, combine(stage.alpha, sources)[3]));
}

Vector4 divide(const Vector4& coordinates, std::optional<int> channel) {
  // The divisor's own channel is divided as well: (4, 2, 2, 1) by channel 2 gives (2, 1, 1, 0.5).
  return channel ? coordinates * (1 / coordinates[*channel]) : coordinates;
}

// The share of the pixel's own colour that remains: 1 is clear and 0 is full fog. Not clamped
// here; apply_fog does that.
float table_fog_factor(const RenderStates& states, float depth) {
  const float thickness = states.as_float(RenderState::FOG_DENSITY) * depth;
  const float start = states.as_float(RenderState::FOG_START);
  const float end = states.as_float(RenderState::FOG_END);
  switch (states.as<FogMode>(RenderState::FOG_TABLE_MODE)) {
    case FogMode::EXPONENTIAL: return std::exp(-thickness);
    case FogMode::EXPONENTIAL_SQUARED: return std::exp(-thickness * thickness);
    default: break;
  }
  // Tested before the start, so equal start and end never reach the division. With start 10 and
  // end 20, depth 15 gives 0.5.
  if (depth >= end) return 0;
  return depth < start ? 1 : (end - depth) / (end - start);
}

Vector4 apply_fog(const PipelineState& state, const ShadedVertex& inputs, const Vector4& colour) {
  const FogKind kind = fog_kind(state);
  if (kind == FogKind::NONE) return colour;
  // Vertex fog uses the factor that came with the vertex; table fog works one out from the depth.
  const float clear =
      kind == FogKind::VERTEX ? inputs.fog_factor : table_fog_factor(state.render_states, inputs.fog_depth);
  return blend(saturate(splat(clear)), colour, channels_of(state.fog_colour));
}

}  // namespace

// Table and vertex fog exclude each other: with a mode set for both there is no fog at all. With
// neither set the kind is VERTEX, so the vertex's own factor still applies. A mode beyond LINEAR
// on either side turns fog off.
FogKind fog_kind(const PipelineState& state) {
  const auto table = state.render_states.as<FogMode>(RenderState::FOG_TABLE_MODE);
  const auto vertex = state.render_states.as<FogMode>(RenderState::FOG_VERTEX_MODE);
  if (!state.render_states.is_on(RenderState::FOG_ENABLE)) return FogKind::NONE;
  if (table > FogMode::LINEAR || vertex > FogMode::LINEAR) return FogKind::NONE;
  if (table == FogMode::NONE) return FogKind::VERTEX;
  return vertex == FogMode::NONE ? FogKind::TABLE : FogKind::NONE;
}

bool is_stage_active(const PipelineState& state, uint32_t index) {
  const TextureStage& stage = state.stages[index];
  // Both halves are disabled, or neither has ever been set.
  if (stage.colour.operation == stage.alpha.operation && stage.colour.operation <= Operation::DISABLE) return false;
  // The cascade stops at the first stage whose colour is disabled, in processing as in a draw.
  const auto ends_cascade = [](const TextureStage& earlier) { return earlier.colour.operation == Operation::DISABLE; };
  // The range includes the stage itself, so a stage with a disabled colour half is inactive even
  // if its alpha half is set.
  if (std::any_of(state.stages, state.stages + index + 1, ends_cascade)) return false;
  // Processing samples nothing, so a missing texture does not matter there.
  if (state.processing.active) return true;
  // A draw skips a stage that depends on a texture it does not have; one that can do without still
  // runs.
  return stage.has_texture || !(depends_on_texture(stage.colour) || depends_on_texture(stage.alpha));
}

// Decides in shade_pixel whether the sampler is called. During processing an active stage needs
// its coordinates even without a texture.
bool needs_coordinates(const PipelineState& state, uint32_t index) {
  const TextureStage& stage = state.stages[index];
  if (!is_stage_active(state, index)) return false;
  if (state.processing.active) return true;
  return stage.has_texture && (may_read_texture(stage.colour) || may_read_texture(stage.alpha));
}

// Only projected coordinates are divided: by the last that the count takes in, or by w when that is the first.
std::optional<int> divisor_channel(const TextureStage& stage) {
  if (!stage.projected) return std::nullopt;
  // A count of 3 divides by channel 2. Counts of 0 and 1 leave no earlier channel to divide, so w
  // serves.
  return stage.transform_count >= 2 ? static_cast<int>(stage.transform_count) - 1 : 3;
}

// Runs the stages in order, each active one starting from the colour the last one left, then adds
// specular, then fogs. Fog comes last so that it also covers the highlights.
Vector4 shade_pixel(const PipelineState& state, const ShadedVertex& inputs, const StageSampler& sampler) {
  const Vector4 factor = channels_of(state.render_states[RenderState::TEXTURE_FACTOR]);
  Vector4 current = inputs.diffuse;
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    // Skipping leaves the current colour untouched for the next active stage.
    if (!is_stage_active(state, index)) continue;
    const TextureStage& stage = state.stages[index];
    Sources sources{inputs.diffuse, inputs.specular, factor, current, std::nullopt};
    if (needs_coordinates(state, index)) {
      sources.texture = sampler(index, divide(inputs.coordinates[index], divisor_channel(stage)));
    }
    current = run_stage(stage, sources);
  }
  // The sum is a colour again before it is fogged.
  if (state.render_states.is_on(RenderState::SPECULAR_ENABLE)) {
    // The specular alpha is cleared first, so the sum does not change the pixel's alpha.
    current = saturate(current + with_w(inputs.specular, 0));
  }
  return apply_fog(state, inputs, current);
}

}  // namespace tessu::test
