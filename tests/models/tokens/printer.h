// Tokens as the text of assembler.h. For any words at all, assemble(print_tokens(words)) == words.
#pragma once

#include <string>

#include "tests/models/tokens/program.h"

namespace tessu::test {

// One statement a line, indented by nesting. What the language has no other way to say is printed raw.
std::string print_tokens(const Tokens& tokens);

std::string to_string(const Instruction& instruction);

}  // namespace tessu::test
