// Runs a unit as it stands, from the front end's output up to the lowering of its exports, and gives its results in the
// terms of the token interpreter.
//
// A source that names a register reads the register, and one that names a producer reads that instruction's last
// result. Once SSA form is left, results live in the registers that destinations number, and phis do nothing.
#pragma once

#include <string>

#include "compiler/core/ir/shader_unit.h"
#include "tests/models/values/values.h"

namespace tessu::test {

// Each word of the local data share reads as its own address. What is written there, and to the tessellator, shows
// among the memory writes of these two streams, with the address for a vertex.
constexpr int SHARED_STREAM = -1;
constexpr int FACTOR_STREAM = -2;

struct Evaluation {
  Results results;
  std::string error;  // It branched on an undefined lane, ran too long, or met an opcode without a known meaning.
};

Evaluation evaluate(const compiler::ShaderUnit& unit, const Environment& environment);

}  // namespace tessu::test
