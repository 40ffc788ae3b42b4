/*
 * Lets the reader of a copy read what the copy moved, so that the copy can go once no reader is
 * left. propagate_move_source picks the route by where the copy is read: as a merge source, by a
 * phi, as an ordinary source, or through a mix in between. Each route finishes its tests, the
 * propagation budget last, before it rewrites a reader, so that a refusal by an earlier test
 * spends no budget.
 */
#include "compiler/opt/combine/copies/move_propagation.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/combine/copies/move_folding.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

constexpr int INDEX_SOURCE = 2;

bool passes_value_on(const IrInstruction& copy) {
  // A result modifier would be lost when the reader skips the copy, and a lane that the copy sets
  // to a constant is not in the moved value.
  return copy.is(OpcodeCategory::COPY) && !copy.has_result_modifier() && !writes_constant_channel(copy);
}

bool changes_nothing(const IrInstruction& copy) {
  return passes_value_on(copy) && !copy.source(1).has_modifier() && moved_value(copy).swizzle.is_identity() &&
         !copy.has_extra_sources();
}

// The copy writes lanes of x over a value that has those lanes of x already.
bool bypass_repeated_move(IrInstruction& user, int k, IrInstruction& copy) {
  IrInstruction* const below = copy.merge_producer();
  if (!below || !changes_nothing(copy) || below->merge_producer() != copy.producer(1)) return false;
  if (below->written_lanes().overlaps(copy.written_lanes()) || !writes_temp_register(*below)) return false;
  if (!take_propagation_budget(user.unit())) return false;

  // With below.x = f over v and copy.y = v.y over below, below already holds v.y. It must be noted
  // as carrying y, because the user now reads that lane from it.
  carry_lanes(*below, carried_lanes(*below) | copy.written_lanes());
  user.set_producer(k, below);
  copy.erase_if_unused();
  return true;
}

bool propagate_into_merge_source(IrInstruction& user, IrInstruction& copy) {
  IrInstruction& value = *copy.producer(1);
  if (copy.is_partial_write() || !changes_nothing(copy) || !writes_temp_register(value) || is_group(value))
    return false;
  if (!take_propagation_budget(user.unit())) return false;

  const bool copies_the_same = user.is(Opcode::MOVE) && user.producer(1) == &value && source_is_unmodified(user, 1);
  if (copy.has_single_use() && copies_the_same && writes_temp_register(user) && !writes_constant_channel(user)) {
    // With user.x = v.z over copy = v, the swizzle becomes zyzw and the mask full: one move of v
    // that merges over nothing.
    user.set_swizzle(1, moved_value(user).swizzle.filled_from(moved_value(copy).swizzle));
    user.dest.mask |= copy.written_lanes();
    user.remove_merge_source();
  } else {
    user.set_producer(user.total_sources(), &value);
  }
  copy.erase_if_unused();
  return true;
}

// The swizzle through which the wanted channels of the copy show what it moves, if they all come from there.
std::optional<Swizzle> view_of_moved_value(const IrInstruction& copy, Lanes wanted) {
  const IrOperand value = moved_value(copy);
  const IrInstruction* below = copy.merge_producer();
  if (!below) return value.swizzle;
  // The lanes that the copy leaves alone are the value's own here: copy.x = v.y over v reads as
  // v.yyzw.
  if (below == value.producer && !value.has_modifier()) return value.swizzle.filled_from(SWIZZLE_IDENTITY);

  const bool copies_the_same = passes_value_on(*below) && below->producer(1) == value.producer &&
                               below->source(1).has_modifiers_of(value) && below->block() == copy.block() &&
                               !below->has_extra_sources() && !copy.has_extra_sources();
  // Two partial copies of one value add up: x from v.y, over y from v.x, reads as v.yx. A wanted
  // lane that neither writes comes from something else, so there is no such view.
  if (!copies_the_same || !(copy.written_lanes() | below->written_lanes()).covers(wanted)) return std::nullopt;
  return value.swizzle.filled_from(moved_value(*below).swizzle);
}

// A fetch takes its operands from registers, except for the index of an array.
bool can_read_value(const IrInstruction& user, int k, const IrInstruction& value) {
  if (!is_memory_or_fetch(user) || (k == INDEX_SOURCE && (is_indexed_read(user) || is_indexed_write(user))))
    return true;
  return !is_group(value) && !regfile_is_constant(value.dest.file);
}

// A phi has neither swizzles nor modifiers.
bool propagate_into_phi(IrInstruction& phi, int k, IrInstruction& copy) {
  const std::optional<Swizzle> view = view_of_moved_value(copy, phi.written_lanes());
  if (!view || !view->restricted_to(phi.written_lanes()).is_identity() || copy.source(1).has_modifier()) return false;
  if (!writes_temp_register(*copy.producer(1)) || copy.has_extra_sources()) return false;
  if (!take_propagation_budget(phi.unit())) return false;
  phi.set_producer(k, copy.producer(1));
  copy.erase_if_unused();
  return true;
}

bool propagate_into_source(IrInstruction& user, int k, IrInstruction& copy) {
  const IrOperand reader = user.source(k);
  const std::optional<Swizzle> view = view_of_moved_value(copy, reader.swizzle.components());
  if (!view) return false;
  IrOperand value = copy.source(1).with_swizzle(*view).read_through(reader);
  // These are lanes that the reader asks for but the copy never wrote. Their value is undefined,
  // so any channel will do and the first used one fills them; if no lane is defined, the
  // propagation is refused.
  const Lanes undefined = reader.swizzle.used_lanes() - value.swizzle.used_lanes();
  if (value.swizzle.used_lanes().empty()) return false;
  value.swizzle = value.swizzle.filled_with_first().restricted_to(reader.swizzle.used_lanes());

  const bool takes_extra_sources =
      user.info().source_count != OpcodeInfo::OWN && !is_group(user) && !user.is(OpcodeCategory::PASS_THROUGH);
  const TargetDescription& target = user.unit().target();
  if ((copy.has_extra_sources() && !takes_extra_sources) || !can_read_at(user, *value.producer, copy) ||
      !target.accepts_operand_swizzle(user, k, value.swizzle) ||
      !target.check_operand_legality(user, k, *value.producer, value.absolute, value.negate) ||
      !take_propagation_budget(user.unit())) {
    return false;
  }

  // An output need not be given what nothing has computed.
  if (user.has(InstructionFlag::FIXED_WRITE) && user.info().is_channelwise() &&
      !undefined.covers(user.written_lanes())) {
    // When xyzw is written from a copy of xyz, w leaves the mask. If all the written lanes are
    // undefined the mask stays as it is, so this step cannot empty it.
    user.dest.mask -= undefined;
  }
  const bool hands_over_group = is_group(*value.producer) && copy.has_single_use();
  user.set_source(k, hands_over_group ? value : operand_for(user, value));
  // The copy's extra sources move along with its value. The merge source of a partial write counts
  // as the last in total_sources and is left out, since the view has already accounted for its
  // lanes.
  for (int extra : from_to(copy.source_count() + 1, copy.total_sources() - copy.is_partial_write())) {
    user.insert_source(copy.source(extra));
  }
  copy.erase_if_unused();
  return true;
}

// The mix takes the lane from this operand, through a source that it has if one holds the same value.
void supply_lane(IrInstruction& mix, int lane, const IrOperand& operand) {
  // Clearing the lane first leaves it a single supplier in the end. A constant that a source from
  // 2 up already holds in some channel is then reused; failing that, the mix gains a source for
  // this lane alone.
  for (int k : mix.source_indices()) mix.set_swizzle(k, mix.source(k).swizzle.with(lane, SELECT_NONE));
  const std::optional<LiteralKey> constant = source_constant(operand, lane);
  for (int k : from_to(2, mix.source_count())) {
    for (int channel : ALL_LANES) {
      const IrOperand candidate = mix.source(k).with_swizzle(mix.source(k).swizzle.with(lane, channel));
      if (constant && source_constant(candidate, lane) == constant) return mix.set_source(k, candidate);
    }
  }
  mix.insert_source(operand.with_swizzle(operand.swizzle.restricted_to(Lanes::only(lane))));
}

// mix(mix(x, k).s, l)  ->  mix(x.s, k.s, l)
void flatten_mixes(IrInstruction& outer, const IrInstruction& inner, Swizzle view) {
  // The inner mix's first source goes in whole, then the lanes that its other sources supplied are
  // replaced one by one. With the view yx, lane x of the outer mix goes to whichever inner source
  // supplies y.
  outer.set_source(1, inner.source(1).swizzled(view));
  for (int lane : view.channel_lanes()) {
    const int supplier = first_source_reading_component(inner, view[lane]);
    if (supplier > 1) supply_lane(outer, lane, inner.source(supplier).swizzled(view));
  }
}

// The mix may have other readers, so the copy's modifiers have nowhere to go.
bool propagate_through_mix(IrInstruction& user, int k, IrInstruction& copy) {
  IrInstruction *mix = user.producer(k), &value = *copy.producer(1);
  const IrOperand reader = mix->source(1);
  if (copy.source(1).has_modifier() || copy.has_extra_sources() || reader.has_modifier()) return false;
  if (!copy.written_lanes().covers(reader.swizzle.components()) || !view_of_moved_value(copy, Lanes())) return false;

  const Swizzle view = moved_value(copy).swizzle.then(reader.swizzle);
  const bool flattens = value.is(OpcodeCategory::MIX);
  // Flattening is refused if the view shows nothing of the inner mix's first source, as the outer
  // mix would be left with an empty first source.
  if (flattens && (!can_read_sources_of(*mix, value) || value.source(1).swizzle.then(view).channel_lanes().empty()))
    return false;
  // Unless flattening clones it, the mix is changed in place for its other users too, so they must
  // all be able to read the value.
  const auto suits = [&](const IrInstruction* other) { return can_read_value(*other, 1, value); };
  if (!all_of(mix->users(), suits) || !can_read_at(*mix, value, copy) ||
      !user.unit().target().accepts_operand_swizzle(user, k, view.then(user.source(k).swizzle)) ||
      !take_propagation_budget(user.unit())) {
    return false;
  }

  if (flattens) {
    if (!mix->has_single_use()) user.set_producer(k, mix = &insert_after(*mix, mix->clone()));
    flatten_mixes(*mix, value, view);
  } else {
    mix->set_source(1, operand_for(*mix, {value, view}));
  }
  // The user may also hold the copy as an extra source, which would keep the copy in use if it
  // were not replaced as well.
  for (int extra : from_to(user.source_count() + 1, user.total_sources() - user.is_partial_write())) {
    if (user.producer(extra) == &copy && is_plain_full_move(copy) && writes_temp_register(value))
      user.set_producer(extra, &value);
  }
  copy.erase_if_unused();
  return true;
}

}  // namespace

bool propagate_move_source(IrInstruction& user, int source) {
  IrInstruction* const copy = user.producer(source) ? copy_behind(*user.producer(source)) : nullptr;
  if (!copy || !regfile_is_varying(copy->dest.file) || copy->is_root() || copy->has(InstructionFlag::KEEP_MOVE))
    return false;
  const bool is_direct = copy == user.producer(source);
  if (is_direct && bypass_repeated_move(user, source, *copy)) return true;

  // Past the ordinary sources only the last one, the merge source, can be replaced; a copy among
  // the extra sources is left.
  if (source > user.source_count()) {
    return user.merge_producer() == copy && source == user.total_sources() && propagate_into_merge_source(user, *copy);
  }
  if (!passes_value_on(*copy) || user.is(OpcodeCategory::MIX, OpcodeCategory::VERTEX_GATHER)) return false;
  if (user.is_phi()) return is_direct && propagate_into_phi(user, source, *copy);
  if (!can_read_value(user, source, *copy->producer(1))) return false;
  return is_direct ? propagate_into_source(user, source, *copy) : propagate_through_mix(user, source, *copy);
}

void clean_copy_source(IrInstruction& user, int source) {
  IrInstruction* const copy = user.producer(source);
  // After a successful fold the copy itself computes, so nothing is left to propagate. After a
  // failed one its modifiers may still have moved into the producer, which can open the way for
  // propagation.
  if (copy && copy->is(OpcodeCategory::COPY) && !fold_move_into_producer(*copy)) propagate_move_source(user, source);
}

}  // namespace tessu::compiler
