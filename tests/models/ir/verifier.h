// Checks what every pass must leave true of a unit: the shape of its graph and regions, exact users and roots, and,
// while it is in SSA form, that each definition dominates its uses. It works out dominance for itself and changes
// nothing.
#pragma once

#include <string>

#include "compiler/core/ir/shader_unit.h"

namespace tessu::test {

// Describes each violation on a line; empty when there is none.
std::string verify(const compiler::ShaderUnit& unit);

}  // namespace tessu::test
