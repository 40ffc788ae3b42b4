/*
 * Moves the nodes of a finished cycle group back into the block, in front of its end marker. A
 * commit order of 0 means that a node is not back yet, and the passes over the group use it to
 * insert a node once: constant setup goes first, then the groups that members read, then the rest.
 * The GROUPED flag ties an instruction to the one after it, so it is set on insertion and taken
 * off the last of the group.
 */
#include "compiler/backend/schedule/issue/commit.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// The reader names what it reads through a mix or a group, so that later passes see those uses where they happen.
void flatten_grouping_sources(IrInstruction& instruction) {
  if (instruction.is(OpcodeCategory::MIX)) return;
  for (int i : instruction.source_indices()) {
    const IrInstruction* wrapper = instruction.producer(i);
    if (!wrapper || !is_mix_or_group(*wrapper)) continue;
    // One level of nesting is opened: the reader of a mix of c and a group of a and b gains c, a
    // and b as sources.
    for (const IrOperand& source : wrapper->sources()) {
      if (!source.producer || !is_group(*source.producer)) {
        instruction.insert_source(source);
        continue;
      }
      for (const IrOperand& inner : source.producer->sources()) instruction.insert_source(inner);
    }
  }
}

bool sets_up_constant_read(const IrInstruction& instruction) {
  return is_ck_write(instruction) || index_move_to_kc(instruction);
}

// The groups that the node is the first to read go in front of it.
void commit_groups_read_by(SchedulerState& state, const SchedNode& node) {
  for (const SchedEdge* edge : node.in_edges) {
    SchedNode& producer = *edge->from;
    if (!edge->is_data() || !is_group(*producer.instruction) || producer.commit_order != 0) continue;
    commit_before(state, producer, state.block->end_marker());
    // Once it is part of a mix, the group is no longer a candidate for combine_lane_selects to
    // replace by an add.
    if (node.instruction->is(OpcodeCategory::MIX)) state.unmerged_groups.remove(&producer);
  }
}

bool takes_clause_hint(const SchedulerState& state, const IrInstruction& read) {
  if (read.is(Opcode::WINDOW_READ, Opcode::WINDOW_READ_INDEXED)) return state.option_enabled(Option::CLAUSE_HINT_A);
  return read.is(OpcodeCategory::INDEXED_READ_ALT) && state.option_enabled(Option::CLAUSE_HINT_B);
}

// The reads of a clause that has just ended get the hint, unless its last other fetch is a vertex fetch.
void hint_clause_ending_at(const SchedulerState& state, IrInstruction& last) {
  if (is_alu_operation(last) || is_block_marker(last)) return;
  IrInstruction* first = &last;
  while (!first->has(InstructionFlag::CLAUSE_BOUNDARY) && !is_block_marker(*first->prev())) first = first->prev();

  const Range<Block::Instructions::Backward> clause{Block::Instructions::Backward(&last),
                                                    Block::Instructions::Backward(first->prev())};
  // Walks from the end and lets the first deciding fetch settle it. If a texture fetch is followed
  // by a WINDOW_READ fetch that takes no hint, the latter is met first and nothing is marked; the
  // other way round, the reads get the hint. A clause with neither gets it too.
  for (const IrInstruction& fetch : clause) {
    if (takes_clause_hint(state, fetch)) continue;
    if (fetch.is(OpcodeCategory::WINDOW_READ)) return;
    if (is_texture_fetch(fetch)) break;
  }
  for (IrInstruction& read : clause) {
    if (takes_clause_hint(state, read)) read.flags.set(InstructionFlag::CLAUSE_HINT);
  }
}

}  // namespace

void commit_before(SchedulerState& state, SchedNode& node, IrInstruction& position) {
  // Counts up before storing, so the first node gets 1 and 0 keeps its meaning.
  node.commit_order = ++state.commit_count;
  link_committed_node(state.graph, node);
  insert_before(position, *node.instruction).flags.set(InstructionFlag::GROUPED);
}

IrInstruction* commit_issue_group(SchedulerState& state) {
  const CycleGroup& group = state.group;
  IrInstruction& end = state.block->end_marker();
  // Kept for two uses: if it is still in front of the end marker afterwards, nothing was inserted;
  // otherwise it is the last instruction before this group, where a clause may have ended.
  IrInstruction& before = *end.prev();
  state.registers.assign_group_registers(group);

  bool begins_clause = false;
  group.for_each_member([&](SchedNode& node) {
    if (sets_up_constant_read(*node.instruction)) commit_before(state, node, end);
  });
  group.for_each_member([&](const SchedNode& node) { commit_groups_read_by(state, node); });
  group.for_each_member([&](SchedNode& node) {
    if (node.commit_order != 0) return;
    commit_before(state, node, end);
    flatten_grouping_sources(*node.instruction);
    begins_clause |= node.instruction->has(InstructionFlag::CLAUSE_BOUNDARY);
  });
  if (end.prev() == &before) return nullptr;

  end.prev()->flags.clear(InstructionFlag::GROUPED);
  state.registers.release_dead_values(group, state.cycle, state.previous_cycle);
  if (begins_clause && (state.option_enabled(Option::CLAUSE_HINT_A) || state.option_enabled(Option::CLAUSE_HINT_B))) {
    hint_clause_ending_at(state, before);
  }
  return end.prev();
}

void commit_leftovers(SchedulerState& state) {
  for (SchedNode* node : state.graph.nodes()) {
    IrInstruction& instruction = *node->instruction;
    if (node->commit_order != 0 || !instruction.is_live()) continue;
    if (instruction.is_unused()) {
      instruction.erase();
    } else {
      commit_before(state, *node, state.block->end_marker());
      // commit_before ties what it inserts to the next instruction, but a leftover stands on its
      // own.
      instruction.flags.clear(InstructionFlag::GROUPED);
    }
  }
}

}  // namespace tessu::compiler
