// Takes the compiler's place in this suite, so that tests can see what it is asked and make it fail.
//
// Its microcode is the program's tokens, and it numbers a pixel program's inputs in the order of their declarations.
#pragma once

#include <vector>

#include "compiler/include/compiler.h"

namespace tessu::test {

struct CompilerScript {
  int compile_count = 0;
  int successes_left = -1;                   // Negative: no compile fails.
  uint32_t constant_registers = 256;         // Of either stage, as the render library is made to report them.
  std::vector<LinkageRecord> linked_inputs;  // Of the last vertex compile.
  // What each compile that fails answers.
  CompileStatus failure = CompileStatus::COMPILE_FAILED;
};

extern CompilerScript compiler_script;

}  // namespace tessu::test
