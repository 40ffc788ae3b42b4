/*
 * Edits swizzles, and for a kill also the mask, on the strength of value numbers: two channels
 * with the same number hold the same value, so a lane may read either. Apart from the kill, a new
 * source swizzle is built first, then checked, and stored only if it passes. A swizzle that comes
 * out as it was is reported as no change.
 */
#include "compiler/ssa/simplify/operands/swizzles.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/instruction_rewrites.h"

namespace tessu::compiler {
namespace {

bool takes_any_swizzle(const Subject& s) {
  const IrInstruction& instruction = s.instruction;
  if (is_memory_or_fetch(instruction) && !s.target().has(TargetFlag::SWIZZLES_FETCH_SOURCES)) return false;
  return writes_temp_register(instruction) || is_export_instruction(instruction) ||
         instruction.is(Opcode::BRANCH_COMPARE, Opcode::KILL_NEGATIVE);
}

// The first channel that the producer itself writes with the value that the lane reads; else the lane's own.
int find_equal_value_channel(const Subject& s, int k, int lane) {
  const IrOperand& source = s.instruction.source(k);
  const ValueNumber held = s.numbering.channel_number(*source.producer, source.swizzle[lane]);
  for (int channel : source.producer->written_lanes()) {
    if (s.numbering.channel_number(*source.producer, channel) == held) return channel;
  }
  return source.swizzle[lane];
}

Swizzle canonical_swizzle(const Subject& s, int k) {
  const SourceKey& key = s.state.source(k);
  const bool scalar = s.instruction.info().runs_on_scalar_unit();
  const int first = key.lanes.first();

  Swizzle swizzle = s.instruction.source(k).swizzle;
  if (all_of(key.lanes, [&](int lane) { return key.numbers[lane] == key.numbers[first]; })) {
    swizzle = Swizzle::replicate(find_equal_value_channel(s, k, first));
  }
  for (int lane : key.lanes) {
    // Earlier lanes are already settled, so equal lanes end on the same channel: numbers 7, 5, 7,
    // 7 under xyzw give xyxx.
    for (int earlier : key.lanes) {
      if (earlier < lane && key.numbers[earlier] == key.numbers[lane]) swizzle.set(lane, swizzle[earlier]);
    }
  }
  return scalar ? swizzle : swizzle.restricted_to(key.lanes);
}

bool canonicalise_source_swizzle(Subject& s, int k) {
  const IrOperand& source = s.instruction.source(k);
  const Lanes read = s.state.source(k).lanes;
  if (!source.producer || !regfile_is_swizzlable(source.producer->dest.file)) return false;
  // canonical_swizzle looks up the channel that a lane names, so every lane that is read must name
  // a real one.
  if (read.empty() || !source.swizzle.channel_lanes().covers(read)) return false;

  const Swizzle swizzle = canonical_swizzle(s, k);
  if (swizzle == source.swizzle || !s.target().accepts_operand_swizzle(s.instruction, k, swizzle)) return false;
  s.instruction.set_swizzle(k, swizzle);
  return true;
}

}  // namespace

bool drop_decided_kill_lanes(Subject& s) {
  IrInstruction& kill = s.instruction;
  if (!kill.is(Opcode::KILL_NEGATIVE) || !s.target().has(TargetFlag::KILL_READS_PER_CHANNEL)) return false;

  Lanes harmless, fatal;
  for (int lane : s.lanes()) {
    const std::optional<uint32_t> bits = s.constant(1, lane);
    // -0.0 counts as not negative here, while a NaN falls in neither set and stays tested.
    if (bits && float_of(*bits) >= 0.0f) harmless.add(lane);
    if (bits && float_of(*bits) < 0.0f) fatal.add(lane);
  }
  // One negative constant has to stay, or the kill would no longer happen: for (1, -2, -3,
  // unknown) the mask xyzw shrinks to yw.
  if (!fatal.empty()) fatal.remove(fatal.first());

  const Lanes dropped = harmless | fatal;
  kill.dest.mask -= dropped;
  kill.set_swizzle(1, kill.source(1).swizzle.restricted_to(~dropped));
  return !dropped.empty();
}

bool canonicalise_source_swizzles(Subject& s) {
  if (!takes_any_swizzle(s)) return false;
  bool changed = false;
  for (int k : s.instruction.source_indices()) changed |= canonicalise_source_swizzle(s, k);
  return changed;
}

bool straighten_move_swizzle(Subject& s) {
  IrInstruction& move = s.instruction;
  if (!move.is(OpcodeCategory::COPY) || !s.may_rewrite() || move.source(1).swizzle.is_identity()) return false;

  // A copy on the scalar unit reads a lane that it need not write.
  const IrOperand straight = move.source(1).with_swizzle(Swizzle::identity_on(s.lanes()));
  if (!straight.swizzle.used_lanes().covers(source_channels_read(move, 1))) return false;
  // r.xy = v.yx may read v.xy only if v.x and v.y have one number. Unmodified numbers are compared
  // because the modifiers stay on the operand.
  const bool reads_same = straight.producer && all_of(s.lanes(), [&](int lane) {
                            return s.numbering.channel_number(*straight.producer, lane) == s.unmodified_number(1, lane);
                          });
  if (reads_same) move.set_source(1, straight);
  return reads_same;
}

bool fold_zero_channel_variant(Subject& s) {
  // The w lane of the first source must be known to be zero, since the other form no longer reads
  // a level.
  if (!has_level_zero_form(s.instruction) || !s.is_zero(1, Lanes("w"))) return false;
  take_level_zero_form(s.instruction);
  return true;
}

}  // namespace tessu::compiler
