#include "compiler/opt/jumps/subroutine_order.h"

#include "compiler/core/flow/regions.h"
#include "compiler/include/il/opcodes.h"

namespace tessu::compiler {
namespace {

using il::MAX_CALL_DEPTH;

struct SubroutineOrderNode {
  int pending_calls = 0;  // whose callers have not been placed yet
  int min_depth = MAX_CALL_DEPTH + 1;
  int max_depth = 0;

  bool is_reached() const { return max_depth > 0; }
};

// A snapshot of the blocks from `first` to `last` in the list.
PtrVector<Block> blocks_from(Block& first, const Block& last) {
  PtrVector<Block> blocks(first.unit().scratch());
  for (Block* block = &first; block != last.next(); block = block->next()) blocks.push_back(block);
  return blocks;
}

// Loops end behind the block in the list, but begin before it. Each walk leaves its answer with the blocks that it
// passes, and a walk from a later call at the same depth of loops ends where it meets one of them: what inlining puts
// between them lies in the same loop, at least as deep.
class EnclosingLoops {
 public:
  explicit EnclosingLoops(ShaderUnit& unit) : known_(unit.scratch()), passed_(unit.scratch()) {}

  LoopHeaderBlock* of(const Block& block) {
    LoopHeaderBlock* loop = nullptr;
    passed_.clear();
    for (const Block* above = block.prev(); above && block.level > 0; above = above->prev()) {
      if (const Known known = known_.get(above->id()); known.level == block.level) {
        loop = known.loop;
        break;
      }
      if (above->is_loop_header() && above->level < block.level) {
        loop = &above->to<LoopHeaderBlock>();
        break;
      }
      passed_.push_back(above->id());
    }
    for (int id : passed_) known_.at(id) = {loop, block.level};
    return loop;
  }

 private:
  struct Known {
    LoopHeaderBlock* loop = nullptr;
    int level = 0;  // of the walk that passed the block; none starts at 0
  };

  Vector<Known> known_;  // by block id
  Vector<int> passed_;
};

// What a call finds of the loops and ifs around it stays true as the calls before it are inlined: a subroutine's
// blocks take the call's place in its arm, and a call within them is inlined only after them.
struct Surroundings {
  explicit Surroundings(ShaderUnit& unit) : loops(unit), ifs(unit) {}

  EnclosingLoops loops;
  EnclosingIfs ifs;
};

void inline_subroutine(SubrEntryBlock& subroutine, Surroundings& surroundings) {
  ShaderUnit& unit = subroutine.unit();
  CallBlock& call = *subroutine.call_sites.front();
  LoopHeaderBlock* const outer_loop = surroundings.loops.of(call);
  IfHeaderBlock* const outer_if = surroundings.ifs.of(call).header;
  Block& first = *subroutine.next();
  Block& last = *subroutine.exit->prev();

  for (Block* block : blocks_from(first, last)) {
    unit.insert_block_before(call, *block);
    block->level += call.level;
    if (auto* loop = block->as<LoopHeaderBlock>(); loop && !loop->enclosing_loop) loop->enclosing_loop = outer_loop;
    if (auto* header = block->as<IfHeaderBlock>(); header && !header->parent) header->parent = outer_if;
  }
  call.predecessor()->successors.replace(&call, &first);
  first.predecessors.replace(&subroutine, call.predecessor());
  last.successors.replace(subroutine.exit, call.successor());
  call.successor()->predecessors.replace(&call, &last);

  call.erase();
  subroutine.exit->erase();
  subroutine.erase();
}

class SubroutineOrder {
 public:
  explicit SubroutineOrder(ShaderUnit& unit)
      : unit_(unit), nodes_(unit.scratch(), unit.block_id_count()), ready_(unit.scratch()) {
    for (SubrEntryBlock* subroutine : unit.subroutine_entries) {
      node_of(*subroutine).pending_calls = subroutine->call_sites.size();
      if (subroutine->call_sites.empty()) ready_.push_back(subroutine);
    }
  }

  void place_subroutines() {
    for (Block* block : blocks_from(unit_.entry(), unit_.exit())) {
      if (CallBlock* call = block->as<CallBlock>()) process_call_site(*call, {0, 0, 0});
    }
    Block* tail = &unit_.exit();
    for (int next = 0; next < ready_.size(); ++next) {
      SubrEntryBlock& subroutine = *ready_[next];
      if (node_of(subroutine).is_reached()) {
        move_behind(*std::exchange(tail, subroutine.exit), subroutine);
      } else {
        drop(subroutine);
      }
    }
  }

  void inline_single_calls() {
    Surroundings surroundings(unit_);
    for (SubrEntryBlock* subroutine : ready_) {
      if (subroutine->call_sites.size() == 1 && node_of(*subroutine).max_depth <= MAX_CALL_DEPTH)
        inline_subroutine(*subroutine, surroundings);
    }
  }

 private:
  SubroutineOrderNode& node_of(const SubrEntryBlock& subroutine) { return nodes_[subroutine.id()]; }

  void count_off(const CallBlock& call) {
    if (--node_of(*call.callee).pending_calls == 0) ready_.push_back(call.callee);
  }

  void process_call_site(CallBlock& call, const SubroutineOrderNode& caller) {
    count_off(call);
    if (caller.min_depth >= MAX_CALL_DEPTH) return remove_block(call, *call.predecessor(), *call.successor());
    SubroutineOrderNode& callee = node_of(*call.callee);
    callee.min_depth = min(callee.min_depth, caller.min_depth + 1);
    callee.max_depth = max(callee.max_depth, caller.max_depth + 1);
  }

  void move_behind(Block& tail, SubrEntryBlock& subroutine) {
    const PtrVector<Block> blocks = blocks_from(subroutine, *subroutine.exit);
    Block* position = &tail;
    for (Block* block : blocks) unit_.insert_block_after(*std::exchange(position, block), *block);
    for (Block* block : blocks) {
      if (CallBlock* call = block->as<CallBlock>()) process_call_site(*call, node_of(subroutine));
    }
  }

  void drop(SubrEntryBlock& subroutine) {
    for (Block* block : blocks_from(subroutine, *subroutine.exit)) {
      if (const CallBlock* call = block->as<CallBlock>()) count_off(*call);
      block->erase();
    }
  }

  ShaderUnit& unit_;
  Vector<SubroutineOrderNode> nodes_;  // by the id of the entry
  PtrVector<SubrEntryBlock> ready_;    // those whose callers have all been placed or dropped
};

}  // namespace

void order_subroutines(ShaderUnit& unit) {
  PtrVector<SubrEntryBlock>& subroutines = unit.subroutine_entries;
  if (subroutines.empty()) return;

  // The edges that chain the subroutines together are made afresh for the new order.
  for (SubrEntryBlock* subroutine : subroutines) remove_edge(*subroutine->predecessor(), *subroutine);
  SubroutineOrder order(unit);
  order.place_subroutines();
  order.inline_single_calls();
  subroutines.remove_if([](const SubrEntryBlock* subroutine) { return !subroutine->is_linked(); });
  for (SubrEntryBlock* subroutine : subroutines) add_edge(*subroutine->prev(), *subroutine);
}

}  // namespace tessu::compiler
