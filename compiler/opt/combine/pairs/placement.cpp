#include "compiler/opt/combine/pairs/placement.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// Nothing is computed in a loop's header or in the block that closes it.
IrInstruction* start_behind_loop_header(const LoopHeaderBlock& header, Block& child) {
  Block* const block = &child == header.post_footer ? child.successor() : &child;
  return block ? block->first_non_phi().prev() : nullptr;
}

}  // namespace

bool available_at(const IrInstruction& a, const IrInstruction& b) { return &a != &b && instruction_dominates(a, b); }

IrInstruction& earliest_place(IrInstruction& present, Span<const IrOperand> operands) {
  const auto holds_producer = [&](const Block& block) {
    return any_of(operands, [&](const IrOperand& operand) { return operand.producer->block() == &block; });
  };
  Block *block = present.block(), *child = nullptr;
  while (!holds_producer(*block)) {
    if (!block->immediate_dominator || block->is_subroutine_entry()) return *present.prev();
    child = std::exchange(block, block->immediate_dominator);
  }

  if (child && block->is_loop_header()) {
    IrInstruction* const start = start_behind_loop_header(block->to<LoopHeaderBlock>(), *child);
    return start && available_at(*start, present) ? *start : *present.prev();
  }

  // Phis stand at the top of a block, so outside ENTRY, whose declarations must stay ahead too, the place is right
  // behind the latest producer that the block holds, or behind the last phi where that producer is one.
  if (!block->is_entry()) {
    IrInstruction* latest = nullptr;
    for (const IrOperand& operand : operands) {
      IrInstruction* const producer = operand.producer;
      if (producer->block() == block && (!latest || block->precedes(*latest, *producer))) latest = producer;
    }
    return latest->is_phi() ? *block->first_non_phi().prev() : *latest;
  }

  const auto must_precede = [&](const IrInstruction& other) {
    return is_block_marker(other) || other.is_phi() || (block->is_entry() && is_declaration_category(other)) ||
           any_of(operands, [&](const IrOperand& operand) { return operand.producer == &other; });
  };
  IrInstruction* place = child ? block->end_marker().prev() : present.prev();
  while (!must_precede(*place)) place = place->prev();
  return *place;
}

IrInstruction& earliest_place(IrInstruction& instruction) {
  return instruction.has(InstructionFlag::KEPT) ? *instruction.prev()
                                                : earliest_place(instruction, instruction.all_sources());
}

}  // namespace tessu::compiler
