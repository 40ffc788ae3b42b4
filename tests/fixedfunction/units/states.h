// Short ways to the states that these tests start from.
#pragma once

#include "driver/state/stage_usage.h"
#include "tests/models/fixedfunction/state_description.h"

namespace tessu::test {

// Stage analysis has to follow the conversion, as it works on the finished state in place.
inline PipelineState analysed(const StateDescription& description) {
  PipelineState state = pipeline_state_of(description);
  analyse_stages(state);
  return state;
}

inline Combiner combiner(StageOperation operation, StageArgument first, StageArgument second = {}) {
  // The first slot stays at its default, so the two arguments land at indices 1 and 2.
  return {operation, {{}, first, second}};
}

inline void modulate_texture(TextureStage& stage) {
  stage.has_texture = true;
  stage.colour = combiner(StageOperation::MODULATE, ArgumentSource::TEXTURE, ArgumentSource::CURRENT);
}

}  // namespace tessu::test
