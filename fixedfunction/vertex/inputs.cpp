/*
 * Hands out input registers from 0 upwards in one fixed order, leaving out a normal or colour that
 * the key does not call for. The coordinate registers are recorded twice: by stage for what is
 * read, and by set for what is streamed.
 */
#include "fixedfunction/vertex/inputs.h"

namespace tessu::fft {
namespace {

// A key that is not lit leaves its lighting zeroed, which makes each source MATERIAL, so `lit`
// needs no test here.
bool material_reads(const VertexProgramKey& key, ColourSource source) {
  const LightingKey& lighting = key.lighting;
  return lighting.diffuse_source == source || lighting.ambient_source == source ||
         (lighting.specular_source == source && key.specular_enabled);
}

bool needs_diffuse(const VertexProgramKey& key) {
  return (key.passes_diffuse && key.has_diffuse) || material_reads(key, ColourSource::VERTEX_DIFFUSE);
}

bool needs_specular(const VertexProgramKey& key) {
  const bool carries_fog = key.fog.kind == FogKind::VERTEX && key.fog.curve == FogCurve::SPECULAR_ALPHA;
  return key.passes_specular || carries_fog || material_reads(key, ColourSource::VERTEX_SPECULAR);
}

}  // namespace

VertexInputs assign_vertex_inputs(const VertexProgramKey& key) {
  VertexInputs inputs;
  int32_t next = 0;
  inputs.position = next++;
  if (key.has_normal && key.needs_eye_normal()) inputs.normal = next++;
  if (needs_diffuse(key)) inputs.diffuse = next++;
  if (needs_specular(key)) inputs.specular = next++;
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    const VertexStageKey& stage = key.stages[index];
    if (!stage.has_coordinates || stage.source != CoordinateSource::VERTEX) continue;
    // `next` stands still here, so the set alone picks the register: with position, normal and
    // diffuse in 0 to 2, set 2 gets 5.
    inputs.coordinates[index] = next + stage.set;
    if (stage.set < VertexFormat::MAX_SETS) inputs.sets[stage.set] = inputs.coordinates[index];
  }
  // Copies stream the set of each entry's number, whether or not a stage reads it.
  if (key.copies_vertex_sets) {
    for (uint32_t set = 0; set < VertexFormat::MAX_SETS; ++set) {
      if (key.stages[set].streamed_count != 0) inputs.sets[set] = next + set;
    }
  }
  return inputs;
}

}  // namespace tessu::fft
