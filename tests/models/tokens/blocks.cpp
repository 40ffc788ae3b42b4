/*
 * Pairs the instructions that open blocks with those that close them, using a stack of open
 * positions. Each closer must fit the innermost open block, and the result is empty if one does
 * not or if a block stays open.
 */
#include "tests/models/tokens/blocks.h"

namespace tessu::test {
namespace {

using il::Opcode;

bool is_if(Opcode opcode) { return opcode == Opcode::IF_COMPARE || opcode == Opcode::IF_BOOLEAN; }

bool closes(Opcode closer, Opcode opener) {
  switch (closer) {
    case Opcode::ELSE: return is_if(opener);
    case Opcode::END_IF: return is_if(opener) || opener == Opcode::ELSE;
    case Opcode::END_LOOP: return opener == Opcode::LOOP;
    // Callers pass only closers, so this is END_SUBROUTINE.
    default: return opener == Opcode::SUBROUTINE;
  }
}

}  // namespace

bool opens_block(Opcode opcode) {
  return is_if(opcode) || opcode == Opcode::ELSE || opcode == Opcode::LOOP || opcode == Opcode::SUBROUTINE;
}

bool closes_block(Opcode opcode) {
  return opcode == Opcode::ELSE || opcode == Opcode::END_IF || opcode == Opcode::END_LOOP ||
         opcode == Opcode::END_SUBROUTINE;
}

std::optional<std::vector<size_t>> match_blocks(const std::vector<Instruction>& instructions) {
  std::vector<size_t> closers;
  std::vector<size_t> open;
  for (size_t position = 0; position < instructions.size(); ++position) {
    const Opcode opcode = instructions[position].opcode;
    closers.push_back(position);
    // With nothing open, this ends the main program and closes no block.
    const bool ends_main = opcode == Opcode::END_SUBROUTINE && open.empty();
    if (closes_block(opcode) && !ends_main) {
      if (open.empty() || !closes(opcode, instructions[open.back()].opcode)) return std::nullopt;
      closers[open.back()] = position;
      open.pop_back();
    }
    // Opening comes after closing, so an ELSE first ends its IF: if, mov, else, endif gives 2, 1,
    // 3, 3.
    if (opens_block(opcode)) open.push_back(position);
  }
  if (!open.empty()) return std::nullopt;
  return closers;
}

}  // namespace tessu::test
