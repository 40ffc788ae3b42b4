// A test of a truth value that was itself made from a difference becomes one compare:
//
//   0 >= (a - b == 0 ? 0 : 1)  ->  a == b          (a - b >= 0 ? 0 : 1) != 0  ->  b > a
//   0 >= 1 - (a > b)           ->  a > b
#pragma once

namespace tessu::compiler {

class IrInstruction;

void rewrite_compare_select(IrInstruction& test);

}  // namespace tessu::compiler
