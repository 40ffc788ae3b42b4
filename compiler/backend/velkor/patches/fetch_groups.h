// Vertex fetches with one index share an address calculation: the first of a group does it, and the others follow.
//
//   v0 = fetch(i)         MFN = fetch(i); v0 = copy(MFN)
//   v1 = fetch(i)   ->    v1 = fetch(i), ordered after MFN
//
// The copy is never encoded: the first fetch, which links to it, takes over its destination at emission.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void group_windowed_input_reads(ShaderUnit& unit);

}  // namespace tessu::compiler
