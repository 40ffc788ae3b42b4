#include "compiler/ssa/leave_ssa.h"

#include "compiler/backend/schedule/model/group_counter.h"
#include "compiler/core/flow/block_order.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/support/pair_map.h"
#include "compiler/core/support/union_find.h"

namespace tessu::compiler {
namespace {

// What one phi receives along one edge.
struct PendingCopy {
  IrInstruction* phi;
  IrOperand value;
};

bool same_register(const IrInstruction& a, const IrInstruction& b) {
  return writes_temp_register(a) && writes_temp_register(b) && a.dest.number == b.dest.number &&
         a.has(InstructionFlag::FIXED_DESTINATION) == b.has(InstructionFlag::FIXED_DESTINATION);
}

bool needs_copy(const IrInstruction& phi, const IrOperand& value) {
  if (!writes_temp_register(phi) || !value.producer || value.producer->is(OpcodeCategory::UNDEFINED)) return false;
  return value.producer != &phi || !value.swizzle.is_identity();
}

// Copies of parts of one value can share an issue group, and so can a copy of w with one that leaves w alone.
bool can_issue_with_previous(const IrInstruction& copy) {
  const IrInstruction* member = copy.prev();
  if (copy.unit().option_enabled(Option::SEPARATE_W_CHANNEL)) {
    return copy.written_lanes() == Lanes::only(W) && member->has(InstructionFlag::PHI_COPY) && !member->writes_lane(W);
  }
  if (!copy.unit().target().has(TargetFlag::GROUPS_PHI_COPIES)) return false;
  do {
    if (!member->has(InstructionFlag::PHI_COPY) || member->producer(1) != copy.producer(1) ||
        member->written_lanes().overlaps(copy.written_lanes())) {
      return false;
    }
    member = member->prev();
  } while (member->has(InstructionFlag::GROUPED));
  return true;
}

// Into a register of its own.
IrInstruction& insert_ssa_copy(Block& place, Lanes lanes, const IrOperand& value) {
  const Swizzle swizzle = value.swizzle.filled_from(SWIZZLE_IDENTITY).restricted_to(lanes);
  IrInstruction& copy = place.append(place.unit().new_instruction(Opcode::MOVE, lanes, {value.with_swizzle(swizzle)}));
  copy.flags.set(InstructionFlag::PHI_COPY);
  copy.flags.set(InstructionFlag::CLAUSE_BOUNDARY, place.unit().target().group_counter().is_fetch(*value.producer));
  if (!lanes.full() && can_issue_with_previous(copy)) copy.prev()->flags.set(InstructionFlag::GROUPED);
  ++place.unit().statistics.phi_copies;
  return copy;
}

int fixed_bit(const IrInstruction& instruction) { return instruction.has(InstructionFlag::FIXED_DESTINATION) ? 1 : 0; }

// Orders the copies of one edge at the end of a block: each time the first whose destination no other copy has yet to
// read, and when all wait for one another, the register that the last waits for is saved first. What the order asks of
// each copy is kept up to date as copies go out, so that each step costs what it changes rather than a walk over all
// the copies: the copies that read one value share a holder of it, which moves to a second home for all of them at
// once, and the readers of each register are counted as they change.
class CopyOrder {
 public:
  CopyOrder(Block& place, const Vector<PendingCopy>& wanted, int source)
      : place_(&place),
        wanted_(&wanted),
        source_(source),
        pending_(place.unit().scratch(), wanted.size()),
        ready_(place.unit().scratch(), wanted.size()),
        holder_of_copy_(place.unit().scratch()),
        holders_(place.unit().scratch()),
        holder_sets_(place.unit().scratch(), 0),
        readers_(place.unit().scratch()),
        first_with_register_(place.unit().scratch()),
        next_with_register_(place.unit().scratch(), wanted.size(), -1),
        last_pending_(wanted.size() - 1) {
    PairMap<int> holder_by_producer(place.unit().scratch());  // by producer's id, one more than the holder
    for (int i = 0; i < wanted.size(); ++i) {
      IrInstruction& producer = *wanted[i].value.producer;
      int& holder = holder_by_producer.at(producer.id(), 0);
      if (holder == 0) holder = new_holder(producer) + 1;
      holder_of_copy_.push_back(holder - 1);
      ++holders_[holder - 1].pending;
      count_reader(producer, 1);
      pending_.set(i);
    }
    for (int i = wanted.size() - 1; i >= 0; --i) {
      const IrInstruction& phi = *wanted[i].phi;
      if (!writes_temp_register(phi)) continue;
      int& first = first_with_register_.at(phi.dest.number, fixed_bit(phi));
      next_with_register_[i] = first - 1;
      first = i + 1;
    }
    for (int i = 0; i < wanted.size(); ++i) update_ready(i);
  }

  void run() {
    while (last_pending_ >= 0) {
      const int ready = ready_.next_set(0);
      if (ready < 0) {
        break_cycle();
        continue;
      }
      const PendingCopy copy{(*wanted_)[ready].phi, value_of(ready)};
      const int holder = holder_sets_.find(holder_of_copy_[ready]);
      take(ready, holder);
      emit(copy, holder);
    }
  }

 private:
  // The value that copies read, and how many of those copies are still to go out.
  struct Holder {
    IrInstruction* producer = nullptr;
    int pending = 0;
  };

  int new_holder(IrInstruction& producer) {
    holders_.push_back({&producer, 0});
    holder_sets_.grow(holders_.size());
    return holders_.size() - 1;
  }

  IrInstruction& producer_of(int copy) { return *holders_[holder_sets_.find(holder_of_copy_[copy])].producer; }

  IrOperand value_of(int copy) {
    IrOperand value = (*wanted_)[copy].value;
    value.producer = &producer_of(copy);
    return value;
  }

  void count_reader(const IrInstruction& producer, int count) {
    if (writes_temp_register(producer)) readers_.at(producer.dest.number, fixed_bit(producer)) += count;
  }

  // Whether no other copy has yet to read the register that this one writes.
  bool is_ready(int copy) {
    const IrInstruction& phi = *(*wanted_)[copy].phi;
    if (!writes_temp_register(phi)) return true;
    const int own = same_register(producer_of(copy), phi) ? 1 : 0;
    return readers_.get(phi.dest.number, fixed_bit(phi)) == own;
  }

  void update_ready(int copy) {
    if (pending_.test(copy) && is_ready(copy)) {
      ready_.set(copy);
    } else {
      ready_.reset(copy);
    }
  }

  // The copies into the producer's register, whose readiness follows the count of its readers.
  void update_writers_of(const IrInstruction& producer) {
    if (!writes_temp_register(producer)) return;
    for (int copy = first_with_register_.get(producer.dest.number, fixed_bit(producer)) - 1; copy >= 0;
         copy = next_with_register_[copy]) {
      update_ready(copy);
    }
  }

  void take(int copy, int holder) {
    pending_.reset(copy);
    ready_.reset(copy);
    while (last_pending_ >= 0 && !pending_.test(last_pending_)) --last_pending_;
    --holders_[holder].pending;
    count_reader(*holders_[holder].producer, -1);
    update_writers_of(*holders_[holder].producer);
  }

  // The holder's copies read the value from another producer from now on.
  void move_holder(int holder, IrInstruction& producer) {
    Holder& moved = holders_[holder];
    IrInstruction& old = *moved.producer;
    count_reader(old, -moved.pending);
    count_reader(producer, moved.pending);
    moved.producer = &producer;
    update_writers_of(old);
    update_writers_of(producer);
  }

  void break_cycle() {
    const IrInstruction& blocked = *(*wanted_)[last_pending_].phi;
    int saved = -1;
    for (const int copy : pending_) {
      const int holder = holder_sets_.find(holder_of_copy_[copy]);
      if (holder == saved || !same_register(*holders_[holder].producer, blocked)) continue;
      if (saved < 0) saved = new_holder(insert_ssa_copy(*place_, ALL_LANES, *holders_[holder].producer));
      const int moved = holders_[holder].pending;
      IrInstruction& old = *holders_[holder].producer;
      holders_[holder].pending = 0;
      holder_sets_.link(saved, holder);
      holders_[saved].pending += moved;
      count_reader(old, -moved);
      count_reader(*holders_[saved].producer, moved);
      update_writers_of(old);
    }
    if (saved >= 0) update_writers_of(*holders_[saved].producer);
  }

  void emit(const PendingCopy& wanted, int holder) {
    IrInstruction& phi = *wanted.phi;
    IrInstruction& copy = insert_ssa_copy(*place_, phi.written_lanes(), wanted.value);
    copy.dest.number = phi.dest.number;
    copy.flags.set(InstructionFlag::FIXED_DESTINATION, phi.has(InstructionFlag::FIXED_DESTINATION));
    phi.set_source(source_, copy);

    // The value now has a second home, which frees its first for overwriting.
    if (phi.written_lanes().full() && is_plain_move(copy)) move_holder(holder, copy);
  }

  Block* place_;
  const Vector<PendingCopy>* wanted_;
  int source_;
  BitSet pending_;  // by the copy's place in the edge's list
  BitSet ready_;
  Vector<int> holder_of_copy_;
  Vector<Holder> holders_;
  UnionFind holder_sets_;
  PairMap<int> readers_;              // by register number and whether it is fixed
  PairMap<int> first_with_register_;  // one more than the first copy into the register
  Vector<int> next_with_register_;
  int last_pending_;
};

// The copies of one edge into a join.
class EdgeCopies {
 public:
  EdgeCopies(Block& join, int edge) : source_(edge + 1), wanted_(join.unit().scratch()) {
    for (IrInstruction& phi : join.phis()) {
      if (needs_copy(phi, phi.source(source_))) wanted_.push_back({&phi, phi.source(source_)});
    }
  }

  void sequence_at_end_of(Block& place) const { CopyOrder(place, wanted_, source_).run(); }

 private:
  int source_;
  Vector<PendingCopy> wanted_;
};

// Which of a join's edges each is, and which of a subroutine's call sites, counted once for all the blocks: a join
// that many blocks reach, or a subroutine called from many places, would otherwise cost a search for each of them.
class EdgeNumbers {
 public:
  explicit EdgeNumbers(ShaderUnit& unit)
      : edges_(unit.scratch()), call_sites_(unit.scratch(), unit.block_id_count(), -1) {
    for (Block& join : unit.blocks()) {
      for (int edge = 0; edge < join.predecessors.size(); ++edge) {
        int& number = edges_.at(join.predecessors[edge]->id(), join.id());
        if (number == 0) number = edge + 1;
      }
    }
    for (SubrEntryBlock* entry : unit.subroutine_entries) {
      for (int site = entry->call_sites.size() - 1; site >= 0; --site)
        call_sites_[entry->call_sites[site]->id()] = site;
    }
  }

  int edge(const Block& from, const Block& join) const { return edges_.get(from.id(), join.id()) - 1; }
  int call_site(const CallBlock& call) const { return call_sites_[call.id()]; }

 private:
  PairMap<int> edges_;      // one more than the first edge from the one block into the other
  Vector<int> call_sites_;  // by block id
};

void sequence_block_copies(Block& block, const EdgeNumbers& numbers) {
  if (CallBlock* call = block.as<CallBlock>()) {
    return EdgeCopies(*call->callee, numbers.call_site(*call)).sequence_at_end_of(block);
  }

  for (Block* join : block.successors) {
    if (join->is_subroutine_entry()) continue;
    const EdgeCopies copies(*join, numbers.edge(block, *join));
    if (is_loop_exit_block(block)) {
      for (Block* place : block.predecessor()->predecessors) copies.sequence_at_end_of(*place);
    } else {
      copies.sequence_at_end_of(block.is_jump() ? *block.predecessor() : block);
    }
  }
}

}  // namespace

// In preorder, the copies into a loop's header come before those for its exit, which read the header's phis.
void leave_ssa(ShaderUnit& unit) {
  const EdgeNumbers numbers(unit);
  // What orders the copies of one block is gone before the next, so it need not pile up over the whole unit.
  const Arena::Mark before_block = unit.scratch().mark_for_repeated_work();
  for (Block* block : get_block_order(unit)) {
    sequence_block_copies(*block, numbers);
    unit.scratch().release_to(before_block);
  }
  unit.flags.clear(UnitFlag::SSA);
  unit.flags.set(UnitFlag::SSA_LEFT);
}

}  // namespace tessu::compiler
