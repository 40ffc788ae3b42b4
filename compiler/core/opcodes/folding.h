// What each operation computes, on the bits of known values.
//
// The caller applies the sources' modifiers before, and the output scale and the saturate after. Floats are single
// precision, rounded to nearest; functions are evaluated in double and rounded once, so that every host agrees.
#pragma once

#include <optional>

#include "compiler/core/opcodes/opcode.h"
#include "compiler/core/operands/literal.h"

namespace tessu::compiler {

// One channel of the result. Nothing when the opcode does not fold, or has no value at that point.
// The argument of a sine or a cosine must have been through the target's map_angle_constant.
std::optional<uint32_t> fold_component(Opcode opcode, uint32_t s1, uint32_t s2 = 0, uint32_t s3 = 0);

// The one value of a dot product.
std::optional<uint32_t> fold_reduction(Opcode opcode, const ChannelValues& a, const ChannelValues& b,
                                       const ChannelValues& c = {});

// Lane `lane` of (1, max(x, 0), x > 0 && y > 0 ? y ^ w : 0, 1), with w kept within [-128, 128].
uint32_t fold_lighting(int lane, float x, float y, float w);

// What a compare yields: 1.0 or all ones when it holds, and 0 when it does not.
uint32_t compare_result_constant(Opcode compare, bool holds);

}  // namespace tessu::compiler
