// Unsigned division without a divider: an estimate of 2^32 / d, refined once, gives a quotient that is at most one too
// small. A zero divisor gives all ones. The result reaches the destination through a UINT_DIVIDE or UINT_REMAINDER that
// also names the operands, so that folding and later passes still see the operation as a whole.
#pragma once

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {

enum class DivisionResult : uint8_t { QUOTIENT, REMAINDER };

void expand_integer_division(CodeBuilder& code, const Destination& dest, const IrOperand& numerator,
                             const IrOperand& denominator, DivisionResult wanted);

}  // namespace tessu::compiler
