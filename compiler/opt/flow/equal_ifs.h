// Joins two ifs in a row that test the same condition, when the second needs nothing that the first or the code between
// them computes:
//
//   if (c) A else B;  M;  if (c) C else D   ->   if (c) { A; C } else { B; D };  M
//
// The first, now empty, is left for cleanup_cfg. Needs SSA form with dominators.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void merge_equal_ifs(ShaderUnit& unit);

}  // namespace tessu::compiler
