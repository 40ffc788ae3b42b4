/*
 * Gives the index of a move a lane of the address register and records what each lane holds.
 * share_index_register first looks for a lane with the same value, channel and conversion, then
 * widens an earlier load, and only then issues a new one. From then on the readers of the move
 * carry edges from the load, and the uses still outstanding tell choose_lane whether the lane may
 * be overwritten. split_index_reads and release_index_records shift those holds to copies or to
 * repeated moves.
 */
#include "compiler/backend/schedule/issue/index_registers.h"

#include "compiler/backend/schedule/issue/constant_slots.h"
#include "compiler/backend/schedule/issue/copies.h"
#include "compiler/backend/schedule/issue/issue.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// What a move is indexed by.
struct Index {
  SchedNode* value;
  int channel;
  IndexConversion conversion;
};

// The producer named by the instruction is only the default: if an in-edge supplies this channel
// to operand 1, the node of that edge wins. A move whose first written lane is z takes its index
// from the z selector of source 1.
Index index_of(SchedulerState& state, const SchedNode& move) {
  const IrInstruction& instruction = *move.instruction;
  const int channel = instruction.source(1).swizzle.filled_with_first()[max(instruction.written_lanes().first(), X)];
  Index index{&state.graph.node_of(*instruction.producer(1)), channel, instruction.index.conversion};
  for (const SchedEdge* edge : move.in_edges) {
    if (edge->is_data() && edge->reading == Reading{1, 0} && edge->lanes.has(channel)) index.value = edge->from;
  }
  return index;
}

// The channel is left to the caller: share_index_register wants it to match too, while
// extend_earlier_load can add another channel of the same value.
bool loads_value(const IndexRecord& record, const Index& index) {
  return record.load && record.value == index.value && record.load->instruction->index.conversion == index.conversion;
}

// The load's own cycle is the floor, so a lane that nobody has read counts as last used when it
// was loaded.
int latest_reader_cycle(const SchedNode& node, int lane) {
  int latest = node.issue_cycle;
  for (const SchedEdge* edge : node.out_edges) {
    if (edge->is_data() && edge->lanes.has(lane)) latest = max(latest, edge->to->issue_cycle);
  }
  return latest;
}

// The reader holds the lane until it issues, and the value too, in case it has to be loaded again.
void hold_lane(SchedulerState& state, int lane, SchedNode& reader) {
  const IndexRecord& record = state.index_records[lane];
  state.graph.add_sched_edge(*record.load, reader, {}, Lanes::only(lane));
  // This edge merely keeps the value alive. If it carried a fetch, is_ready could put a fetching
  // reader off to a later clause.
  state.graph.add_sched_edge(*record.value, reader, {}, Lanes::only(record.channel)).carries_fetch = false;
}

// The readers that `heir` has taken over from a move each give up one hold on the lane.
void let_go_of_lane(SchedulerState& state, const SchedNode& load, int lane, const SchedNode& heir) {
  for (const SchedEdge* use : heir.out_edges) {
    bool found = false;
    state.graph.remove_in_edges(*use->to, [&](const SchedEdge& edge) {
      // One edge goes per use, because read_lane added one per use. A reader of two moves on the
      // same lane holds it twice, and still holds it once after one of the moves is taken over.
      // The exchange stands last so that only a matching edge uses up the turn.
      return edge.from == &load && edge.lanes.has(lane) && use->is_data() && !std::exchange(found, true);
    });
  }
}

void read_lane(SchedulerState& state, int lane, SchedNode& move) {
  IndexRecord& record = state.index_records[lane];
  move.instruction->set_source(1, {*record.load->instruction, Swizzle::replicate(lane)});
  // The moves of a lane are chained through next_reader, which is how split_index_reads and
  // release_index_records find them again.
  move.next_reader = std::exchange(record.readers, &move);
  for (const SchedEdge* use : move.out_edges) {
    if (use->is_data()) hold_lane(state, lane, *use->to);
  }
}

// An empty lane, or else the one that has been idle the longest.
std::optional<int> choose_lane(const SchedulerState& state) {
  std::optional<int> oldest;
  for (int lane = 0; lane < state.index_record_count; ++lane) {
    const SchedNode* load = state.index_records[lane].load;
    if (!load) return lane;
    if (load->outstanding_uses[lane] > 0) continue;
    // Age runs from the cycle of the load, not from the last read: of idle lanes 0 and 1, loaded
    // in cycles 8 and 5, lane 1 is chosen. On a tie the lower lane stays. If no lane is empty or
    // idle, the result is empty.
    if (!oldest || load->issue_cycle < state.index_records[*oldest].load->issue_cycle) oldest = lane;
  }
  return oldest;
}

// A vector load of the same value takes the lane along, if nothing has read the lane since.
bool extend_earlier_load(SchedulerState& state, int lane, const Index& index) {
  if (state.target.has(TargetFlag::SEPARATE_INDEX_LOADS)) return false;
  IndexRecord& record = state.index_records[lane];
  for (const IndexRecord& other : state.index_records) {
    if (&other == &record || !loads_value(other, index)) continue;
    IrInstruction& load = *other.load->instruction;
    if (!load.is(Opcode::INDEX_ROUND, Opcode::INDEX_FLOOR)) continue;
    // The widened load writes this lane in its own, earlier cycle, so the last reader of the old
    // content must have issued before that. For a load in cycle 6, a last read in cycle 5 is fine,
    // and one in cycle 6 rules the load out.
    if (record.load && latest_reader_cycle(*record.load, lane) >= other.load->issue_cycle) continue;

    load.dest.mask |= Lanes::only(lane);
    load.set_swizzle(1, load.source(1).swizzle.with(lane, index.channel));
    record = {other.load, index.value, index.channel};
    return true;
  }
  return false;
}

bool issue_load(SchedulerState& state, int lane, const Index& index, const SchedNode& move) {
  IrInstruction*& pending = state.pending_index_load;
  // A load that was refused stays pending and is handed to make_index_move again at the next
  // attempt; only a different conversion discards it.
  if (pending && pending->index.conversion != index.conversion) std::exchange(pending, nullptr)->erase();
  pending = &state.model.make_index_move(pending, *move.instruction);
  pending->dest = {RegisterFile::A, 0, Lanes::only(lane)};
  IrOperand value = move.instruction->source(1).with_swizzle(Swizzle::replicate(index.channel));
  value.producer = index.value->instruction;
  pending->set_source(1, value);
  if (!state.model.can_accept(*pending) || !state.counter.can_accept(*pending)) return false;

  SchedNode& load = state.graph.create_sched_node(*std::exchange(pending, nullptr), move, state.cycle);
  state.graph.add_sched_edge(*index.value, load, {1, 0}, Lanes::only(index.channel));
  state.index_records[lane] = {&load, index.value, index.channel};
  issue_node(state, load);
  return true;
}

// The move's readers wait for a twin of it, which asks for a lane afresh.
void repeat_move(SchedulerState& state, const IndexRecord& record, int lane, SchedNode& move) {
  IrInstruction& twin = move.instruction->clone();
  // read_lane has replaced the move's own index by the lane, so the original is put together again
  // from the load's operand and the record.
  IrOperand value = record.load->instruction->source(1).with_swizzle(Swizzle::replicate(record.channel));
  value.producer = record.value->instruction;
  twin.set_source(1, value);

  SchedNode& node = state.graph.create_sched_node(twin, move, state.cycle);
  state.graph.add_sched_edge(*record.value, node, {1, 0}, Lanes::only(record.channel));
  hand_over_readers(state, move, node);
  let_go_of_lane(state, *record.load, lane, node);
  // Waking comes last, for the twin may issue at once if another lane holds its index, and
  // read_lane then needs its readers in place.
  wake(state, node);
}

}  // namespace

bool share_index_register(SchedulerState& state, SchedNode& move, bool try_only) {
  // The first move to arrive settles the number of lanes for those after it.
  if (state.index_record_count == 0) {
    const bool single = is_one_of(move.instruction->dest.file, RegisterFile::TBI, RegisterFile::SBI);
    state.index_record_count = single ? 1 : min(state.target.limits.index_read_limit, BlockSchedule::MAX_INDEX_RECORDS);
  }
  if (!move.instruction->producer(1)) state.unit.abort(ErrorCode::BAD_RELATIVE_ADDRESS);
  const Index index = index_of(state, move);
  if (!is_channel(index.channel)) state.unit.abort(ErrorCode::BAD_RELATIVE_ADDRESS);

  for (int lane = 0; lane < state.index_record_count; ++lane) {
    if (!loads_value(state.index_records[lane], index) || state.index_records[lane].channel != index.channel) continue;
    read_lane(state, lane, move);
    return true;
  }
  // With `try_only` no lane is chosen, so only the match above can succeed. Otherwise widening
  // goes first, as it adds no instruction. On failure the move is unchanged, though a refused load
  // may stay pending.
  const std::optional<int> lane = try_only ? std::nullopt : choose_lane(state);
  if (!lane || !(extend_earlier_load(state, *lane, index) || issue_load(state, *lane, index, move))) return false;
  read_lane(state, *lane, move);
  return true;
}

SchedNode* split_index_reads(SchedulerState& state) {
  for (int lane = 0; lane < state.index_record_count; ++lane) {
    for (SchedNode* move = state.index_records[lane].readers; move; move = move->next_reader) {
      if (!move->is_awaited()) continue;
      SchedNode& copy = split_lanes_copy(state, *move);
      let_go_of_lane(state, *state.index_records[lane].load, lane, copy);
      // The copy now holds the lane in place of the readers it serves, so they no longer keep the
      // lane busy once it has issued.
      hold_lane(state, lane, copy);
      wake(state, copy);
    }
  }
  // Looked up after the copies have woken, so one of them may be the answer. On null the copies
  // stay in place all the same.
  SchedNode* best = state.alu_ready.first();
  const bool fits = best && !index_move_to_index_file(*best->instruction) && state.registers.register_reusable(*best) &&
                    state.model.can_accept(*best->instruction) && state.counter.can_accept(*best->instruction);
  return fits ? best : nullptr;
}

void release_index_records(SchedulerState& state) {
  for (int lane = 0; lane < state.index_record_count; ++lane) {
    IndexRecord& record = state.index_records[lane];
    // A load of the current cycle is kept: in cycle 12, a lane loaded in 11 is released and one
    // loaded in 12 stays.
    if (!record.load || record.load->issue_cycle >= state.cycle) continue;
    // The record is emptied first, because repeat_move wakes twins that may ask
    // share_index_register for a lane and would otherwise find the old one.
    const IndexRecord former = std::exchange(record, {});
    for (SchedNode* move = former.readers; move; move = move->next_reader) {
      if (move->is_awaited()) repeat_move(state, former, lane, *move);
    }
  }
  release_constant_slots(state, state.cycle);
  state.insertion_points.clear();
}

}  // namespace tessu::compiler
