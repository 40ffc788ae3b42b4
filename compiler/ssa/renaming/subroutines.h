// Values that cross a call. A subroutine is renamed once, whoever calls it, so it must neither read a caller's values
// directly nor hand out its own, which the next call overwrites:
//
//   - each register that it or its callees touch gets a phi at its entry, with one source for each call site;
//   - each register that they write gets a SUBR_COPY behind every call, which reads what reaches the subroutine's exit.
//
// To the rest of SSA construction both are ordinary definitions.
#pragma once

#include "compiler/ssa/values/definitions.h"

namespace tessu::compiler {

// Before the phis are placed. Ends the compile when a subroutine is missing or calls itself.
void define_values_across_calls(ShaderUnit& unit);

// When renaming has come to the subroutine's exit.
void link_returned_values(const SubrExitBlock& exit, Definitions& definitions);

// After renaming. Memory is not copied, so its readers are pointed at the subroutine's last write.
void bypass_copies_of_memory(ShaderUnit& unit);

}  // namespace tessu::compiler
