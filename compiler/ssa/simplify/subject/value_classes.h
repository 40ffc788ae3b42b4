// Two coarse descriptions of a value that is not known: its sign, and where it lies in [-1, 1].
// Both speak of floats, and take it that there are no NaNs and that no product underflows.
#pragma once

#include <optional>

#include "compiler/ssa/values/value_tables.h"

namespace tessu::compiler {

// The operations that carry classes from their two operands to their result. EITHER is one of the two, as in a select.
enum class Combination : uint8_t { SUM, PRODUCT, MAXIMUM, MINIMUM, EITHER };

SignClass classify_sign(float value);
SignClass classify_sign(int32_t value);
UnitClass classify_unit(float value);

SignClass combine(Combination how, SignClass a, SignClass b);
UnitClass combine(Combination how, UnitClass a, UnitClass b);

// Under a source's absolute value and negation.
SignClass modified(SignClass sign, const IrOperand& source);
UnitClass modified(UnitClass unit, const IrOperand& source);

UnitClass scaled(UnitClass unit, int output_scale);
SignClass saturated(SignClass sign);
UnitClass saturated(UnitClass unit);
// Of a value that is also known not to be zero.
SignClass without_zero(SignClass sign);

// Whether  a kind b  holds, when that is the same for all values of the two classes.
std::optional<bool> decide_compare(SignClass a, CompareKind kind, SignClass b);

}  // namespace tessu::compiler
