// A test compiler that goes all the way: it runs the microcode in the executor against the token interpreter.
//
//   ExecutingCompiler test;
//   EXPECT_EQ(test.check_execution("ps; ..."), "");
//   EXPECT_EQ(test.result.statistics.alu_instruction_count, 2u);
#pragma once

#include "tests/models/execution/execution.h"
#include "tests/models/execution/seeds.h"
#include "tests/models/ir/checked_compiler.h"

namespace tessu::test {

class ExecutingCompiler : public CheckedCompiler {
 public:
  // Answers what went wrong, with the program, the unit and the microcode, or with the pass that first went wrong if
  // the evaluator can tell; empty when nothing did. A compile error and a program without a reliable run are wrong too.
  std::string check_execution(const Tokens& tokens) { return check_execution(tokens, draw_trials(tokens)); }
  std::string check_execution(std::string_view text);
  // A vertex program is linked to the pixel program, when there is one.
  std::string check_execution(const Tokens& tokens, const std::vector<Trial>& trials,
                              const CompileResult* pixel = nullptr);

  // As check_random, with the command that repeats a failure.
  std::string check_random_execution(Seeds seeds, ProgramKnobs knobs = {});

  std::string microcode() const { return to_string(result); }
};

// The run wrote its main output, or killed its pixel.
bool is_whole(const Results& results);

// The first disagreement of a compiled program with the trials, or nothing.
std::string compare_execution(const CompileResult& compiled, const std::vector<Trial>& trials,
                              const CompileResult* pixel = nullptr);

}  // namespace tessu::test
