// Finds the instruction that already holds what another one has just computed.
//
// Only a holder in an open block will do, for it must dominate the readers that it takes over.
#pragma once

#include "compiler/ssa/values/value_numbering.h"

namespace tessu::compiler {

class ValueReuse {
 public:
  explicit ValueReuse(ValueNumbering& numbering)
      : numbering_(numbering),
        holders_(numbering.unit.scratch()),
        holders_of_value_(numbering.unit.scratch()),
        holders_of_constant_(numbering.unit.scratch()) {}

  // An earlier instruction with the same values in all four channels, which can take this one's place outright.
  IrInstruction* find_equivalent(const ValueState& state);
  // Turns the instruction into a move from one that holds the values of its written lanes, in the same channels or in
  // others. Answers whether there was one.
  bool rewrite_as_move(const ValueState& state);

  // Offers the instruction's result to those that it dominates.
  void add_holder(ValueState& state);

 private:
  template <typename Matches>
  const ValueState* find_holder(const ValueState& state, Matches matches);
  std::optional<IrOperand> find_swizzled_match(const ValueState& state);
  std::optional<IrOperand> find_matching_lanes(const ValueState& state);

  // How many of the holders stand under the number.
  int& holder_count(ValueNumber number);

  ValueNumbering& numbering_;
  HashSet<ValueState> holders_;      // each under every number of its result
  Vector<int> holders_of_value_;     // by number
  Vector<int> holders_of_constant_;  // by number, from -1 down
};

}  // namespace tessu::compiler
