/*
 * Turns a copy into the computation it reads, after moving the copy's modifiers into that
 * computation where the arithmetic allows. The steps run in order: result scale and clamp, source
 * abs and negation, widening of a reduction, then the fold itself. The modifier steps walk the
 * chain of merge producers twice, first to test and then to change, so that a refusal leaves the
 * chain as it was. What cannot move stays on the copy.
 */
#include "compiler/opt/combine/copies/move_folding.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

// Modifiers

// A scale comes before the clamp, and a clamp after the source's modifiers, so neither may pass the other.
void push_result_modifiers(IrInstruction& copy) {
  if (!copy.has_result_modifier() || !reads_only_channels(copy.source(1))) return;
  const TargetDescription& target = copy.unit().target();
  const int scale = copy.output_scale;
  for (const IrInstruction* link = copy.producer(1); link; link = link->merge_producer()) {
    if (!is_private_computation(*link) || (copy.saturate && !target.accepts_scale_on_opcode(*link))) return;
    // Doubling after a clamp is not clamping after doubling: 0.8 gives 1.6 the one way and 1 the
    // other. Scales themselves add up, so 1 on the copy and 2 on a link become 3 on the link.
    if (scale != 0 && (link->saturate || !target.literal_in_range(link->output_scale + scale))) return;
  }

  // sat(-t) is not -sat(t), so with a modifier on the source the scale moves on alone and the
  // clamp stays.
  const bool clamps = copy.saturate && !copy.source(1).has_modifier();
  for (IrInstruction* link = copy.producer(1); link; link = link->merge_producer()) {
    link->output_scale = static_cast<int8_t>(link->output_scale + scale);
    link->saturate |= clamps;
  }
  copy.output_scale = 0;
  copy.saturate &= !clamps;
}

bool is_float_zero(std::optional<LiteralKey> constant) {
  return constant && constant->kind == LiteralKind::FLOAT && is_signed_zero(constant->bits);
}

bool supplies_zero(const IrOperand& term, int lane) { return is_float_zero(constant_of(supplier_of_lane(term, lane))); }

// In every lane it adds zero to something.
bool is_lanewise_move_add(const IrInstruction& add) {
  // |x + 0| equals |x| + |0|, which does not hold for two arbitrary terms; this is what lets the
  // modifiers go onto the sources. The zero may be in source 1 for one lane and in source 2 for
  // another.
  return add.is(Opcode::ADD) && all_of(add.written_lanes(), [&](int lane) {
           return supplies_zero(add.source(1), lane) || supplies_zero(add.source(2), lane);
         });
}

bool is_reciprocal(const IrInstruction& i) {
  return i.is(Opcode::RECIPROCAL, Opcode::RECIPROCAL_V0, Opcode::RECIPROCAL_V1);
}

bool is_float_select(const IrInstruction& i) {
  return i.is(Opcode::SELECT_EQUAL, Opcode::SELECT_GREATER_EQUAL, Opcode::SELECT_GREATER);
}

bool accepts_negation(const IrInstruction& i) {
  return i.is(Opcode::MUL, Opcode::MOVE) || is_reciprocal(i) || is_float_select(i) || is_lanewise_move_add(i);
}

// A literal is spared the modifiers that make no difference to it.
void modify_source(IrInstruction& instruction, int k, bool absolute, bool negate) {
  const IrOperand old = instruction.source(k);
  IrOperand modified = (absolute ? old.abs() : old).negated_if(negate);
  // A zero gains no minus, since at most the sign of a zero result depends on it. Under a
  // reciprocal that sign decides between plus and minus infinity, so there it is kept.
  if (!is_reciprocal(instruction) && is_float_zero(constant_of(old))) modified.negate &= old.negate;
  if (instruction.source_count() == 1 && !negate && source_is_nonnegative_float(old)) modified.absolute = old.absolute;
  instruction.set_source(k, modified);
}

void modify_result(IrInstruction& instruction, bool absolute, bool negate) {
  for (int k : instruction.source_indices()) {
    // The condition of a select only chooses, so it takes no modifier. -(a * b) is (-a) * b: a
    // minus on both factors would cancel out, while abs belongs on both.
    const bool is_condition = k == 1 && is_float_select(instruction);
    const bool is_second_factor = k == 2 && instruction.is(Opcode::MUL);
    if (!is_condition) modify_source(instruction, k, absolute, negate && !is_second_factor);
  }
}

bool push_source_modifiers(IrInstruction& copy) {
  const IrOperand value = moved_value(copy);
  if (!value.has_modifier()) return true;
  if (!reads_only_channels(value)) return false;

  Lanes missing = value.swizzle.components();
  for (const IrInstruction* link = value.producer; !missing.empty(); link = link->merge_producer()) {
    // A clamped link refuses because sat(-x) is not -sat(x). So does running out of links with
    // lanes still missing, as nothing there could take the modifier.
    if (!link || !is_private_computation(*link) || link->saturate || !accepts_negation(*link)) return false;
    missing -= link->written_lanes();
  }

  missing = value.swizzle.components();
  for (IrInstruction* link = value.producer; !missing.empty(); link = link->merge_producer()) {
    if (link->written_lanes().overlaps(missing)) modify_result(*link, value.absolute, value.negate);
    missing -= link->written_lanes();
  }
  copy.set_absolute(1, false);
  copy.set_negate(1, false);
  return true;
}

// A reduction can put its one value straight into the lanes to which the copy would spread it.
void spread_reduction(IrInstruction& copy) {
  const Swizzle swizzle = moved_value(copy).swizzle;
  const int channel = swizzle.replicated_selector();
  if (!copy.is(Opcode::MOVE) || !is_channel(channel) || swizzle[W] != SELECT_NONE || swizzle.is_identity()) return;

  IrInstruction& reduction = *copy.producer(1);
  const OpcodeInfo& info = reduction.info();
  if (!info.has(Capability::REDUCTION) || !info.is_channelwise() || info.has(Capability::DISTINCT_LANES)) return;
  if (!is_private_computation(reduction) || !reduction.writes_lane(channel)) return;
  // For r.xyz = t.xxx the reduction's mask goes from x to xyz and the copy then reads t.xyz, lane
  // for lane. The added lanes disturb no other reader, because the computation is private to the
  // copy.
  reduction.dest.mask = swizzle.used_lanes();
  copy.set_swizzle(1, Swizzle::identity_on(swizzle.used_lanes()));
}

// The computation

bool can_take_computation(const IrInstruction& copy, const IrInstruction& computation) {
  return is_private_computation(computation) && !computation.has(InstructionFlag::STAYS_IN_REGISTER) &&
         !computation.is_partial_write() && !computation.info().has(Capability::DISTINCT_LANES) &&
         can_read_sources_of(copy, computation);
}

// The copy keeps its mask and its merge source.
void take_computation(IrInstruction& copy, IrInstruction& computation) {
  for (int k : computation.source_indices()) {
    if (index_move_to_index_file(*computation.producer(k)))
      computation.set_source(k, operand_for(copy, computation.source(k)));
  }
  copy.rebuild_as(computation);
  inherit_pin(copy, computation);
  // The copy's own mask may be narrower than the one the computation had, so some source channels
  // may no longer be needed.
  if (copy.info().read_class == ChannelReadClass::PER_CHANNEL) clear_unread_source_channels(copy);
  if (!copy.is_root()) copy.number_by_id();
}

// A move of a value over that same value: it takes the place of the value's last write, too.
void absorb_merge_source(IrInstruction& move) {
  IrInstruction& value = *move.merge_producer();
  move.dest.mask |= value.written_lanes();
  move.set_swizzle(1, Swizzle::identity_on(move.written_lanes()));
  merge_over_what_lies_below(move, value);
}

// r = v with some lanes from s: either of the two can be computed in r's place, over the other.
bool fold_partial_move(IrInstruction& move) {
  IrInstruction &moved = *move.producer(1), &below = *move.merge_producer();
  const Lanes lanes = move.written_lanes();

  if (can_take_computation(move, moved) && moved.written_lanes().covers(lanes)) {
    take_computation(move, moved);
    if (is_plain_move(move) && move.producer(1) == &below) absorb_merge_source(move);
    return true;
  }

  const Lanes kept = below.written_lanes() - lanes;
  if (!writes_temp_register(moved) || !moved.has_single_use() || move.is_root()) return false;
  if (!can_take_computation(move, below) || kept.empty()) return false;
  // With the move on x and the value below on xyz, r now computes yz and merges over s, which
  // supplies x. Mask and merge source are set before take_computation, which keeps them and trims
  // the sources to suit.
  move.dest.mask = kept;
  move.set_merge_source({moved, Swizzle::identity_on(lanes)});
  take_computation(move, below);
  below.erase();
  return true;
}

bool fold_single_lane(IrInstruction& copy) {
  IrInstruction& computation = *copy.producer(1);
  const int from = computation.written_lanes().single(), to = copy.written_lanes().single();
  if (!source_is_unmodified(copy, 1) || writes_constant_channel(copy) || from < 0 || to < 0) return false;
  if (moved_value(copy).swizzle[to] != from || !can_take_computation(copy, computation)) return false;

  const OpcodeInfo& info = computation.info();
  // For t.x = a.z * b.w read as r.y, from is 0 and to is 1: lane y of the sources must read what
  // lane x read, z and w. A result that is the same in whichever lane it lands needs no such
  // shift, and other opcodes that do not read per channel cannot be shifted this way.
  if (from != to && !info.has(Capability::SINGLE_VALUED) && !info.runs_on_scalar_unit()) {
    if (info.read_class != ChannelReadClass::PER_CHANNEL) return false;
    for (int k : computation.source_indices()) {
      computation.set_source(k, computation.source(k).swizzled(SWIZZLE_NONE.with(to, from)));
    }
  }
  take_computation(copy, computation);
  return true;
}

bool fold_copy(IrInstruction& copy) {
  if (!regfile_is_varying(copy.dest.file) || copy.has(InstructionFlag::KEEP_MOVE) || copy.has_extra_sources())
    return false;
  return (is_plain_move(copy) && copy.merge_producer() && fold_partial_move(copy)) || fold_single_lane(copy);
}

}  // namespace

bool fold_move_into_producer(IrInstruction& instruction) {
  IrInstruction* const copy = copy_behind(instruction);
  if (!copy) return false;
  push_result_modifiers(*copy);
  if (push_source_modifiers(*copy)) spread_reduction(*copy);
  return fold_copy(*copy);
}

}  // namespace tessu::compiler
