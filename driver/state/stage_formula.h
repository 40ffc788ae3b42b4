// What one half of a texture stage computes, in a form that has no special cases left: every stage operation is one of
// nine formulas over three arguments a0, a1, a2, scaled and then held to 0..1.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/states.h"

namespace tessu {

enum class Arithmetic : uint8_t {
  FIRST,         // a1
  SECOND,        // a2
  PRODUCT,       // a1 a2
  SUM,           // a1 + a2
  SIGNED_SUM,    // a1 + a2 - 0.5
  DIFFERENCE,    // a1 - a2
  BLEND,         // a0 a1 + (1 - a0) a2
  MULTIPLY_ADD,  // a0 + a1 a2
  DOT_PRODUCT,   // 4 (a1 - 0.5) . (a2 - 0.5), for colour and alpha alike
};

// Four bytes without padding, because formulas go into program keys. An argument that is not read is zero.
struct StageFormula {
  static constexpr int ARGUMENT_COUNT = 3;

  constexpr StageArgument argument(int index) const { return StageArgument(arguments[index]); }

  constexpr bool reads(int index) const {
    if (arithmetic == Arithmetic::FIRST) return index == 1;
    if (arithmetic == Arithmetic::SECOND) return index == 2;
    return index != 0 || arithmetic == Arithmetic::BLEND || arithmetic == Arithmetic::MULTIPLY_ADD;
  }

  Arithmetic arithmetic : 6;
  uint8_t doublings : 2;
  uint8_t arguments[ARGUMENT_COUNT];
};

struct StageFormulas {
  StageFormula colour;
  StageFormula alpha;
};

constexpr bool stage_uses_argument(const StageFormulas& stage, ArgumentSource source) {
  for (int index = 0; index < StageFormula::ARGUMENT_COUNT; ++index) {
    if (stage.colour.reads(index) && stage.colour.argument(index).source() == source) return true;
    if (stage.alpha.reads(index) && stage.alpha.argument(index).source() == source) return true;
  }
  return false;
}

}  // namespace tessu
