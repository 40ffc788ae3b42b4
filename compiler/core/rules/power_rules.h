// Rules for the exponential, which is how a power is written:  x^k = exp2(k * log2(x)).
#pragma once

namespace tessu::compiler {

class IrInstruction;

// For k of 0, 0.5, 1, 2 or 4:  1, sqrt(x), x, x * x, (x * x) * (x * x). Answers whether it applied.
bool rewrite_power_of_log(IrInstruction& exponential);

// Where two lanes of a value are powers of one base, with exponents from one constant register that the host sets,
// tells the host of that register.
void record_power_constant(const IrInstruction& exponential);

}  // namespace tessu::compiler
