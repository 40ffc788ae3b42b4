// Regroups a sum or a product of three terms around a pair that another one has too, and shares the pair:
//
//   (a + b) + c,  (a + d) + b  ->  t = a + b;  t + c,  t + d
//
// This changes rounding, so nothing that is pinned is regrouped. Partners are found through the unit's index of the
// pairs that readers read, which the walk that combines values keeps.
#pragma once

namespace tessu::compiler {

class IrInstruction;

bool reassociate_add_mul(IrInstruction& instruction);

}  // namespace tessu::compiler
