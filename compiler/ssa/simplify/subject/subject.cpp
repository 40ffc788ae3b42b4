/*
 * Answers questions about an instruction's sources by value number, finds operands that deliver
 * wanted constants, and carries out edits on the instruction. Questions about sources go through
 * number(), which translates a lane of the result into the lane that the source is read from; the
 * tests for constants and for equality build on it. number_delivered() answers the same for an
 * operand that is not in the instruction yet, which lets find_literal() check a candidate before
 * handing it out.
 */
#include "compiler/ssa/simplify/subject/subject.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/terms.h"

namespace tessu::compiler {

IrOperand Subject::operand(int k) const { return source_by_lane(instruction, k); }

ValueNumber Subject::number(int k, int lane) const {
  // Sources count from 1. Asking for one that the instruction lacks is allowed and yields no
  // number, which the tests for constants and equality then treat as unknown.
  return k <= instruction.sources().size() ? state.lane_number(k, source_lane(instruction, k, lane)) : NO_VALUE_NUMBER;
}

std::optional<ChannelValues> Subject::constants(int k, Lanes lanes) const {
  // Lanes that were not asked for stay zero in the answer, which says nothing about what they
  // hold.
  ChannelValues values{};
  for (int lane : lanes) {
    const std::optional<uint32_t> bits = constant(k, lane);
    if (!bits) return {};
    values[lane] = *bits;
  }
  return values;
}

std::optional<uint32_t> Subject::uniform_constant(int k, Lanes lanes) const {
  if (lanes.empty()) return {};
  const ValueNumber first = number(k, lanes.first());
  if (!is_constant_number(first) || !all_of(lanes, [&](int lane) { return number(k, lane) == first; })) return {};
  return bits_of_number(first);
}

bool Subject::is_zero(int k, Lanes lanes) const {
  return all_of(lanes, [&](int lane) { return is_signed_zero(constant(k, lane).value_or(UNKNOWN_CHANNEL_VALUE)); });
}

ValueNumber Subject::unmodified_number(int k, int lane) const {
  const ValueNumber delivered = number(k, lane);
  // Only constants have their modifiers folded into the number. A negated 2.0 is delivered under
  // the number of -2.0, so the operand is numbered again without its modifiers to get back to 2.0.
  if (!is_constant_number(delivered) || !instruction.source(k).has_modifier()) return delivered;
  IrOperand plain = operand(k);
  plain.negate = plain.absolute = false;
  return number_delivered(plain, lane);
}

bool Subject::hold_same(int j, int k, Lanes lanes) const {
  // Without the first test, two lanes of which nothing is known would pass for equal.
  return all_of(lanes, [&](int lane) {
    return number(j, lane) != NO_VALUE_NUMBER && unmodified_number(j, lane) == unmodified_number(k, lane);
  });
}

bool Subject::are_equal(int j, int k, Lanes lanes) const {
  return instruction.source(j).has_modifiers_of(instruction.source(k)) && hold_same(j, k, lanes);
}

// The modifiers must differ in the negation alone, so x and -x qualify, and so do |x| and -|x|.
bool Subject::are_opposite(int j, int k, Lanes lanes) const {
  return instruction.source(j).has_modifiers_of(-instruction.source(k)) && hold_same(j, k, lanes);
}

ValueNumber Subject::number_delivered(const IrOperand& operand, int lane) const {
  const int selector = operand.swizzle[lane];
  if (!operand.producer || selector == SELECT_NONE) return NO_VALUE_NUMBER;
  const ValueNumber held = is_channel(selector)
                               ? numbering.channel_number(*operand.producer, selector)
                               : numbering.tables.constant_number(bits_of(selector == SELECT_ONE ? 1.0f : 0.0f));
  if (!operand.has_modifier()) return held;
  // Modifiers can be worked into the bits of a constant. For any other value the plain number
  // would claim that -x equals x, so there is no number to give.
  const std::optional<uint32_t> bits = bits_of_number(held);
  return bits ? numbering.tables.constant_number(operand.apply_modifiers(*bits)) : NO_VALUE_NUMBER;
}

std::optional<uint32_t> Subject::bits_of_number(ValueNumber number) const {
  if (!is_constant_number(number)) return {};
  return numbering.tables.constant_bits(number);
}

IrOperand Subject::literal(LiteralKind kind, const ChannelValues& values, Lanes lanes) const {
  return literal_operand(unit, literal_keys(kind, values), lanes);
}

IrOperand Subject::literal(LiteralKey key) const { return literal_operand(unit, key); }

// The target takes 0.0 and -0.0 for one value, which a reader of integers would not. Nor will a negated zero serve for
// the least integer, for that negation counts as needless.
std::optional<IrOperand> Subject::find_literal(const ChannelValues& values, Lanes lanes) const {
  // The first pass looks for the values themselves, the second for their negations, to be read
  // through a negated operand. If -2.0 is wanted and the program has only 2.0, the second pass
  // finds it.
  for (const bool negated : {false, true}) {
    if (negated && all_of(lanes, [&](int lane) { return values[lane] == SIGN_BIT; })) break;
    ChannelValues wanted = values;
    for (int lane : lanes) wanted[lane] ^= negated ? SIGN_BIT : 0;
    const auto found = target().lookup_literal_operand(unit, wanted, Swizzle::identity_on(lanes));
    if (!found) continue;

    // The candidate is numbered as it would be read and compared bit by bit with the wanted
    // values. One that fails does not end the search, for the negated pass may still succeed.
    const IrOperand operand = IrOperand(*found->definition, found->swizzle).negated_if(negated);
    if (all_of(lanes, [&](int lane) { return bits_of_number(number_delivered(operand, lane)) == values[lane]; })) {
      return operand;
    }
  }
  return {};
}

std::optional<ConstantMove> Subject::find_constant(const ChannelValues& values, Lanes lanes) const {
  if (const std::optional<IrOperand> found = find_literal(values, lanes)) return ConstantMove{*found};

  // The lanes must not be empty. From here on only one value shared by all of them can be served.
  const uint32_t bits = values[lanes.first()];
  if (!all_of(lanes, [&](int lane) { return values[lane] == bits; })) return {};
  // Copied, for the next number may move the records.
  const ConstantRecord record = record_of(bits);
  if (!record.is_located()) return {};
  if (record.location_usable()) return move_from(record, bits, lanes);

  // The constant cannot be read from its own location, but it is described by way of another. If
  // -4.0 refers to 1.0 with NEGATED and a SCALED location_scale of 2, the move reads the negated
  // 1.0 with an output scale of 2.
  const ConstantRecord held = record_of(record.location_value);
  std::optional<ConstantMove> move = move_from(held, held.location_value, lanes);
  if (!move) return {};
  move->value = move->value.negated_if(record.location_flags & ConstantRecord::NEGATED);
  if (record.location_flags & ConstantRecord::SCALED) move->output_scale = record.location_scale;
  return move;
}

const ConstantRecord& Subject::record_of(uint32_t bits) const {
  return numbering.tables.constant_of_number(numbering.tables.constant_number(bits));
}

// A constant that is made up where it is read becomes a literal of the given bits.
std::optional<ConstantMove> Subject::move_from(const ConstantRecord& record, uint32_t bits, Lanes lanes) const {
  if (record.is_made_up()) return ConstantMove{literal(LiteralKind::FLOAT, {bits, bits, bits, bits}, lanes)};
  // The record can outlast the instruction that it points to, so the location counts only while
  // that one is live.
  if (!record.location || !record.location->is_live()) return {};
  return ConstantMove{
      IrOperand(*record.location, Swizzle::replicate(record.channel)).negated_if(record.location_negate)};
}

void Subject::replace_with_value_move(const IrOperand& value, int output_scale) {
  instruction.rebuild(Opcode::MOVE, {value});
  // The value is already the finished result; a saturate left standing would turn 3.0 into 1.0.
  instruction.saturate = false;
  instruction.output_scale = static_cast<int8_t>(output_scale);
}

void Subject::split_off_channel(int channel) {
  // The qualifier is needed because this method hides the free function of the same name. The
  // count is what may_rewrite() holds against the rewrite limit.
  compiler::split_off_channel(instruction, channel);
  ++unit.counters.rewrites;
}

IrInstruction& Subject::emit(IrInstruction& addition) {
  // The header of an if holds nothing but its branch.
  Block& block = *instruction.block();
  // The addition is numbered at once because it stands before the instruction being visited, where
  // the walk has already passed.
  numbering.number_new_instruction(block.is_if_header() ? block.predecessor()->append(addition)
                                                        : block.insert_before(instruction, addition));
  return addition;
}

bool can_hand_over_destination(const IrInstruction& instruction) {
  return is_ordinary_value(instruction) && !instruction.has(InstructionFlag::KEPT);
}

IrInstruction& hand_over_destination(IrInstruction& instruction, Lanes lanes) {
  // The clone has to be taken before dest changes, since the twin must keep the original
  // destination.
  IrInstruction& twin = insert_after(instruction, instruction.clone());
  instruction.replace_all_uses_with(twin);
  instruction.dest = {RegisterFile::R, instruction.id(), lanes};
  return twin;
}

bool can_split_channels(const IrInstruction& instruction) {
  // With a single lane there would be nothing left for the twin to write.
  return instruction.dest.mask.computed_lanes().count() > 1 && can_hand_over_destination(instruction);
}

void split_off_channel(IrInstruction& instruction, int channel) {
  // Splitting channel 1 off a result with lanes 0, 1 and 2 leaves the instruction writing lane 1
  // of a new temporary. The twin computes lanes 0 and 2 and takes lane 1 from its merge source.
  // That link is made after the readers have been moved, so it is not redirected with them.
  IrInstruction& others = hand_over_destination(instruction, Lanes::only(channel));
  others.dest.mask -= Lanes::only(channel);
  others.set_merge_source(instruction);
}

}  // namespace tessu::compiler
