/*
 * Plans the copies for one issue group and emits nothing itself. For each member it finds a merge
 * source in another register, works out which lanes still have to come from there, and then looks
 * at what the partner overwrites to place the copy before the group, after it, or both by way of a
 * spare. The resolver keeps its spares from one group to the next.
 */
#include "compiler/backend/emit/partial_writes.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/registers/allocated_registers.h"

namespace tessu::compiler {
namespace {

// False for null and for a value outside the temp registers, so callers may pass an absent member.
bool lies_in(const IrInstruction* value, int number) {
  return value && writes_temp_register(*value) && allocated_register(*value) == number;
}

// The merge source, when that is a value in another register.
const IrInstruction* distant_old_value(const IrInstruction* write) {
  if (!write || !writes_temp_register(*write)) return nullptr;
  const IrInstruction* old = write->merge_producer();
  return old && !old->is(OpcodeCategory::UNDEFINED) && !lies_in(old, allocated_register(*write)) ? old : nullptr;
}

bool overwrites(const IrInstruction* writer, const IrInstruction& value, Lanes lanes) {
  // When the partner is itself the old value, its result exists only after the group, so it must
  // not force the copy to the front.
  if (writer == &value || !writes_temp_register(value) || !lies_in(writer, allocated_register(value))) return false;
  // A partner with a distant old value of its own counts whatever lanes it writes, because its
  // merge copy may fill further lanes of that register.
  return writer->written_lanes().overlaps(lanes) || distant_old_value(writer);
}

bool group_reads(const GroupMembers& members, int number) {
  return any_of(members, [&](const IrInstruction* member) {
    return member && any_of(member->all_sources(), [&](const IrOperand& s) { return lies_in(s.producer, number); });
  });
}

}  // namespace

MergeCopies PartialWriteResolver::resolve_partial_writes(GroupMembers members) {
  // A member that the other merges into must be whole first.
  if (members[0] && members[0]->merge_producer() == members[1]) std::swap(members[0], members[1]);

  MergeCopies copies;
  Lanes copied;
  for (int i : {0, 1}) {
    const IrInstruction* old = distant_old_value(members[i]);
    if (!old) continue;
    const IrInstruction& write = *members[i];
    const IrInstruction* other = members[1 - i];
    const int to = allocated_register(write);

    Lanes lanes = channels_written_in_chain(old, ~write.written_lanes());
    // When both members write r2, one x and the other w, the first copies y and z. The second then
    // has x, y and z to keep, finds all three provided, and copies nothing.
    if (lies_in(other, to)) lanes -= other->written_lanes() | copied;
    copied = lanes;

    if (!overwrites(other, *old, lanes)) {
      copies.after[i] = {lanes, to, old};
    } else if (!group_reads(members, to)) {
      copies.before[i] = {lanes, to, old};
    } else {
      // Copying straight to the destination would destroy what the group still reads there, so the
      // lanes wait in the spare until the group has written.
      const int spare = spare_register(write.unit(), i);
      copies.before[i] = {lanes, spare, old};
      copies.after[i] = {lanes, to, nullptr, spare};
    }
  }
  return copies;
}

int PartialWriteResolver::spare_register(ShaderUnit& unit, int member) {
  // Taken on first need. Each member has its own, since both may have lanes waiting at the same
  // time.
  if (!spares_[member]) spares_[member] = take_class_register(unit, GENERAL_CLASS);
  return *spares_[member];
}

}  // namespace tessu::compiler
