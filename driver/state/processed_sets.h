// Where process-vertices writes the coordinates of the stages, once one of them computes its own.
//
// The stages that take part go in order. One that computes its coordinates takes the next set of the destination for
// them; one that reads a set that no stage before it read takes the next set for a copy of it; the others take none.
// A stage that generates its coordinates reads no set: its coordinate index only chooses its wrap mode.
#pragma once

#include <array>
#include <cstdint>

#include "driver/state/texture_stage.h"
#include "platform/include/d3dm/vertex_format.h"

namespace tessu {

struct ProcessedSet {
  bool takes_set = false;
  uint32_t set = 0;      // Of the destination.
  bool written = false;  // Computed coordinates always are; a copy only while copies are made.
  uint32_t count = 0;    // The coordinates written: the count, or GENERATED_COORDINATES, or those of the copied set.
};

using ProcessedSets = std::array<ProcessedSet, STAGE_COUNT>;

// `taking_part` holds a bit for each stage that takes part.
ProcessedSets assign_processed_sets(const TextureStage (&stages)[STAGE_COUNT], uint32_t taking_part,
                                    VertexFormat source, bool copies);

}  // namespace tessu
