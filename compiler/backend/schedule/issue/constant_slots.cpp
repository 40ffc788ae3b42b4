/*
 * Binds constant reads to the limited windows of a clause. A slot record holds its window, the
 * declaration that opened it and a linked list of the moves that read through it.
 * kc_slots_available tries a node's reads on a copy of the windows, and bind_kc_reads binds them
 * for good, so the first should have agreed before the second is called. When windows close, moves
 * with waiting readers are cloned and start over unbound. When buffers outnumber windows, some
 * constants are copied into earlier groups instead.
 */
#include "compiler/backend/schedule/issue/constant_slots.h"

#include "compiler/backend/schedule/issue/commit.h"
#include "compiler/backend/schedule/issue/copies.h"
#include "compiler/backend/schedule/issue/issue.h"
#include "compiler/backend/schedule/state/priorities.h"
#include "compiler/core/ir/issue_groups.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// A copy of the clause's windows, to try reads on.
struct Windows {
  explicit Windows(const SchedulerState& state)
      : count(min(state.target.limits.extra_resource_count, MAX_CONSTANT_WINDOWS)) {
    for (int i = 0; i < count; ++i) entries[i] = state.constant_slots[i].window;
  }

  bool make_room(const IssueModel& model, const IrInstruction& read) {
    return find_constant_slot(model, read, {entries, count});
  }

  ConstantWindow entries[MAX_CONSTANT_WINDOWS];
  int count;
};

// A bound move is known by its source alone: read_window points source 1 at the declaration, whose
// destination is in file CK.
bool is_unbound_read(const SchedEdge& edge) {
  const IrInstruction& move = *edge.from->instruction;
  return edge.is_data() && index_move_to_kc(move) && move.source_file(1) != RegisterFile::CK;
}

void describe_window(IrInstruction& declaration, const ConstantWindow& window) {
  declaration.index.array = window.slot;
  declaration.index.offset = window.base;
  declaration.index.size = window.size;
  declaration.immediate = window.by_loop;
}

void open_window(SchedulerState& state, ConstantSlotRecord& record, int number, const SchedNode& move) {
  IrInstruction& declaration = state.unit.new_instruction(Opcode::ARRAY_DECL, Destination(RegisterFile::CK, number),
                                                          {move.instruction->source(1)});
  SchedNode& node = state.graph.create_sched_node(declaration, move, state.cycle);
  retire_node(state, node, state.cycle);
  state.model.place_in_group(node, state.group);
  record = {ConstantWindow::around(*move.instruction), &node};
}

void read_window(SchedulerState& state, ConstantSlotRecord& record, SchedNode& move) {
  // The window may have changed to serve this move since the declaration was made, so the
  // declaration's fields are written again at each read.
  describe_window(*record.declaration->instruction, record.window);
  move.instruction->set_producer(1, record.declaration->instruction);
  // Puts the move at the head of the list that replay_kc_reads walks.
  move.next_reader = std::exchange(record.readers, &move);
  move.issue_cycle = state.cycle;
  state.model.place_in_group(move, state.group);
}

void bind_kc_index(SchedulerState& state, SchedNode& move) {
  state.unbound_constant_reads.remove(&move);
  const Windows windows(state);
  for (int i = 0; i < windows.count; ++i) {
    // The copy keeps the order of the slots, so i names the same window in both. The window that
    // is answered replaces the one in the slot.
    const auto serving = window_serving(state.model, windows.entries[i], *move.instruction);
    if (!serving) continue;
    state.constant_slots[i].window = *serving;
    return read_window(state, state.constant_slots[i], move);
  }

  const auto number = free_constant_window(*move.instruction, {windows.entries, windows.count});
  // Reached when no open window serves the move and none is free. place_deferred_kc_copies keeps
  // clear of this by trying the move with make_room first.
  if (!number) state.unit.abort(ErrorCode::UNSUPPORTED);
  open_window(state, state.constant_slots[*number], *number, move);
  read_window(state, state.constant_slots[*number], move);
}

void replay_kc_reads(SchedulerState& state, const ConstantSlotRecord& record) {
  for (SchedNode* move = record.readers; move; move = move->next_reader) {
    // A move that no reader waits for any more is done and needs no twin.
    if (!move->is_awaited()) continue;
    IrInstruction& twin = move->instruction->clone();
    // Points the twin past the declaration to what the declaration itself reads, so
    // is_unbound_read holds for it again and it can be given a new window.
    twin.set_producer(1, record.declaration->instruction->producer(1));
    SchedNode& node = state.graph.create_sched_node(twin, *move, state.cycle);
    hand_over_readers(state, *move, node);
    wake(state, node);
  }
}

int unbound_reads_of(const SchedulerState& state, int slot) {
  int count = 0;
  for (const SchedNode* move : state.unbound_constant_reads) count += move->instruction->index.array == slot;
  return count;
}

int wanted_slot_count(const SchedulerState& state) {
  Vector<int> slots(state.unit.scratch());
  // Counts buffers and not moves: arrays 0, 0 and 2 make two.
  for (const SchedNode* move : state.unbound_constant_reads) slots.push_unique(move->instruction->index.array);
  return slots.size();
}

std::optional<InsertionPoint> take_insertion_point(SchedulerState& state, Lanes lanes) {
  for (int i = 0; i < state.insertion_points.size(); ++i) {
    const InsertionPoint point = state.insertion_points[i];
    // Either the point has all the lanes free, or the copy has a single lane and can go to the
    // scalar unit. A point that is taken leaves the list, so it serves one copy.
    if (!point.free_lanes.covers(lanes) && !(point.scalar_unit_free && lanes.count() == 1)) continue;
    state.insertion_points.erase(i);
    return point;
  }
  return {};
}

// Which registers were free in that cycle is no longer known, so the allocator places the copy.
void copy_in_earlier_group(SchedulerState& state, SchedNode& move, const InsertionPoint& point) {
  // Read before the split, which hands the waiting readers over to the copy and leaves the move
  // with none.
  const Lanes lanes = move.awaited_lanes();
  SchedNode& copy = split_lanes_copy(state, move);
  copy.value_group = nullptr;
  copy.instruction->flags.set(InstructionFlag::GLOBAL);
  state.model.add_lanes(lanes.count());

  // Binding the move adds it and its window to the open group, and they belong with the copy.
  PtrVector<SchedNode>& riders = state.group.riders;
  const int rider_count = riders.size();
  retire_node(state, copy, point.cycle);
  IrInstruction& first = *issue_group_of(*point.last_instruction).first;
  // What was added while the copy retired lies behind the old count. It goes in front of the
  // earlier group's first instruction, and the resize then takes it out of the open group.
  for (int i = rider_count; i < riders.size(); ++i) commit_before(state, *riders[i], first);
  riders.resize(rider_count);

  // With its lanes free, the copy slips in ahead of the group's last instruction. In the scalar
  // unit it becomes the new last one: the former last is tied to it, and its own tie to whatever
  // follows is cleared.
  if (point.free_lanes.covers(lanes)) {
    commit_before(state, copy, *point.last_instruction);
  } else {
    point.last_instruction->flags.set(InstructionFlag::GROUPED);
    commit_before(state, copy, *point.last_instruction->next());
    copy.instruction->flags.clear(InstructionFlag::GROUPED);
  }
  release_successors(state, copy);
}

}  // namespace

bool reads_constant_slot(const SchedNode& node) {
  return any_of(node.in_edges, [](const SchedEdge* edge) { return is_unbound_read(*edge); });
}

bool kc_slots_available(const SchedulerState& state, const SchedNode& node) {
  // One copy serves the whole node, so room taken for one read counts against the next, while the
  // real slots stay as they are.
  Windows windows(state);
  return all_of(node.in_edges, [&](const SchedEdge* edge) {
    if (!is_unbound_read(*edge)) return true;
    // A buffer that is chosen at run time must have been chosen before the clause began.
    const SchedNode& move = *edge->from;
    // If the clause starts in cycle 8 and there is no fetch phase hint, a move with a selector
    // passes with earliest cycle 8 and is refused with 9.
    const bool chosen_too_late = ConstantWindow::around(*move.instruction).selector &&
                                 !state.model.fetch_phase_hint() && move.earliest_cycle > state.counter.clause_start();
    return !chosen_too_late && windows.make_room(state.model, *move.instruction);
  });
}

void bind_kc_reads(SchedulerState& state, const SchedNode& node) {
  if (state.unbound_constant_reads.empty()) return;
  for (const SchedEdge* edge : node.in_edges) {
    // Two edges from the same move bind it once, since it no longer counts as unbound after the
    // first.
    if (is_unbound_read(*edge)) bind_kc_index(state, *edge->from);
  }
}

void release_constant_slots(SchedulerState& state, int before_cycle) {
  for (ConstantSlotRecord& record : state.constant_slots) {
    // For a limit of cycle 12, a window declared in cycle 11 closes and one declared in 12 stays.
    if (record.declaration && record.declaration->issue_cycle < before_cycle) {
      // The record is emptied before the replay runs, so nothing that the replay starts finds the
      // old window in it.
      replay_kc_reads(state, std::exchange(record, {}));
    }
  }
}

void place_deferred_kc_copies(SchedulerState& state, int limit) {
  for (ConstantSlotRecord& record : state.constant_slots) {
    // The windows stay open here and only their readers start over. Clearing the list keeps a
    // later release from replaying the same moves again.
    replay_kc_reads(state, record);
    record.readers = nullptr;
  }

  // Four buffers, two windows and a limit of 3 ask for two copies, one for each buffer too many.
  int wanted = min(limit, wanted_slot_count(state) - Windows(state).count);
  // A snapshot, because binding a move takes it off the list.
  PtrVector<SchedNode> moves(state.unit.scratch(), state.unbound_constant_reads);
  moves.sort([&](const SchedNode* a, const SchedNode* b) { return compare_nodes(state, *a, *b) > 0; });
  for (SchedNode* move : moves) {
    const Lanes lanes = move->awaited_lanes();
    if (wanted <= 0) return;
    // Copying one of several reads of a buffer would still leave the buffer wanting a window, so
    // only a buffer with a single unbound read qualifies.
    if (lanes.empty() || unbound_reads_of(state, move->instruction->index.array) > 1) continue;
    if (!state.model.can_add_lanes(lanes.count(), lanes.has(W))) continue;
    if (!Windows(state).make_room(state.model, *move->instruction)) continue;
    // Asked last, since asking uses the point up.
    if (const auto point = take_insertion_point(state, lanes)) {
      copy_in_earlier_group(state, *move, *point);
      --wanted;
    }
  }
}

}  // namespace tessu::compiler
