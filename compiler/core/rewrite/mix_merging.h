// Mixes that join the lanes of one value with literals, and the working of such a mix into the operation that produces
// the value, by mixing that operation's sources instead:
//
//   mix(a + b, k)  ->  mix(a, k) + mix(b, 0)
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// The floats that a mix has in some of its lanes.
struct LiteralLanes {
  void set(int lane, uint32_t bits) {
    lanes.add(lane);
    values[lane] = bits;
  }
  Lanes holding(uint32_t bits) const;
  // A mix has three sources for literals.
  bool has_room_for(uint32_t bits) const;

  Lanes lanes;
  ChannelValues values{};
};

// A mix, in no block yet, of the literals and of the other lanes that the value's swizzle uses. A value that is itself
// such a mix is looked through.
IrInstruction& create_mix_with_literals(IrOperand value, LiteralLanes literals);

// What source k of an add, a multiply, a multiply-add, a maximum, a minimum or a move must hold for it to yield `bits`.
uint32_t neutral_operand_value(const IrInstruction& operation, int k, uint32_t bits);

// A group that produces the mix's first source is lowered to find out.
bool can_merge_producer(IrInstruction& mix);

// Answers the producer, which now computes all that the mix does. The mix stays, for its readers to be redirected.
IrInstruction& rebuild_producer_with_copies(IrInstruction& mix);

}  // namespace tessu::compiler
