/*
 * Prices values for spilling and loosens the program between failed attempts at colouring. The two
 * marking passes have to run before compute_spill_costs(), which reads the flags and unspillable
 * bits that they leave. After a failure, Spiller::relax() takes the set of spilled values, runs
 * the target's hooks on it, and gives up fixed registers when nothing was spilled or when every
 * general register is fixed. At the end, compact_spill_slots() closes the gaps between the
 * declared slots.
 */
#include "compiler/backend/regalloc/spilling.h"

#include "compiler/core/ir/issue_groups.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/allocated_registers.h"
#include "compiler/core/registers/register_arrays.h"

namespace tessu::compiler {
namespace {

using Flag = InstructionFlag;

// A store weighs this much more than a reload.
constexpr int WRITE_COST = 128;
// At or below this, halving the release threshold is not worth another attempt.
constexpr int SMALLEST_HALVED_THRESHOLD = 8;

bool reads_fixed_constant(const IrInstruction& instruction, int source) {
  if (!operand_regfile_is_constant(instruction, source) && !regfile_is_uniform(instruction.source_file(source))) {
    return false;
  }
  const IrInstruction* const producer = instruction.producer(source);
  return operand_index_kind(instruction, source) == IndexKind::NONE || (producer && index_move_to_kc(*producer));
}

bool is_constant_read(const IrInstruction& read) {
  return is_indexed_operation(read) && !read.has(Flag::MARKED_INDEXED) && operand_regfile_is_constant(read, 2) &&
         read.producer(2) && literal_channel_defined(*read.producer(2), X);
}

template <typename Predicate>
bool is_computed_from(const IrInstruction& instruction, Predicate is_at_hand) {
  return is_alu_operation(instruction) && !instruction.has(Flag::PHI_COPY) &&
         all_of(instruction.all_source_indices(), [&](int source) {
           const IrInstruction* const producer = instruction.producer(source);
           return reads_fixed_constant(instruction, source) || (producer && is_at_hand(*producer));
         });
}

// From constants, in at most two steps.
bool is_rematerialisable(const IrInstruction& instruction) {
  // The inner test accepts no producer at all, which is what limits the depth. With a = c0 + c1
  // and b = a * c2, both a and b qualify, but d = b + c3 does not, because b needs a, which is no
  // constant.
  return is_computed_from(instruction, [](const IrInstruction& producer) {
    return is_computed_from(producer, [](const IrInstruction&) { return false; });
  });
}

// The sum stops at NEVER_SPILL and cannot overflow. If that limit were 1000, adding 300 to 900
// would add only 100, and a value that has reached the limit stays there whatever is added later.
void add_cost(AllocNode& node, int cost) { node.spill_cost += min(cost, AllocNode::NEVER_SPILL - node.spill_cost); }

int cost_of_write(const IrInstruction& instruction, const AllocNode& node) {
  // The order of the tests matters: an unspillable value stays out of reach even when this write
  // could be rematerialised. A rematerialisable write is free because it needs no store.
  if (node.unspillable) return AllocNode::NEVER_SPILL;
  if (instruction.has(Flag::REMATERIALISABLE)) return 0;
  if (instruction.has(Flag::FIXED_DESTINATION) && !is_declaration_category(instruction)) return AllocNode::NEVER_SPILL;
  return instruction.block()->weight * WRITE_COST;
}

bool reads(const IrInstruction& reader, const IrInstruction& producer) {
  return any_of(reader.all_sources(), [&](const IrOperand& source) { return source.producer == &producer; });
}

bool may_overwrite(const IrInstruction& write, const IrInstruction& read) {
  const IrInstruction* const array = read.producer(1);
  return !array || (array->dest.file == write.dest.file && array->dest.number == write.dest.number);
}

// A write to a constant index goes right behind its value, unless that would take it past another access to its array.
bool can_follow_value(const IrInstruction& write) {
  const IrInstruction* const value = write.producer(1);
  // The test for the same block also bounds the walk below, which stops only at the value or at an
  // obstacle.
  if (!value || value->block() != write.block() || value->is_phi() || !operand_regfile_is_constant(write, 2)) {
    return false;
  }
  for (const IrInstruction* between = write.prev(); between != value; between = between->prev()) {
    if (is_block_marker(*between) || reads(write, *between)) return false;
    if (is_indexed_operation(*between) && may_overwrite(write, *between)) return false;
  }
  return true;
}

void move_after(IrInstruction& position, IrInstruction& instruction) {
  // GROUPED says that the next instruction belongs to the same group, so the last member lacks it.
  // When C leaves the group A, B, C, the flag on B must go, or B would be joined to whatever
  // follows. The moved instruction then stands as a group of its own.
  if (!instruction.has(Flag::GROUPED)) instruction.prev()->flags.clear(Flag::GROUPED);
  instruction.flags.clear(Flag::GROUPED);
  insert_after(position, instruction);
}

// Writes to arrays go as early as they can and reads as late, which shortens the lives of the values on both sides.
void order_indexed_accesses(ShaderUnit& unit) {
  for_each_instruction(unit, [&](IrInstruction& write) {
    if (!is_indexed_write(write)) return;
    if (can_follow_value(write)) {
      IrInstruction& group_end = find_group_end(*write.producer(1));
      // Nothing to do when the write already follows the group of its value, or is itself the last
      // member of that group.
      if (&group_end != write.prev() && &group_end != &write) {
        unit.target().rewrite_spill_copy(*group_end.next());
        move_after(group_end, write);
        write.next()->flags.set(Flag::CLAUSE_BOUNDARY);
      }
    }

    IrInstruction& read = *write.prev();
    // Looks at the predecessor that the write has after its own move. A read in front of two
    // writes in a row can pass both, as the second write finds it in front again.
    if (is_indexed_operation(read) && !reads(write, read) && !may_overwrite(write, read)) move_after(write, read);
  });
}

// Phis and their copies are one value only by their number, and declarations say where the hardware has put something.
bool must_stay_fixed(const IrInstruction& instruction) {
  return is_declaration_category(instruction) || instruction.is(Opcode::REGISTER_DECL, Opcode::PHI) ||
         instruction.has(Flag::PHI_COPY);
}

}  // namespace

void mark_rematerialisable(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& instruction) {
    if (is_constant_read(instruction) || is_rematerialisable(instruction))
      instruction.flags.set(Flag::REMATERIALISABLE);
  });
}

void mark_unspillable_values(AllocatorState& state) {
  for_each_instruction(state.unit, [&](IrInstruction& instruction) {
    if (instruction.has(Flag::NOT_ENCODED) && !instruction.is_phi()) return;
    if (is_indexed_operation(instruction) && instruction.has(Flag::MARKED_INDEXED)) {
      instruction.flags.set(Flag::STAYS_IN_REGISTER);
    }
    const int value = state.value_of(&instruction);
    if (value != NO_VALUE && instruction.has(Flag::STAYS_IN_REGISTER)) state.nodes[value].unspillable = true;
  });
}

void compute_spill_costs(AllocatorState& state) {
  for_each_instruction(state.unit, [&](const IrInstruction& instruction) {
    if (state.is_removed(instruction)) return;
    if (const int value = state.value_of(&instruction); value != NO_VALUE) {
      AllocNode& node = state.nodes[value];
      node.rematerialisable |= instruction.has(Flag::REMATERIALISABLE);
      add_cost(node, cost_of_write(instruction, node));
    }
    for (const IrOperand& source : instruction.sources()) {
      const int value = state.value_of(source.producer);
      if (value != NO_VALUE) add_cost(state.nodes[value], instruction.block()->weight);
    }
  });

  for (int value = 0; value < state.value_count(); ++value) {
    int& cost = state.nodes[value].spill_cost;
    // A write and two reads in blocks of weight 10 cost 1280 + 20 = 1300, or 325 with four
    // neighbours. NEVER_SPILL is left undivided so that it can still be told from a real cost, and
    // a value without neighbours divides by 1.
    if (cost != AllocNode::NEVER_SPILL) cost /= max(1, state.graph.degree(value));
  }
}

void Spiller::relax(AllocatorState& state) {
  ShaderUnit& unit = state.unit;
  if (!has_spilled()) {
    order_indexed_accesses(unit);
    release_threshold_ = state.fixed_count(GENERAL_CLASS);
    data_ = &unit.arena().make<SpillData>(unit.arena());
  }

  int& largest_spill_count = unit.compiler().largest_spill_count;
  largest_spill_count = max(largest_spill_count, state.spilled.count());
  const bool spills = state.spilled.count() > 0;
  // Without spills and with the threshold at 0 there is nothing left to loosen, and another
  // attempt would fail in the same way. The attempt limit ends the cases that still change
  // something.
  if ((!spills && release_threshold_ == 0) || attempts_ >= unit.compiler().limits.allocation_attempt_limit) {
    unit.abort(ErrorCode::OUT_OF_REGISTERS);
  }
  ++attempts_;

  state.spill_data = data_;
  unit.target().after_spill_hook(unit, state);
  unit.target().after_spill_round(unit, state);

  const bool all_fixed = state.fixed_count(GENERAL_CLASS) == unit.target().registers.general_register_count;
  if ((all_fixed || !spills) && release_threshold_ > 0) release_fixed_values(state);
}

// Takes back registers that the scheduler has handed out, so that their values can move, or be spilled in their turn.
void Spiller::release_fixed_values(AllocatorState& state) {
  // A threshold of 40 goes to 20, 10, 5 and then 0. Fixed values numbered at or above it are
  // released, so the highest go first and each further call reaches lower ones.
  release_threshold_ = release_threshold_ <= SMALLEST_HALVED_THRESHOLD ? 0 : release_threshold_ / 2;
  for_each_instruction(state.unit, [&](IrInstruction& instruction) {
    const int value = state.value_of(&instruction);
    if (value < release_threshold_ || !instruction.has(Flag::FIXED_DESTINATION) || must_stay_fixed(instruction)) return;
    if (state.nodes[value].register_class != GENERAL_CLASS) return;
    // Must be asked while dest still holds the register, before number_by_id() renumbers it.
    if (!state.unit.physical.is_allocatable(instruction.dest.number)) return;
    instruction.flags.clear(Flag::FIXED_DESTINATION);
    instruction.number_by_id();
  });
}

void compact_spill_slots(ShaderUnit& unit) {
  IrInstruction& array = get_scratch_array(unit);
  Vector<int> slots(unit.scratch());
  for (IrInstruction& slot : unit.entry().instructions()) {
    if (!slot.is(Opcode::SPILL_SLOT_DECL) || slot.index.array != array.index.array) continue;
    slots.push_unique(slot.index.offset);
    // Slots are numbered in the order in which their old offsets first appear: 7, 3, 7 become 0,
    // 1, 0, and the array shrinks to size 2. Declarations that shared an offset go on sharing one.
    slot.dest.number = slot.index.offset = slots.index_of(slot.index.offset);
  }
  set_register_array_size(array, slots.size());
}

}  // namespace tessu::compiler
