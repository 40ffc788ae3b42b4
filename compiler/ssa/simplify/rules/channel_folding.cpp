/*
 * Folds an instruction lane by lane, with the evaluation chosen by how the opcode reads its
 * sources and the result modifiers applied afterwards. Known lanes are noted and collected; a
 * literal move is then tried for the whole instruction, and failing that for single lanes. The
 * saturate check reuses the same evaluation before modifiers, and falls back on value classes for
 * lanes that do not fold.
 */
#include "compiler/ssa/simplify/rules/channel_folding.h"

#include "compiler/core/ir/constants.h"
#include "compiler/core/opcodes/folding.h"
#include "compiler/core/rewrite/lane_folding.h"
#include "compiler/ssa/simplify/subject/classification.h"

namespace tessu::compiler {
namespace {

std::optional<uint32_t> fold_dot_product(const Subject& s) {
  ChannelValues values[MAX_FOLDED_SOURCES] = {};
  for (int k : s.instruction.source_indices()) {
    const std::optional<ChannelValues> constants = s.constants(k, s.state.source(k).lanes);
    if (!constants) return {};
    // Sources count from 1 and the array from 0. A source that the opcode lacks stays zero.
    values[k - 1] = *constants;
  }
  return fold_reduction(s.instruction.opcode(), values[0], values[1], values[2]);
}

// Its three arguments are lanes x, y and w of one source, or lane x of three.
std::optional<uint32_t> fold_lighting_lane(const Subject& s, int lane) {
  const bool one_source = s.instruction.source_count() == 1;
  const std::optional<uint32_t> x = s.constant(1, X);
  const std::optional<uint32_t> y = one_source ? s.constant(1, Y) : s.constant(2, X);
  const std::optional<uint32_t> w = one_source ? s.constant(1, W) : s.constant(3, X);
  // Lane y depends on x alone and lane z on all three. The other two lanes are fixed, so they fold
  // even when no argument is known, and zeros fill the gaps.
  if ((lane == Y && !x) || (lane == Z && !(x && y && w))) return {};
  return fold_lighting(lane, float_of(x.value_or(0)), float_of(y.value_or(0)), float_of(w.value_or(0)));
}

// Before the result modifiers.
std::optional<uint32_t> fold_channel(const Subject& s, int lane) {
  switch (s.instruction.info().read_class) {
    case ChannelReadClass::PER_CHANNEL:
    case ChannelReadClass::SCALAR: return fold_sources(s.instruction, [&](int k) { return s.constant(k, lane); });
    case ChannelReadClass::DOT2_ADD:
    case ChannelReadClass::DOT3:
    // One sum goes to every written lane, so the lane plays no part.
    case ChannelReadClass::DOT4: return fold_dot_product(s);
    case ChannelReadClass::LIGHTING: return fold_lighting_lane(s, lane);
    default: return {};
  }
}

bool replace_with_literal_move(Subject& s, const ChannelValues& values, Lanes lanes) {
  // The lookup comes before the split, so that a missing literal leaves the instruction whole.
  const std::optional<ConstantMove> move = s.find_constant(values, lanes);
  if (!move) return false;
  if (lanes != s.lanes()) s.split_off_channel(lanes.single());
  s.replace_with_value_move(move->value, move->output_scale);
  return true;
}

}  // namespace

bool fold_instruction_channels(Subject& s) {
  // A copy is already the form this rewrite yields; going on could only replace a move with a
  // move.
  if (s.instruction.is(OpcodeCategory::COPY)) return false;

  ChannelValues values{};
  Lanes known;
  for (int lane : s.lanes()) {
    const std::optional<uint32_t> bits = fold_result_modifiers(s.instruction, fold_channel(s, lane));
    if (!bits) continue;
    values[lane] = *bits;
    known.add(lane);
    s.note_constant(lane, *bits);
  }
  if (known.empty()) return false;
  if (known == s.lanes() && replace_with_literal_move(s, values, known)) return true;
  // any_of stops at the first lane that succeeds, so one call splits off at most one channel.
  return s.splits_channels() && can_split_channels(s.instruction) &&
         any_of(known, [&](int lane) { return replace_with_literal_move(s, values, Lanes::only(lane)); });
}

bool drop_needless_saturate(Subject& s) {
  if (!s.instruction.saturate || !s.may_rewrite()) return false;
  s.instruction.saturate = any_of(s.lanes(), [&](int lane) {
    const std::optional<uint32_t> bits = fold_channel(s, lane);
    // The output scale comes before the clamp: 0.75 needs no saturate, but doubled it is 1.5 and
    // does.
    const UnitClass unclamped =
        bits ? classify_unit(apply_output_scale(s.instruction, float_of(*bits))) : unit_class_before_saturate(s, lane);
    // A single lane whose class the clamp would change keeps the flag for all of them, since the
    // instruction has only one.
    return saturated(unclamped) != unclamped;
  });
  return !s.instruction.saturate;
}

}  // namespace tessu::compiler
