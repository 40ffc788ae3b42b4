/*
 * Keeps the state of the texture stages and passes sampler settings to the library's textures.
 * set_texture_stage_state checks the stage, stores the value, marks the groups that shape
 * programs, and sends the stage's sampler to the bound texture. The library keeps sampler settings
 * in the texture and not in the stage, so each level group records which sampler it last received,
 * and reclaim_texture sends a stage's own again when another has taken its place.
 */
#include "driver/commands/states/stage_state.h"

#include "driver/state/fixed_point.h"

namespace tessu {
namespace {

// 1 + log2 of the ratio, rounded up; 0 for none, and for more than the processor can do.
uint32_t anisotropy_code(uint32_t ratio) {
  if (ratio == 0 || ratio > DEVICE_CAPS.max_anisotropy) return 0;
  // For a ratio of 6, where the limit allows it, the loop passes 1, 2 and 4 and stops at 8, giving
  // code 4. A ratio of 1 gives 1.
  uint32_t code = 1;
  while (1u << (code - 1) < ratio) ++code;
  return code;
}

uint32_t lod_bias_code(float levels) {
  // Scaled to the library's steps first and rounded into an integer afterwards, so fractions of a
  // level survive as far as the steps allow.
  return BitField<0, PW_LOD_BIAS_BITS>::encode(saturating_integer(levels * PW_LOD_BIAS_STEPS_PER_LEVEL));
}

PwAddressMode library_address_mode(AddressMode mode) {
  if (mode == AddressMode::MIRROR) return PwAddressMode::MIRROR;
  // Modes other than mirror and clamp all become wrap.
  return mode == AddressMode::CLAMP ? PwAddressMode::CLAMP : PwAddressMode::WRAP;
}

template <typename Value>
void set_state(PwTexture* texture, PwTextureState state, Value value) {
  pw_texture_setstate(texture, state, static_cast<uint32_t>(value));
}

void set_mip_filter(PwTexture* texture, Filter filter) {
  constexpr PwFilter FILTERS[] = {PwFilter::BASE_LEVEL_ONLY, PwFilter::POINT, PwFilter::LINEAR};
  // The filter's number is the index into the table, so the check also keeps the read inside it. A
  // higher value leaves the texture's mip filter as it was.
  if (filter <= Filter::LINEAR) set_state(texture, PwTextureState::MIP_FILTER, FILTERS[number_of(filter)]);
}

void set_filter(PwTexture* texture, Filter filter, PwTextureState filter_state, PwTextureState anisotropic_state) {
  // Values outside this range change nothing, so the texture keeps the filter that it had.
  if (filter < Filter::POINT || filter > Filter::ANISOTROPIC) return;
  set_state(texture, filter_state, filter == Filter::POINT ? PwFilter::POINT : PwFilter::LINEAR);
  // Anisotropic filtering is linear filtering plus this switch, which is written each time so that
  // going back to point or linear turns it off.
  set_state(texture, anisotropic_state, filter == Filter::ANISOTROPIC);
}

void apply_stage_sampler(const SamplerState& sampler, TextureLevelGroup& group) {
  // Only the address is recorded, as the identity of the owner. It stays meaningful because the
  // samplers live inside the context's stages.
  group.sampler_in_force = &sampler;
  PwTexture* texture = group.library_texture();
  set_state(texture, PwTextureState::MAX_ANISOTROPY, anisotropy_code(sampler.max_anisotropy));
  set_mip_filter(texture, sampler.mip_filter);
  set_filter(texture, sampler.minify_filter, PwTextureState::MINIFY_FILTER, PwTextureState::MINIFY_ANISOTROPIC);
  set_filter(texture, sampler.magnify_filter, PwTextureState::MAGNIFY_FILTER, PwTextureState::MAGNIFY_ANISOTROPIC);
  set_state(texture, PwTextureState::LOD_BIAS, lod_bias_code(sampler.lod_bias));
  set_state(texture, PwTextureState::ADDRESS_U, library_address_mode(sampler.address_u));
  set_state(texture, PwTextureState::ADDRESS_V, library_address_mode(sampler.address_v));
  set_state(texture, PwTextureState::ADDRESS_W, library_address_mode(sampler.address_w));
}

Result set_texture(RenderContext& context, uint32_t stage, ResourceHandle* handle) {
  auto* texture = resource_as<Texture>(handle);
  // A null handle is valid and binds no texture. A handle that is not a texture, or has no library
  // texture behind it, is refused before the binding changes.
  if (handle && (!texture || !texture->library_texture())) return Result::E_FAIL;
  context.bind_texture(stage, texture);
  return Result::OK;
}

// A stage that generates its coordinates reads no set, and keeps the one that it named before.
void set_coordinate_index(TextureStage& stage, uint32_t value) {
  // The value holds two fields: the bits under the mask number a coordinate set, and the rest
  // select how coordinates are generated.
  stage.generation = CoordinateGeneration{value & ~COORDINATE_SET_MASK};
  if (stage.generation == CoordinateGeneration::NONE) stage.coordinate_set = value & COORDINATE_SET_MASK;
}

Result set_transform_flags(TextureStage& stage, uint32_t value) {
  const uint32_t count = value & TRANSFORM_COUNT_MASK;
  const bool projected = (value & TRANSFORM_PROJECTED) != 0;
  // Both checks come before the first write, so a refused value leaves the stage untouched.
  // Projection needs a count, since there is otherwise no transformed coordinate to divide by.
  if (count > MAX_TRANSFORM_COUNT || (projected && count == 0)) return Result::E_FAIL;
  stage.transform_count = count;
  stage.projected = projected;
  return Result::OK;
}

// The stage must be in range already, as it is used as an index. Paths that fail do so before
// writing, so the caller has nothing to undo.
Result store(RenderContext& context, const SetTextureStageStateCommand& command) {
  if (command.state == StageState::TEXTURE) return set_texture(context, command.stage, command.texture);

  TextureStage& stage = context.state.stages[command.stage];
  const uint32_t value = command.value;
  switch (command.state) {
    case StageState::COLOUR_OPERATION: stage.colour.operation = StageOperation{value}; break;
    case StageState::COLOUR_ARGUMENT_0: stage.colour.arguments[0] = StageArgument(value); break;
    case StageState::COLOUR_ARGUMENT_1: stage.colour.arguments[1] = StageArgument(value); break;
    case StageState::COLOUR_ARGUMENT_2: stage.colour.arguments[2] = StageArgument(value); break;
    case StageState::ALPHA_OPERATION: stage.alpha.operation = StageOperation{value}; break;
    case StageState::ALPHA_ARGUMENT_0: stage.alpha.arguments[0] = StageArgument(value); break;
    case StageState::ALPHA_ARGUMENT_1: stage.alpha.arguments[1] = StageArgument(value); break;
    case StageState::ALPHA_ARGUMENT_2: stage.alpha.arguments[2] = StageArgument(value); break;
    case StageState::COORDINATE_INDEX: set_coordinate_index(stage, value); break;
    case StageState::TRANSFORM_FLAGS: return set_transform_flags(stage, value);
    case StageState::ADDRESS_U: stage.sampler.address_u = AddressMode{value}; break;
    case StageState::ADDRESS_V: stage.sampler.address_v = AddressMode{value}; break;
    case StageState::ADDRESS_W: stage.sampler.address_w = AddressMode{value}; break;
    case StageState::MAGNIFY_FILTER: stage.sampler.magnify_filter = Filter{value}; break;
    case StageState::MINIFY_FILTER: stage.sampler.minify_filter = Filter{value}; break;
    case StageState::MIP_FILTER: stage.sampler.mip_filter = Filter{value}; break;
    case StageState::MAX_ANISOTROPY: stage.sampler.max_anisotropy = value; break;
    // The value carries the bits of a float, not an integer number of levels.
    case StageState::LOD_BIAS: stage.sampler.lod_bias = float_of(value); break;
    // Accepted so that setting them succeeds, but neither stored nor sent.
    case StageState::BORDER_COLOUR:
    case StageState::MAX_MIP_LEVEL:
    case StageState::RESULT_ARGUMENT: break;
    default: return Result::E_FAIL;
  }
  return Result::OK;
}

Flags<Dirty> groups_of(StageState state, uint32_t stage) {
  switch (state) {
    case StageState::COLOUR_OPERATION:
    case StageState::COLOUR_ARGUMENT_0:
    case StageState::COLOUR_ARGUMENT_1:
    case StageState::COLOUR_ARGUMENT_2:
    case StageState::ALPHA_OPERATION:
    case StageState::ALPHA_ARGUMENT_0:
    case StageState::ALPHA_ARGUMENT_1:
    case StageState::ALPHA_ARGUMENT_2: return for_stage(Dirty::STAGE_COMBINERS, stage);
    case StageState::COORDINATE_INDEX:
    case StageState::TRANSFORM_FLAGS: return for_stage(Dirty::STAGE_COORDINATES, stage);
    // Sampler states need no group, because they go straight to the texture; binding a texture
    // marks nothing here either.
    default: return {};
  }
}

}  // namespace

Result set_texture_stage_state(RenderContext& context, const SetTextureStageStateCommand& command) {
  // The order matters: the range check stops store from running with a stage that does not exist.
  if (command.stage >= STAGE_COUNT || failed(store(context, command))) return Result::E_FAIL;
  context.state.dirty.set(groups_of(command.state, command.stage));
  // Read after store, so when the command binds a texture, the new one receives the stage's
  // sampler at once. With no texture bound, the settings wait in the stage.
  if (const Texture* texture = context.texture(command.stage)) {
    apply_stage_sampler(context.state.stages[command.stage].sampler, *texture->group());
  }
  return Result::OK;
}

void reclaim_texture(const TextureStage& stage, const Texture& texture) {
  TextureLevelGroup& group = *texture.group();
  // If one texture is bound to stages 0 and 1 and stage 1 sent its sampler last, a call for stage
  // 0 finds another address and sends all its settings again. An equal address is enough to skip
  // this, since set_texture_stage_state sends changes to a bound texture as they are made.
  if (group.sampler_in_force != &stage.sampler) apply_stage_sampler(stage.sampler, group);
}

}  // namespace tessu
