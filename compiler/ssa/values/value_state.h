// What value numbering knows of one instruction: the values that it reads, computes and leaves in its destination.
#pragma once

#include "compiler/ssa/values/value_tables.h"

namespace tessu::compiler {

// What one source feeds the operation. A constant's number already includes the modifiers; other numbers do not.
struct SourceKey {
  ChannelNumbers numbers{};  // by lane
  Lanes lanes;               // those that the operation reads; the others have no number
  bool negate = false;
  bool absolute = false;

  // The lane delivers the very value that its number stands for.
  bool is_plain(int lane) const { return is_constant_number(numbers[lane]) || (!negate && !absolute); }
  bool delivers_same(int lane, const SourceKey& other, int other_lane) const {
    return numbers[lane] == other.numbers[other_lane] &&
           (numbers[lane] <= NO_VALUE_NUMBER || (negate == other.negate && absolute == other.absolute));
  }
};

// A computation in terms of values: equal keys give equal results, whatever the write masks and merge sources.
struct ExpressionKey {
  Opcode opcode = Opcode::NONE;
  bool saturate = false;
  int8_t output_scale = 0;
  Span<SourceKey> sources;  // all but the merge source

  bool same_operation(const ExpressionKey& other) const {
    return opcode == other.opcode && saturate == other.saturate && output_scale == other.output_scale &&
           sources.size() == other.sources.size();
  }
};

struct ValueState {
  explicit ValueState(IrInstruction& instruction) : instruction(instruction) {}

  // Sources count from 1, as in the instruction.
  const SourceKey& source(int k) const { return key.sources[k - 1]; }
  ValueNumber lane_number(int k, int lane) const { return source(k).numbers[lane]; }

  IrInstruction& instruction;
  ExpressionKey key;
  // What the operation yields in each lane, result modifiers included. A rule that decides a lane without rewriting
  // the instruction enters it here; numbering fills in the rest.
  ChannelNumbers computed{};
  // What each channel of the destination holds afterwards.
  ChannelNumbers result{};
};

}  // namespace tessu::compiler
