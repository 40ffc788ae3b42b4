// The output of a geometry program is a chain of writes and emits that ends in one export to memory. This pass works
// out the fewest and the most vertices that can have been emitted at each link. Emits that can never fit under the
// unit's limit go, with the writes that lead up to them; where the count is exact a write takes its index straight from
// the literal; and phis that join one chain with itself go. A chain through a loop ends the analysis.
// Afterwards EMIT_COUNT_VARIES says whether one path may emit nothing where another emits.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

// Does nothing to a unit of any other kind.
void finish_kind2_output_rewrite(ShaderUnit& unit);

}  // namespace tessu::compiler
