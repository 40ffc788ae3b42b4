// A token stream taken apart into instructions and operands, and put together again word for word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "compiler/include/il/tokens.h"

namespace tessu::test {

using Tokens = std::vector<il::Token>;

struct Operand {
  il::RegisterType type = il::RegisterType::TEMPORARY;
  int number = 0;
  std::optional<il::Token> modifier;
  std::optional<il::RelativeToken> relative;
  std::vector<Operand> index;  // At most one: the register that holds an integer index.
  std::optional<int32_t> immediate;
  std::vector<Operand> second;  // At most one: the second dimension.
  il::Token other_bits = 0;     // Of the operand token, beyond those that say which words follow it.

  il::SourceModifier source_modifier() const;
  il::DestinationModifier destination_modifier() const;
};

struct Instruction {
  il::Opcode opcode = il::Opcode::NO_OPERATION;  // Never EXTENDED: that is how the opcodes beyond it are encoded.
  uint32_t control = 0;
  std::optional<il::Token> first_extra;
  std::optional<il::Token> second_extra;
  std::optional<Operand> destination;
  std::vector<Operand> sources;
  Tokens words;
};

struct Program {
  il::VersionToken version;
  std::vector<Instruction> instructions;  // Without the END.
};

// Takes the instruction at `position` and moves past it. Nothing when its shape is unknown or the tokens run out.
std::optional<Instruction> decode_instruction(const Tokens& tokens, size_t& position);
void encode_instruction(const Instruction& instruction, Tokens& tokens);

// Nothing unless all up to an END can be decoded.
std::optional<Program> decode_program(const Tokens& tokens);
Tokens encode_program(const Program& program);

}  // namespace tessu::test
