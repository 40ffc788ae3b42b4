// Joins two consecutive writes to the local data share whose addresses lie a known distance apart:
//
//   write(a, x); write(a + 4n, y)  ->  write_pair(a, x, y, n)
#pragma once

namespace tessu::compiler {

class IrInstruction;

// Rewrites the later of the two in place and erases the earlier. Answers whether it did.
bool pair_memory_accesses(IrInstruction& write);

}  // namespace tessu::compiler
