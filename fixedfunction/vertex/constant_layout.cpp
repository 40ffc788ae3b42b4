/*
 * Walks a vertex program's key in a fixed order and gives each constant the next free registers.
 * The generator looks registers up in the layout and the value computation fills them from it, so
 * both agree as long as they start from the same key. A constant that is looked up without having
 * been appended has no register of its own, so the conditions here must cover whatever the
 * generator reads.
 */
#include "fixedfunction/vertex/constant_layout.h"

namespace tessu::fft {
namespace {

using Id = VertexConstant;

constexpr Id OF_EACH_LIGHT[] = {Id::LIGHT_AMBIENT,  Id::LIGHT_DIFFUSE,   Id::LIGHT_SPECULAR,
                                Id::LIGHT_POSITION, Id::LIGHT_DIRECTION, Id::LIGHT_FALLOFF};
constexpr Id OF_LIGHTING[] = {Id::MATERIAL_AMBIENT, Id::MATERIAL_DIFFUSE, Id::MATERIAL_SPECULAR, Id::MATERIAL_POWER,
                              Id::AMBIENT_COLOUR};
constexpr Id OF_EVERY_PROGRAM[] = {Id::NUMBER_0,  Id::NUMBER_1,       Id::NUMBER_2,       Id::NUMBER_4,
                                   Id::NUMBER_8,  Id::NUMBER_16,      Id::NUMBER_255,     Id::ONE_HALF,
                                   Id::ONE_255TH, Id::VIEWPORT_SCALE, Id::VIEWPORT_OFFSET};

void append_eye_space(const VertexProgramKey& key, VertexConstantLayout& layout) {
  layout.append(Id::WORLD_VIEW);
  // Inverting a matrix is by far the dearest thing that a draw does.
  if (key.needs_eye_normal()) {
    layout.append(Id::NORMAL_MATRIX);
  } else {
    // Takes up four registers without an entry, so later constants keep the same numbers either
    // way and no inverse is computed.
    layout.leave_room_for(Id::NORMAL_MATRIX);
  }
}

void append_lighting(const LightingKey& lighting, VertexConstantLayout& layout) {
  for (uint32_t light = 0; light < LIGHT_COUNT; ++light) {
    if (!lighting.is_light_enabled(light)) continue;
    for (const Id id : OF_EACH_LIGHT) layout.append(id, light);
  }
  for (const Id id : OF_LIGHTING) layout.append(id);
}

}  // namespace

void VertexConstantLayout::append(VertexConstant id, int index) {
  // The entry records the count before it advances: after a combined transform in registers 0 to
  // 3, the next constant starts at 4.
  entries_[entry_count_++] = {id, static_cast<uint8_t>(index), register_count_};
  leave_room_for(id);
}

int VertexConstantLayout::register_of(VertexConstant id, int index) const {
  for (const Entry& entry : *this) {
    if (entry.id == id && entry.index == index) return entry.first_register;
  }
  return register_count_;
}

VertexConstantLayout layout_vertex_constants(const VertexProgramKey& key) {
  VertexConstantLayout layout;
  if (key.transform == PositionTransform::GENERAL) layout.append(Id::COMBINED_TRANSFORM);
  if (key.needs_eye_space()) append_eye_space(key, layout);
  if (key.lit) {
    append_lighting(key.lighting, layout);
  } else if (!key.has_diffuse) {
    // An unlit vertex without a diffuse colour takes the material's. Lighting has already appended
    // this constant, so the lit case must not add it again.
    layout.append(Id::MATERIAL_DIFFUSE);
  }
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    if (key.stages[stage].transformed) layout.append(Id::TEXTURE_MATRIX, stage);
  }
  if (key.fog.kind == FogKind::VERTEX) layout.append(Id::FOG_PARAMETERS);
  for (const Id id : OF_EVERY_PROGRAM) layout.append(id);
  return layout;
}

}  // namespace tessu::fft
