// Finds all that the order of a block's instructions must respect. Data flows lane by lane: a source that reads a value
// made of partial writes depends on just those writes that supply its lanes, and afterwards names the newest of them.
#pragma once

#include "compiler/backend/schedule/graph/dependence_graph.h"

namespace tessu::compiler {

void build_dependence_graph(DependenceGraph& graph, Block& block);

}  // namespace tessu::compiler
