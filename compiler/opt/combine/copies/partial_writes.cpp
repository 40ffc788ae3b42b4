/*
 * Folds a partial write and its merge producer into one instruction when both compute the same
 * thing in disjoint lanes. The operation and the place are tested first, then the sources are
 * paired up, crossed over if need be, and the target is asked about each joint swizzle. Nothing is
 * changed until all tests have passed, so a false answer leaves both writes as they were.
 */
#include "compiler/opt/combine/copies/partial_writes.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

bool do_the_same(const IrInstruction& write, const IrInstruction& below) {
  return write.info().is_channelwise() && below.is(write.opcode()) && below.source_count() == write.source_count() &&
         below.saturate == write.saturate && below.output_scale == write.output_scale &&
         below.immediate == write.immediate;
}

bool can_move_into(const IrInstruction& write, const IrInstruction& below) {
  // The joined instruction stands where the upper write does, so what the lower one reads must
  // mean the same there.
  return !write.is_root() && !below.is_root() && !write.has_extra_sources() && can_read_sources_of(write, below) &&
         (!is_placement_restricted(below) || below.block() == write.block());
}

bool reads_crosswise(const IrInstruction& write, const IrInstruction& below) {
  return write.info().is_commutative() && !write.is(Opcode::INDEXED_READ, Opcode::INDEXED_WRITE) &&
         write.producer(1) == below.producer(2) && write.producer(2) == below.producer(1);
}

}  // namespace

bool merge_partial_write(IrInstruction& write) {
  IrInstruction* const below = write.merge_producer();
  if (!below || below->written_lanes().overlaps(write.written_lanes())) return false;
  if (!do_the_same(write, *below) || !can_move_into(write, *below)) return false;

  const bool crosswise = reads_crosswise(write, *below);
  const auto partner = [&](int k) -> const IrOperand& {
    // Only sources 1 and 2 trade places; a third keeps its own partner.
    return below->source(crosswise && k <= 2 ? other_source(k) : k);
  };
  const auto joint_swizzle = [&](int k) {
    const Swizzle own = write.source(k).swizzle.restricted_to(write.written_lanes());
    return own.filled_from(partner(k).swizzle.restricted_to(below->written_lanes()));
  };
  const auto joins = [&](int k) {
    return partner(k).producer == write.producer(k) && partner(k).has_modifiers_of(write.source(k)) &&
           write.unit().target().accepts_source_swizzle(joint_swizzle(k));
  };
  if (!all_of(write.source_indices(), joins)) return false;

  // Swizzles go before the mask, because joint_swizzle cuts each side down to the lanes written
  // before the merge: a.yx in lanes xy and a.wz in lanes zw give a.yxwz.
  for (int k : write.source_indices()) write.set_swizzle(k, joint_swizzle(k));
  write.dest.mask = write.dest.mask.merged_with(below->dest.mask);
  // The pin is taken over first, since the next call may erase the lower write.
  inherit_pin(write, *below);
  merge_over_what_lies_below(write, *below);
  ++write.unit().counters.merges;
  return true;
}

}  // namespace tessu::compiler
