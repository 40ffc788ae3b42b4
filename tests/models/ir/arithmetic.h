// What the arithmetic opcodes of the intermediate representation compute, written apart from the compiler's folding.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "compiler/core/opcodes/opcode_info.h"

namespace tessu::test {

// The bits of a channel, or nothing where it is undefined. What depends on an undefined channel is undefined.
using Channel = std::optional<uint32_t>;
using Value = std::array<Channel, 4>;

// The result on every lane, from sources that are swizzled and modified already. Nothing for an opcode that is no
// arithmetic, or whose meaning is not known.
std::optional<Value> compute(const compiler::OpcodeInfo& info, const std::vector<Value>& sources);

}  // namespace tessu::test
