// A test compiler that verifies the unit after every pass and runs it against the token interpreter, so that a wrong
// value names the pass that made it.
//
//   CheckedCompiler test;
//   EXPECT_EQ(test.check("ps; ...", Pass::BUILD_SSA), "");
//   EXPECT_EQ(test.count(Opcode::MUL), 1);
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tests/models/compiler/test_compiler.h"
#include "tests/models/tokens/interpreter.h"
#include "tests/models/tokens/random_program.h"

namespace tessu::test {

class CheckedCompiler : public TestCompiler {
 public:
  // Beyond this, values are the executor's to judge.
  static constexpr compiler::Pass LAST_EVALUATED_PASS = compiler::Pass::PACK_VECTORS;

  // Compiles up to that pass. Answers the first thing that went wrong, with the program and the unit before and after
  // the guilty pass; empty when nothing did. A compile error and a program without a reliable run are wrong too.
  std::string check(const Tokens& tokens, compiler::Pass last = LAST_EVALUATED_PASS);
  std::string check(std::string_view text, compiler::Pass last = LAST_EVALUATED_PASS);

  // The same for the random programs of `count` seeds from `first_seed`, as vertex and pixel programs by turns. A
  // failing one is shrunk. Now and then a program has no reliable run; it is wrong only when that is common.
  std::string check_random(uint64_t first_seed, int count, ProgramKnobs knobs = {},
                           compiler::Pass last = LAST_EVALUATED_PASS);

  // For a unit built by hand, or compiled up to some pass: it is verified and evaluated before and after the rewrite.
  std::string check_rewrite(const std::function<void()>& rewrite);

  // Of the instructions in the unit as it stands.
  int count(compiler::Opcode opcode) const;
  int count_if(const std::function<bool(const compiler::IrInstruction&)>& holds) const;
  int count(compiler::BlockKind kind) const;
  std::string listing() const;

  // Applied to every environment that is drawn, to steer a run or to give it integers.
  std::function<void(Environment&)> adjust_environment;

 protected:
  // A few environments in which the program's run is reliable, the same for every call.
  std::vector<Trial> draw_trials(const Tokens& tokens) const;
  // Reports on each of the programs with `judge`, as check_random does with `check`.
  std::string judge_random(uint64_t first_seed, int count, ProgramKnobs knobs,
                           const std::function<std::string(const Tokens&)>& judge);

 private:
  std::string inspect(const std::vector<Trial>& trials) const;
};

}  // namespace tessu::test
