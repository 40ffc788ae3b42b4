// Works out how often a loop runs that begins by testing an induction variable, and breaks when the test says so:
//
//   for (i = start;; i += step) { if (test(i)) break; ... }
//
// With a known start and limit it runs the test, pass by pass, with the arithmetic of constant folding, so the count is
// the very one that the program would have reached, rounding and all.
#pragma once

#include <optional>

#include "compiler/core/ir/block_kinds.h"

namespace tessu::compiler {

struct LoopExit {
  IfHeaderBlock* test = nullptr;
  bool in_then_arm = false;

  Block& jump() const { return *(in_then_arm ? test->then_block : test->else_block)->successor(); }
};

struct CountedLoopInfo {
  int count = 0;
  std::optional<LoopParams> params;  // in place of the count, where constant registers give the bounds
  LiteralKey start;
  LiteralKey step;
};

// `most_passes` is where the loop would end without its break. Nothing when the phi does not decide the exit.
std::optional<CountedLoopInfo> analyse_induction(const IrInstruction& phi, const LoopExit& exit, int most_passes);

}  // namespace tessu::compiler
