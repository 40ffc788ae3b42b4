// The dependences that no value carries: registers that are written more than once, fetches before exports, kills
// before outputs, the branch after everything, and program order where reordering is switched off.
#pragma once

#include "compiler/backend/schedule/graph/dependence_graph.h"

namespace tessu::compiler {

// The graph has its nodes and its data edges.
void add_orderings(DependenceGraph& graph);

}  // namespace tessu::compiler
