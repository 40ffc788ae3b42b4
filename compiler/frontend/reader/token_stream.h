// Cuts a token array into instructions. Whatever the tokens say, it reads none beyond the array's capacity or behind
// the end token, and ends the compile at an instruction whose length it cannot know.
#pragma once

#include "compiler/core/context/shader_compiler.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

// The caller's tokens. With a capacity of 0 the end token alone bounds them.
struct InputProgram {
  const il::Token* tokens = nullptr;
  uint32_t capacity = 0;
};

class TokenStream {
 public:
  using Position = uint32_t;
  static constexpr Position FIRST_INSTRUCTION = 2;

  TokenStream(ShaderCompiler& compiler, InputProgram program) : compiler_(&compiler), program_(program) {}

  Position position() const { return position_; }
  void seek(Position position) { position_ = position; }

  // The stream stays at the end token, however often that is read.
  void read_input_instruction(InputInstruction& instruction);

 private:
  il::Token next_input_token();
  // The word after the one just read, which stays unread.
  il::Token following_token();
  void discard(uint32_t count);
  void read_operand(InputOperand& operand);
  il::OperandToken read_register(IndexPart& part, std::optional<il::Token>& modifier);
  void read_addressing(const il::OperandToken& token, IndexPart& part);
  IndexRegister read_index_register();

  ShaderCompiler* compiler_;
  InputProgram program_;
  Position position_ = FIRST_INSTRUCTION;
};

}  // namespace tessu::compiler
