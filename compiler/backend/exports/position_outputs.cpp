/*
 * Allocates the position export and, when there is no point size, tries to fold the export into
 * the arithmetic that feeds it. can_fold checks the export and its first producer;
 * fold_into_producers then erases the export and walks back along the merge sources, redirecting
 * links to the output. Where the walk stops early, one move copies the lanes still owed.
 */
#include "compiler/backend/exports/position_outputs.h"

#include "compiler/backend/exports/allocations.h"
#include "compiler/backend/exports/output_register.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

bool can_write_position(const IrInstruction& link) {
  return computes_in_alu(link) && link.info().is_channelwise() && link.has_single_use() && link.source_count() > 0 &&
         link.dest.mask.constant_lanes().empty();
}

// The allocation and the writes end up in the producer's block, so that block must run exactly
// once.
bool can_fold(const IrInstruction& position) {
  const IrInstruction* producer = position.producer(1);
  return producer && can_write_position(*producer) && runs_exactly_once(*producer->block()) &&
         producer->written_lanes().overlaps(position.written_lanes()) && source_is_unmodified(position, 1) &&
         position.source(1).swizzle == SWIZZLE_IDENTITY && position.dest.mask.constant_lanes().empty();
}

void fold_into_producers(IrInstruction& position, IrInstruction& allocation) {
  const OutputRegister output{RegisterFile::EP, 0, &allocation};
  IrInstruction* link = position.producer(1);
  Lanes remaining = position.written_lanes();
  position.erase();
  place_at_start(*link->block(), allocation);

  // With xyzw exported from a zw write over an xy write, the first link takes zw and leaves xy,
  // and the second takes xy and leaves nothing.
  while (link) {
    IrInstruction& writer = *std::exchange(link, link->merge_producer());
    writer.dest.mask &= remaining;
    remaining -= writer.written_lanes();
    // Asked before the merge source is removed, because the writer's merge is the single use that
    // can_write_position looks for.
    const bool goes_on = link && link->block() == writer.block() && can_write_position(*link) &&
                         link->written_lanes().overlaps(remaining);
    writer.remove_merge_source();
    output.redirect(writer);
    if (goes_on) continue;

    if (link && !remaining.empty())
      insert_before(writer, output.new_move(remaining, {*link, Swizzle::identity_on(remaining)}));
    if (link) link->erase_if_unused();
    return;
  }
}

}  // namespace

void allocate_position_outputs(IrInstruction& position, IrInstruction* point_size) {
  ShaderUnit& unit = position.unit();
  IrInstruction& allocation = new_position_allocation(unit, point_size ? 2 : 1);
  if (!point_size && unit.option_enabled(Option::POSITION_FOLDING) && can_fold(position)) {
    return fold_into_producers(position, allocation);
  }

  place_at_start(*position.block(), allocation);
  position.insert_source(allocation);
  if (point_size) point_size->insert_source(allocation);
}

}  // namespace tessu::compiler
