// Sources as the values that they deliver, lane by lane, for the passes that reason about them as algebra.
// A scalar operation, which takes each source from a fixed lane, looks here like a vector operation of broadcasts.
#pragma once

#include <optional>

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// Of two sources, the one that is not k.
constexpr int other_source(int k) { return 3 - k; }

// Lane c of this is what source k gives to lane c of the result.
IrOperand source_by_lane(const IrInstruction& instruction, int k);
// The same with just the lanes that count.
IrOperand term_of(const IrInstruction& instruction, int k);
// What a branch tests of its source k, as a broadcast.
IrOperand tested_value(const IrInstruction& branch, int k);
// One lane of a term, from the source that supplies it where a mix produces the term.
IrOperand supplier_of_lane(const IrOperand& term, int lane);

inline bool is_broadcast(const IrOperand& term) { return term.swizzle.is_replicated(); }
// A broadcast, for any lane to read.
inline IrOperand spread(const IrOperand& broadcast) {
  return broadcast.with_swizzle(broadcast.swizzle.filled_with_first());
}

// No lane selects 0 or 1, which a change to the producer would not reach.
inline bool reads_only_channels(const IrOperand& term) {
  return term.swizzle.used_lanes() == term.swizzle.channel_lanes();
}
// And the producer itself computes them all, leaving none to its merge source.
bool is_computed_by_producer(const IrOperand& term);

// The one constant that a term delivers, after its modifiers.
std::optional<LiteralKey> constant_of(const IrOperand& term);
// Likewise, for a float other than a NaN.
std::optional<float> number_in(const IrOperand& term);
// The term reads this number, before its modifiers.
bool selects_number(const IrOperand& term, float number);

// It yields a value and no more: nothing but its readers cares where it stands, or in which register.
bool is_ordinary_value(const IrInstruction& instruction);
// Its sources or its result are integers, which float arithmetic would not leave as they are.
bool handles_integers(const IrInstruction& instruction);

}  // namespace tessu::compiler
