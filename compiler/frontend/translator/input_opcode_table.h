// How each input opcode is translated.
#pragma once

#include "compiler/frontend/sequences/expansion.h"
#include "compiler/frontend/translator/statements.h"

namespace tessu::compiler {

// One of the two is set: a statement sees the instruction as it was read, a sequence its translated operands.
struct InputOpcodeEntry {
  constexpr InputOpcodeEntry(il::Opcode opcode, Statement* statement) : opcode(opcode), statement(statement) {}
  constexpr InputOpcodeEntry(il::Opcode opcode, Sequence* sequence) : opcode(opcode), sequence(sequence) {}

  il::Opcode opcode;
  Statement* statement = nullptr;
  Sequence* sequence = nullptr;
};

// Null for an opcode that leaves no trace.
const InputOpcodeEntry* find_input_opcode(il::Opcode opcode);

}  // namespace tessu::compiler
