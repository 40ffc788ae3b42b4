/*
 * Works backwards from the seeds over two worklists, one of instructions and one of blocks, until
 * both run dry. Taking an instruction marks the producers of its sources and the block it runs in,
 * or for a phi the blocks that lead to it. Taking a block marks the branch, loop control or call
 * blocks that decide whether it runs, and these feed the lists again. The flags double as visited
 * marks, so phis that depend on each other in a cycle do not keep the work going.
 */
#include "compiler/core/flow/producer_marking.h"

#include <utility>

#include "compiler/core/flow/dominators.h"

namespace tessu::compiler {
namespace {

class ProducerMarking {
 public:
  // Needs at least one seed, since the unit comes from the first; mark_producers checks for that.
  // The caller's vector itself serves as the instruction worklist.
  ProducerMarking(PtrVector<IrInstruction>& seeds, InstructionFlag flag, BlockFlag block_flag)
      : instructions_(seeds),
        blocks_(seeds.front()->unit().scratch()),
        enclosing_headers_(seeds.front()->unit()),
        has_marked_control_(seeds.front()->unit().scratch(), seeds.front()->unit().block_id_count(), false),
        flag_(flag),
        block_flag_(block_flag) {}

  void run() {
    while (!instructions_.empty() || !blocks_.empty()) {
      if (!blocks_.empty()) mark_control_of(*blocks_.take_last());
      if (!instructions_.empty()) mark_inputs_of(*instructions_.take_last());
    }
  }

 private:
  void mark(IrInstruction* instruction) {
    if (!instruction || instruction->has(flag_)) return;
    instruction->flags.set(flag_);
    instructions_.push_back(instruction);
  }

  void mark(Block& block) {
    if (block.has(block_flag_)) return;
    block.flags.set(block_flag_);
    blocks_.push_back(&block);
  }

  void mark_if_conditional(Block& block) {
    // A block that dominates the exit runs in any case, so no branch has to be marked for it.
    if (!block.is_any() && !block.has(BlockFlag::DOMINATES_EXIT)) mark(block);
  }

  void mark_inputs_of(const IrInstruction& instruction) {
    if (instruction.total_sources() == 0) return;
    for (const IrOperand& source : instruction.all_sources()) mark(source.producer);

    // The value of a phi depends on the way by which its block is reached.
    if (!instruction.is_phi()) return mark_if_conditional(*instruction.block());
    for (Block* predecessor : instruction.block()->predecessors) mark_if_conditional(*predecessor);
  }

  void mark_control_of(const Block& block) {
    if (const Block* header = enclosing_headers_.of(block)) {
      if (header->is_if_header()) return mark(header->to<IfHeaderBlock>().branch);
      return mark_control_of_loop(header->to<LoopHeaderBlock>());
    }
    // With no if or loop around it, a subroutine's block runs when one of the calls does.
    if (!block.region || !block.region->is_subroutine_entry() || !is_first_of(*block.region)) return;
    for (CallBlock* call : block.region->to<SubrEntryBlock>().call_sites) mark(*call);
  }

  void mark_control_of_loop(const LoopHeaderBlock& loop) {
    if (!is_first_of(loop)) return;
    mark(loop.control);
    for (const Block* footer : {loop.post_footer, loop.footer}) {
      // A BREAK or CONTINUE affects how often the body runs; marking its block leads on to the if
      // around it.
      for (Block* predecessor : footer->predecessors) {
        if (predecessor->is_jump()) mark(*predecessor);
      }
    }
  }

  // Every block of a loop or a subroutine depends on the same control, which its first block marks for all of them.
  bool is_first_of(const Block& region) { return !std::exchange(has_marked_control_[region.id()], true); }

  PtrVector<IrInstruction>& instructions_;
  PtrVector<Block> blocks_;
  EnclosingHeaders enclosing_headers_;
  // By the id of the loop header or subroutine entry.
  Vector<bool> has_marked_control_;
  InstructionFlag flag_;
  BlockFlag block_flag_;
};

}  // namespace

void mark_producers(PtrVector<IrInstruction>& seeds, InstructionFlag flag, BlockFlag block_flag) {
  if (!seeds.empty()) ProducerMarking(seeds, flag, block_flag).run();
}

}  // namespace tessu::compiler
