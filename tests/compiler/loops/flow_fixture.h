// Programs in which the path taken shows in the result: each statement updates r0 in a way that does not commute.
#pragma once

#include <gtest/gtest.h>

#include "tests/models/ir/checked_compiler.h"

namespace tessu::test {

class FlowFixture : public testing::Test, public CheckedCompiler {
 protected:
  // In the text, `step` is such a statement. A loop runs three times unless `definitions` says otherwise.
  static std::string program(std::string main, std::string subroutines = "",
                             const std::string& definitions = "def i0, 3, 2, 1, 0;") {
    std::string text = "vs; dcl_vertex(0) v0; dcl_vertex(1) v1;" + definitions + "mov r0, v0; mov r1, v1;" + main +
                       "; mov position, r0; mov t0, r1; endmain;" + subroutines;
    int constant = 0;
    for (size_t at; (at = text.find("step")) != std::string::npos;) {
      text.replace(at, 4, "mad_d2 r0, r0.yzwx, v1, c" + std::to_string(constant++ % 16));
    }
    return text;
  }

  std::string check_built(const std::string& text) { return check(text, compiler::Pass::BUILD_IR); }

  int count_loops() const { return count(compiler::BlockKind::LOOP_HEADER); }

  compiler::LoopHeaderBlock& first_loop() const {
    compiler::Block* block = &unit().entry();
    while (!block->is_loop_header()) block = block->next();
    return block->to<compiler::LoopHeaderBlock>();
  }

  static ProgramKnobs busy_flow() {
    ProgramKnobs knobs;
    knobs.features = {Feature::IFS,   Feature::LOOPS,   Feature::JUMPS,
                      Feature::CALLS, Feature::RETURNS, Feature::RELATIVE_ADDRESSES};
    return knobs;
  }
};

}  // namespace tessu::test
