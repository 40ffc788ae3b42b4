/*
 * Hands out the coordinate sets of the process-vertices destination in one pass over the stages.
 * The pass remembers which source sets earlier stages read, and gives the next free number to a
 * stage that computes its coordinates or is the first to read its set.
 */
#include "driver/state/processed_sets.h"

#include <algorithm>

#include "driver/state/vertex_layout.h"

namespace tessu {
namespace {

bool reads_set(const TextureStage& stage) { return stage.generation == CoordinateGeneration::NONE; }

uint32_t computed_count(const TextureStage& stage) {
  return stage.transform_count != 0 ? stage.transform_count : GENERATED_COORDINATES;
}

}  // namespace

ProcessedSets assign_processed_sets(const TextureStage (&stages)[STAGE_COUNT], uint32_t taking_part,
                                    VertexFormat source, bool copies) {
  ProcessedSets sets{};
  uint32_t next_set = 0;
  std::array<uint16_t, STAGE_COUNT> sets_read{};
  uint32_t read_count = 0;
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    const TextureStage& stage = stages[index];
    if ((taking_part >> index & 1) == 0) continue;
    const auto read_end = sets_read.begin() + read_count;
    const bool repeats = reads_set(stage) && std::find(sets_read.begin(), read_end, stage.coordinate_set) != read_end;
    if (reads_set(stage)) sets_read[read_count++] = stage.coordinate_set;
    const bool computed = stage.computes_coordinates();
    // If stages 0 and 1 merely read set 0 and stage 2 generates, stage 0 takes set 0, stage 1 none
    // and stage 2 set 1.
    if (repeats && !computed) continue;

    ProcessedSet& taken = sets[index];
    taken.takes_set = true;
    taken.set = next_set++;
    // Without copies the set still uses up its number, so the numbers after it do not shift.
    taken.written = computed || copies;
    if (taken.written) taken.count = computed ? computed_count(stage) : coordinate_count(source, stage.coordinate_set);
  }
  return sets;
}

}  // namespace tessu
