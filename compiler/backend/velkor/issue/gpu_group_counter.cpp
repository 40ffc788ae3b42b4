/*
 * Follows the changes between arithmetic and fetch clauses, and holds back an instruction that
 * would end the open clause while a result set up in it is still awaited. Accepting a node may
 * begin a clause there; only closing the group updates the kind of clause and the chain of pending
 * nodes that the next test reads.
 */
#include "compiler/backend/velkor/issue/gpu_group_counter.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

bool any_awaited(const SchedNode* chain) {
  while (chain && !chain->is_awaited()) chain = chain->next_reader;
  return chain != nullptr;
}

}  // namespace

void GpuGroupCounter::reset() {
  GroupCounter::reset();
  // The first arithmetic operation of a program therefore counts as a change and begins a clause.
  in_arithmetic_ = false;
  pending_ = nullptr;
}

bool GpuGroupCounter::can_accept(const IrInstruction& instruction) const {
  if (!pending_) return true;
  if (instruction.is(OpcodeCategory::EXPORT_MARKER)) return false;
  return !(in_arithmetic_ ? is_memory_or_fetch(instruction) : is_alu_operation(instruction));
}

void GpuGroupCounter::accept(SchedNode& node) {
  const IrInstruction& instruction = *node.instruction;
  const bool changes_clause = in_arithmetic_ ? is_memory_or_fetch(instruction) : is_alu_operation(instruction);
  if (changes_clause || instruction.is(OpcodeCategory::EXPORT_MARKER) || waits_for_open_clause(node)) {
    begin_clause_at(node);
  }
  note_fetch(node);
}

void GpuGroupCounter::close_group(const CycleGroup& group) {
  // The chain is dropped only as a whole, and before this group adds to it, so new nodes stay
  // pending at least until the next group closes.
  if (!any_awaited(pending_)) pending_ = nullptr;
  group.for_each_slotted([&](SchedNode& node) { close_on(node); });
}

void GpuGroupCounter::close_on(SchedNode& node) {
  const IrInstruction& instruction = *node.instruction;
  if (is_memory_or_fetch(instruction)) in_arithmetic_ = false;
  if (is_alu_operation(instruction) || instruction.is(OpcodeCategory::EXPORT_MARKER)) in_arithmetic_ = true;
  if (is_class_a(instruction) || is_class_b(instruction)) {
    node.next_reader = std::exchange(pending_, &node);
  }
}

bool GpuGroupCounter::is_fetch(const IrInstruction& instruction) const {
  // Relies on the order of the enumerators: an opcode inserted between these two counts as a
  // fetch.
  return (instruction.opcode() >= Opcode::VERTEX_FETCH && instruction.opcode() <= Opcode::QUERY_WEIGHTS) ||
         instruction.is(OpcodeCategory::WINDOW_READ, Opcode::SAMPLE_BIASED, Opcode::SAMPLE_GRADIENTS,
                        Opcode::SAMPLE_LEVEL);
}

bool GpuGroupCounter::is_class_a(const IrInstruction& instruction) const {
  return sets_fetch_state(instruction.opcode());
}

bool GpuGroupCounter::is_class_b(const IrInstruction& instruction) const {
  return instruction.is(Opcode::ALLOCATE_POSITION, Opcode::ALLOCATE_MEMORY);
}

}  // namespace tessu::compiler
