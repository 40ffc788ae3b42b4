// The block structure of a token program: which instruction closes which.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "tests/models/tokens/program.h"

namespace tessu::test {

// An ELSE does both.
bool opens_block(il::Opcode opcode);
bool closes_block(il::Opcode opcode);

// For each instruction that opens a block the position of the one that closes it, and for any other its own position.
// Nothing when the blocks do not nest.
std::optional<std::vector<size_t>> match_blocks(const std::vector<Instruction>& instructions);

}  // namespace tessu::test
