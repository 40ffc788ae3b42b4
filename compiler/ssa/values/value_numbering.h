// All that is known of values while the renaming walk runs. It lives in the scratch arena and dies with the walk.
//
// An instruction's sources are linked to their producers before it is numbered, so it may be rewritten with the
// ordinary operations on instructions, and a source may be pointed at any instruction that dominates it. A source that
// names only a register, such as a new literal, is linked by the next renumbering. Instructions that are inserted after
// the current one are numbered when the walk comes to them; those inserted before it need number_new_instruction.
//
// Numbers are global: a computation has the same number in both arms of an if. Only the instructions that hold them,
// and the facts learnt from branches, are limited to the open blocks: those that dominate the current one.
#pragma once

#include <optional>

#include "compiler/ssa/values/computations.h"
#include "compiler/ssa/values/definitions.h"

namespace tessu::compiler {

// What the outcome of a branch says of some channels of a value, in the arm and in all that the arm dominates.
struct BranchFact {
  const Block* arm = nullptr;
  Lanes channels;
  ChannelNumbers numbers{};  // of the constants that they equal, if that is known
  SignClass sign = SignClass::UNKNOWN;
};

class ValueNumbering {
 public:
  explicit ValueNumbering(ShaderUnit& unit);

  // Numbering one instruction: begin, rewrite and renumber at will, finish.

  ValueState& begin_value_state(IrInstruction& instruction);
  // Brings the key up to date with the instruction.
  void renumber_value_state(ValueState& state);
  // Works out the computed and the result numbers. The key must not change afterwards.
  void finish_value_state(ValueState& state);
  // All of it, for an instruction that has been inserted before the current one. It also defines its register.
  ValueState& number_new_instruction(IrInstruction& instruction);

  // Asking about values.

  bool is_numbered(const IrInstruction& instruction) const { return states_.get(instruction.id()) != nullptr; }
  // Of an instruction that dominates the current one. A declaration that is new is numbered on the spot.
  ValueState& state_of(IrInstruction& instruction);
  // What a channel of the instruction's result holds here, where a branch may have narrowed it down to a constant.
  ValueNumber channel_number(IrInstruction& producer, int channel);

  // Branches.

  void add_fact(const IrInstruction& value, const BranchFact& fact);
  // The innermost fact that holds here about the channel; null when there is none.
  const BranchFact* fact_about(const IrInstruction& value, int channel);
  // Set while a branch is numbered, when it always goes one way. The walk then removes the other arm.
  std::optional<bool> takes_then_arm;

  // Scopes.

  void open_block(const Block& block);
  void close_block(const Block& block) {
    open_.at(block.id()) = false;
    closed_.at(block.id()) = true;
  }
  // The block dominates the current one, in the same subroutine.
  bool is_open(const Block& block) const { return open_.get(block.id()) && block.region == region_; }
  // The walk has left the block, and enters each block once, so it will never be open again.
  bool is_closed(const Block& block) const { return closed_.get(block.id()); }

  ShaderUnit& unit;
  Definitions definitions;
  ValueNumberTables tables;

 private:
  SourceKey source_key(const IrInstruction& instruction, int k);
  ValueNumber result_number(const ValueState& state, int channel);
  ValueNumber zero_or_one(bool one) { return tables.constant_number(bits_of(one ? 1.0f : 0.0f)); }
  void refresh_literal(ValueState& state);
  void absorb_merge_source(ValueState& state);

  Computations computations_;
  PtrVector<ValueState> states_;  // by instruction id
  HashSet<BranchFact> facts_;     // hashed by the id of the value
  Vector<bool> open_;             // by block id
  Vector<bool> closed_;           // by block id
  const Block* region_ = nullptr;
};

}  // namespace tessu::compiler
