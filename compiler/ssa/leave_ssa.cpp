#include "compiler/ssa/leave_ssa.h"

#include "compiler/backend/schedule/model/group_counter.h"
#include "compiler/core/flow/block_order.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/support/pair_map.h"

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

// The copies of one edge into a join.
class EdgeCopies {
 public:
  EdgeCopies(Block& join, int edge) : source_(edge + 1), wanted_(join.unit().scratch()) {
    for (IrInstruction& phi : join.phis()) {
      if (needs_copy(phi, phi.source(source_))) wanted_.push_back({&phi, phi.source(source_)});
    }
  }

  void sequence_at_end_of(Block& place) const {
    Vector<PendingCopy> pending(place.unit().scratch(), wanted_);
    PairMap<int> readers(place.unit().scratch());  // by register number and whether it is fixed
    while (!pending.empty()) {
      const int ready = find_ready(pending, readers);
      if (ready < 0) {
        break_cycle(place, pending);
        continue;
      }
      const PendingCopy copy = pending[ready];
      pending.erase(ready);
      emit(place, copy, pending);
    }
  }

 private:
  // The first whose destination no other copy has yet to read; -1 when all wait for one another. The readers of each
  // register are counted once for all the copies, so that a long chain that waits on its last link costs a walk
  // along it rather than one for each of its links.
  static int find_ready(const Vector<PendingCopy>& pending, PairMap<int>& readers) {
    readers.clear();
    for (const PendingCopy& copy : pending) {
      const IrInstruction& source = *copy.value.producer;
      if (writes_temp_register(source)) ++readers.at(source.dest.number, fixed_bit(source));
    }
    for (int i = 0; i < pending.size(); ++i) {
      const IrInstruction& phi = *pending[i].phi;
      if (!writes_temp_register(phi)) return i;
      const int own = same_register(*pending[i].value.producer, phi) ? 1 : 0;
      if (readers.get(phi.dest.number, fixed_bit(phi)) == own) return i;
    }
    return -1;
  }

  static int fixed_bit(const IrInstruction& instruction) {
    return instruction.has(InstructionFlag::FIXED_DESTINATION) ? 1 : 0;
  }

  static void break_cycle(Block& place, Vector<PendingCopy>& pending) {
    const IrInstruction& blocked = *pending.back().phi;
    IrInstruction* saved = nullptr;
    for (PendingCopy& copy : pending) {
      if (!same_register(*copy.value.producer, blocked)) continue;
      if (!saved) saved = &insert_ssa_copy(place, ALL_LANES, *copy.value.producer);
      copy.value.producer = saved;
    }
  }

  void emit(Block& place, const PendingCopy& wanted, Vector<PendingCopy>& pending) const {
    IrInstruction& phi = *wanted.phi;
    IrInstruction& copy = insert_ssa_copy(place, phi.written_lanes(), wanted.value);
    copy.dest.number = phi.dest.number;
    copy.flags.set(InstructionFlag::FIXED_DESTINATION, phi.has(InstructionFlag::FIXED_DESTINATION));
    phi.set_source(source_, copy);

    // The value now has a second home, which frees its first for overwriting.
    if (!phi.written_lanes().full() || !is_plain_move(copy)) return;
    for (PendingCopy& other : pending) {
      if (other.value.producer == wanted.value.producer) other.value.producer = &copy;
    }
  }

  int source_;
  Vector<PendingCopy> wanted_;
};

void sequence_block_copies(Block& block) {
  if (CallBlock* call = block.as<CallBlock>()) {
    return EdgeCopies(*call->callee, call->callee->call_sites.index_of(call)).sequence_at_end_of(block);
  }

  for (Block* join : block.successors) {
    if (join->is_subroutine_entry()) continue;
    const EdgeCopies copies(*join, join->predecessors.index_of(&block));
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
  for (Block* block : get_block_order(unit)) sequence_block_copies(*block);
  unit.flags.clear(UnitFlag::SSA);
  unit.flags.set(UnitFlag::SSA_LEFT);
}

}  // namespace tessu::compiler
