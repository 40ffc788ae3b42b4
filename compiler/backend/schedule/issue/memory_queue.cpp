/*
 * Keeps memory accesses in the order of their issue and has their results read oldest first.
 * issue_node enters an access; a reader is ready only while its access is at the front, is then
 * noted by note_queue_reader and handed out by select_queue_reader. Between cycles
 * tidy_memory_queue drops a front that nobody awaits, while drain_lds_queue empties the whole
 * queue. A reader loses its POPS_QUEUE flag when the result must stay for others.
 */
#include "compiler/backend/schedule/issue/memory_queue.h"

#include "compiler/backend/schedule/issue/commit.h"
#include "compiler/backend/schedule/issue/copies.h"
#include "compiler/backend/schedule/issue/issue.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

constexpr int QUEUE_LATENCY = 5;

bool leaves_result(const IrInstruction& access) { return is_lds_read(access) || index_move_from_lds(access); }

// These keep a place in the order but leave nothing to read, so tidy_memory_queue drops them once
// they reach the front.
bool only_passes_through(const IrInstruction& access) {
  return access.is(OpcodeCategory::MEMORY, OpcodeCategory::MEMORY_PAIRED, OpcodeCategory::MEMORY_TERNARY);
}

// The queue cannot wait for a register.
void free_register_of(SchedulerState& state, SchedNode& reader) {
  if (!state.registers.can_write_now(reader)) split_node_copy(state, reader);
}

void commit_and_clear(SchedulerState& state) {
  commit_issue_group(state);
  state.group.clear();
}

// Issues the readers of one access as if their cycles had not passed. `written` are the lanes that the group has used.
void take_result_late(SchedulerState& state, const SchedNode& access, Lanes& written) {
  // The loop walks a copy of the list, so edges that change on the way do not disturb it.
  for (const SchedEdge* edge : PtrVector<SchedEdge>(state.unit.scratch(), access.out_edges)) {
    SchedNode& reader = *edge->to;
    if (!edge->is_data() || reader.is_issued() || reader.unsatisfied_predecessors > 0) continue;
    // The open group cannot take this reader, so it is closed. Its members that read the same
    // access must not pop the result, which the next group still needs.
    if (written.overlaps(reader.written_lanes()) || !state.model.can_accept(*reader.instruction)) {
      state.group.for_each_slotted([&](SchedNode& member) {
        if (member.instruction->producer(1) == access.instruction)
          member.instruction->flags.clear(InstructionFlag::POPS_QUEUE);
      });
      commit_and_clear(state);
      state.model.reset();
      written = {};
    }
    free_register_of(state, reader);
    written |= reader.written_lanes();
    state.model.accept(*reader.instruction);
    state.model.place_in_group(reader, state.group);
    // The cycle given lies in the past: for an access of cycle 10, a reader taken in cycle 20 gets
    // min(19, 15) = 15, and one taken in cycle 12 gets min(11, 15) = 11.
    retire_node(state, reader, min(state.cycle - 1, access.issue_cycle + QUEUE_LATENCY));
    release_successors(state, reader);
  }
}

}  // namespace

void enqueue_memory_access(SchedulerState& state, SchedNode& node) {
  if (leaves_result(*node.instruction) || only_passes_through(*node.instruction)) state.memory_queue.push_back(&node);
}

bool has_turn_at_queue(const SchedulerState& state, const SchedNode& node) {
  if (state.memory_queue.empty()) return true;
  // Source 0 means that the node reads nothing from the queue, so the order does not concern it.
  const int source = find_lds_q_source(*node.instruction);
  return source == 0 || node.instruction->producer(source) == state.memory_queue.front()->instruction;
}

void note_queue_reader(SchedulerState& state, SchedNode& node) {
  const int source = state.memory_queue.empty() ? 0 : find_lds_q_source(*node.instruction);
  if (source == 0) return;
  // One slot is for readers of lane x, the other for the rest, such as the y half of a merged
  // read. The first to come keeps the slot.
  SchedNode*& first = state.queue_readers[node.instruction->source(source).swizzle.replicated_selector() != X];
  if (!first) first = &node;
}

SchedNode* select_queue_reader(SchedulerState& state) {
  for (SchedNode* reader : state.queue_readers) {
    // A noted reader may have issued or left its list since then.
    if (!reader || reader->is_issued() || !reader->list) continue;
    const bool fits = state.model.group_empty() || state.model.can_accept(*reader->instruction) ||
                      (reader->pairable && state.model.find_partner(*reader, state.graph.nodes()));
    if (!fits) continue;
    // Done only for the reader that is chosen, since it may insert a copy.
    free_register_of(state, *reader);
    return reader;
  }
  return nullptr;
}

bool merge_lds_read(SchedulerState& state, SchedNode& node) {
  if (!node.instruction->is(Opcode::LDS_READ) || state.memory_queue.empty()) return false;
  SchedNode& queued = *state.memory_queue.back();
  IrInstruction& pair = *queued.instruction;
  // Only the youngest access can grow, and only in the cycle that queued it and while lane y is
  // free.
  if (!pair.is(Opcode::LDS_READ) || queued.issue_cycle != state.cycle || pair.writes_lane(Y)) return false;
  if (!state.model.can_merge_queue_read(queued, node)) return false;

  // The queued read takes the second address, and answers it in lane y.
  pair.dest.mask |= Lanes::only(Y);
  pair.insert_source(node.instruction->source(1));
  // Each data edge moves over to the queued read before the node's instruction is erased, so no
  // operand is left pointing at it.
  for (SchedEdge* edge : PtrVector<SchedEdge>(state.unit.scratch(), node.out_edges)) {
    if (!edge->is_data()) continue;
    IrInstruction& reader = *edge->to->instruction;
    const int i = edge->reading.operand;
    reader.set_source(i, {pair, Swizzle::replicate(Y).restricted_to(reader.source(i).swizzle.used_lanes())});
    state.graph.add_sched_edge(queued, *edge->to, edge->reading, Lanes::only(Y));
    state.graph.remove_lanes(*edge, ALL_LANES);
  }
  // With the instruction gone, retire_node skips the register bookkeeping. The node gets no place
  // in the queue, as the entry of the pair answers for both.
  node.instruction->erase();
  retire_node(state, node, state.cycle);
  release_successors(state, node);
  return true;
}

void tidy_memory_queue(SchedulerState& state) {
  PtrVector<SchedNode>& queue = state.memory_queue;
  if (queue.empty()) return;
  const bool taken = leaves_result(*queue.front()->instruction) && !queue.front()->is_awaited();
  if (taken) queue.erase(0);

  for (SchedNode*& reader : state.queue_readers) {
    if (!reader || !reader->is_issued()) continue;
    // If the x reader has issued while the y reader still waits, the x reader must not pop; the
    // result leaves with a later one.
    if (!taken) reader->instruction->flags.clear(InstructionFlag::POPS_QUEUE);
    reader = nullptr;
  }
  while (!queue.empty() && only_passes_through(*queue.front()->instruction)) queue.erase(0);
}

void drain_lds_queue(SchedulerState& state) {
  // Carried from one access to the next, so that readers of several results can share a group
  // while their lanes do not clash.
  Lanes written;
  while (!state.memory_queue.empty()) {
    const SchedNode& access = *state.memory_queue.front();
    if (leaves_result(*access.instruction)) take_result_late(state, access, written);
    state.memory_queue.erase(0);
  }
  for (SchedNode*& reader : state.queue_readers) reader = nullptr;
  // Nothing written means that no late reader is waiting in the group, so there is nothing to
  // commit.
  if (written.empty()) return;
  commit_and_clear(state);
  state.model.reset();
}

}  // namespace tessu::compiler
