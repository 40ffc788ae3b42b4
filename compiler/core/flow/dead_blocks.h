// Removes code that can no longer run, from a unit that has its phis. Every phi keeps one source for each edge or call
// that is left, and every loop the count of its jumps.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Replaces an if whose outcome is known by the arm that is taken, and answers that arm's first block. When the arm ends
// in a jump, what follows the if goes too.
//
// The dominator tree stays true but may be shallower than it could be: the arm takes the header's place, and what came
// after the footer hangs from the arm's last block. The frontiers are stale.
Block& fold_constant_if_region(IfHeaderBlock& header, bool takes_then_arm);

// Cuts a subroutine that nothing calls out of the chain behind EXIT.
void remove_subroutine(SubrEntryBlock& subroutine);

// Those that no chain of calls from the main program reaches, as happens when calls go with dead code.
void remove_uncalled_subroutines(ShaderUnit& unit);

// With what its subroutine or its loop knows of it. The edges are the caller's business.
void erase_dead_block(Block& block);

}  // namespace tessu::compiler
