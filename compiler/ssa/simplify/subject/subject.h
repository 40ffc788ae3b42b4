// The instruction that is being simplified, seen through the values that it reads.
//
// Every question speaks of the lanes of the result. A scalar operation, which takes each source from a fixed lane,
// looks like a vector operation whose sources are replicated, so that one rule serves both.
#pragma once

#include "compiler/ssa/values/value_numbering.h"

namespace tessu::compiler {

// A move that delivers a constant: its source, times 2^output_scale.
struct ConstantMove {
  IrOperand value;
  int output_scale = 0;
};

class Subject {
 public:
  Subject(ValueNumbering& numbering, ValueState& state)
      : numbering(numbering), state(state), instruction(state.instruction), unit(numbering.unit) {}

  Lanes lanes() const { return instruction.dest.mask.computed_lanes(); }
  const TargetDescription& target() const { return unit.target(); }
  bool enabled(Option option) const { return unit.option_enabled(option); }
  bool is_strict() const { return unit.compiler().target_strict_mode(); }
  bool may_rewrite() const { return unit.counters.rewrites < unit.compiler().limits.rewrite_limit; }
  // The output scale can grow by that many doublings.
  bool accepts_scale(int doublings) const { return target().literal_in_range(instruction.output_scale + doublings); }

  // What the sources deliver. A constant includes the source's modifiers.

  IrOperand operand(int k) const;
  ValueNumber number(int k, int lane) const;
  std::optional<uint32_t> constant(int k, int lane) const { return bits_of_number(number(k, lane)); }
  // When all the lanes are constants, and when they are one constant.
  std::optional<ChannelValues> constants(int k, Lanes lanes) const;
  std::optional<uint32_t> uniform_constant(int k, Lanes lanes) const;
  bool is(int k, Lanes lanes, float value) const { return uniform_constant(k, lanes) == bits_of(value); }
  // Of either sign.
  bool is_zero(int k, Lanes lanes) const;

  // What the sources hold before their modifiers.

  ValueNumber unmodified_number(int k, int lane) const;
  bool hold_same(int j, int k, Lanes lanes) const;
  // They hold the same, and deliver x and x, or x and -x.
  bool are_equal(int j, int k, Lanes lanes) const;
  bool are_opposite(int j, int k, Lanes lanes) const;

  // What any linked operand would deliver; no number where a modifier changes anything but a constant.
  ValueNumber number_delivered(const IrOperand& operand, int lane) const;
  std::optional<uint32_t> bits_of_number(ValueNumber number) const;

  // Operands for constants.

  IrOperand literal(LiteralKind kind, const ChannelValues& values, Lanes lanes) const;
  IrOperand literal(LiteralKey key) const;
  // Literal registers are scarce, so this one reads the values, or their negations, from one that the program has.
  std::optional<IrOperand> find_literal(const ChannelValues& values, Lanes lanes) const;
  // Failing that, a single value from wherever it was first seen, read as the target describes that place.
  std::optional<ConstantMove> find_constant(const ChannelValues& values, Lanes lanes) const;

  // Changes. The key must be renumbered after every one, before the next question.

  void renumber() { numbering.renumber_value_state(state); }
  // The lane is known to hold that value, although the instruction goes on computing it.
  void note_value(int lane, ValueNumber number) { state.computed[lane] = number; }
  void note_constant(int lane, uint32_t bits) { note_value(lane, numbering.tables.constant_number(bits)); }
  bool is_known(int lane) const { return state.computed[lane] != NO_VALUE_NUMBER; }
  // A move without saturate, and with an output scale only where the value needs one.
  void replace_with_value_move(const IrOperand& value, int output_scale = 0);

  bool splits_channels() const { return enabled(Option::SCALAR_CHANNELS) || enabled(Option::CHANNEL_SPLITTING); }
  // The instruction goes on with that channel alone, and leaves the others to a twin behind it.
  void split_off_channel(int channel);

  // Puts a new instruction in front of this one and numbers it.
  IrInstruction& emit(IrInstruction& addition);

  ValueNumbering& numbering;
  ValueState& state;
  IrInstruction& instruction;
  ShaderUnit& unit;

 private:
  const ConstantRecord& record_of(uint32_t bits) const;
  std::optional<ConstantMove> move_from(const ConstantRecord& record, uint32_t bits, Lanes lanes) const;
};

// It has no effect but its value, which is in a register of its own.
bool can_hand_over_destination(const IrInstruction& instruction);
// A twin behind the instruction takes over its destination and its readers, and is numbered when the walk comes to it.
// The instruction itself is left writing those lanes of a new temporary.
IrInstruction& hand_over_destination(IrInstruction& instruction, Lanes lanes);

bool can_split_channels(const IrInstruction& instruction);
void split_off_channel(IrInstruction& instruction, int channel);

}  // namespace tessu::compiler
