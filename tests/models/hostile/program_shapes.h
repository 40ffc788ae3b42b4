// Programs of one shape at any size, for measuring how a compile's cost grows with the program.
#pragma once

#include <string>

#include "tests/models/hostile/compile_case.h"

namespace tessu::test {

struct ProgramShape {
  const char* name;
  // The program with the body repeated so many times, in the assembler's language.
  std::string (*text)(int repeats);
};

extern const ProgramShape PROGRAM_SHAPES[];
extern const size_t PROGRAM_SHAPE_COUNT;

const ProgramShape* find_shape(const std::string& name);
// The text so many times over.
std::string repeated(const std::string& text, int times);
// The program of the shape with the fewest repeats that make at least so many tokens.
CompileCase shape_of_size(const ProgramShape& shape, size_t tokens);

}  // namespace tessu::test
