// The input registers in which a vertex program expects the attributes of a vertex.
#pragma once

#include <cstdint>

#include "driver/state/texture_stage.h"
#include "platform/include/d3dm/vertex_format.h"
#include "platform/include/paintwren/draw.h"

namespace tessu {

struct VertexInputs {
  int32_t position = PW_NO_SLOT;
  int32_t normal = PW_NO_SLOT;
  int32_t diffuse = PW_NO_SLOT;
  int32_t specular = PW_NO_SLOT;
  // By stage: the register of the set that the stage's coordinate_set names.
  int32_t coordinates[STAGE_COUNT] = {PW_NO_SLOT, PW_NO_SLOT, PW_NO_SLOT, PW_NO_SLOT};
  // By set of the vertex: the register that the set is fed into. Stages that name the same set share it, and
  // process-vertices may copy a set that no stage names.
  int32_t sets[VertexFormat::MAX_SETS] = {PW_NO_SLOT, PW_NO_SLOT, PW_NO_SLOT, PW_NO_SLOT};
};

}  // namespace tessu
