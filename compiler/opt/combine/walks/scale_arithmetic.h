// Turns arithmetic that only scales into an output scale, where the target has that scale:
//
//   x + x  ->  x * 2^1          x * -0.25  ->  -x * 2^-2          2x + 1  ->  (1x + 0.5) * 2^1
#pragma once

namespace tessu::compiler {

class IrInstruction;

// In place. A pinned instruction stays as it is.
void fold_scale_arithmetic(IrInstruction& instruction);

}  // namespace tessu::compiler
