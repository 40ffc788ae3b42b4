/*
 * Makes the moves, twins and adds that are slipped in when a value sits in the wrong register or
 * an instruction reads too much from one file. The usual pattern is to make a node without edges,
 * hand over the readers that have not issued, and only then add the data edge from the original to
 * the copy. With that edge added first, the handover would take the copy for a reader and make it
 * read itself. Readers that have issued keep the original.
 */
#include "compiler/backend/schedule/issue/copies.h"

#include "compiler/backend/schedule/issue/issue.h"
#include "compiler/backend/schedule/state/priorities.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// A move of the lanes, with its node but without edges or a value group.
SchedNode& insert_split_copy(SchedulerState& state, SchedNode& source, Lanes lanes, const SchedNode& model) {
  // The lanes may still be empty: GroupSplitter fills in the mask and the swizzle later.
  const IrOperand value(*source.instruction, Swizzle::identity_on(lanes));
  return state.graph.create_sched_node(state.unit.new_instruction(Opcode::MOVE, lanes, {value}), model, state.cycle);
}

void redirect_sources(IrInstruction& reader, const IrInstruction& from, IrInstruction& to) {
  for (int i : reader.all_source_indices()) {
    if (reader.producer(i) == &from) reader.set_producer(i, &to);
  }
}

// A mix or a group that has issued can no longer change, so its reader gets a twin of it that reads the new producer.
void repeat_wrapper(SchedulerState& state, const SchedEdge& edge, SchedNode& from, SchedNode& to) {
  SchedNode& reader = *edge.to;
  const Reading outer{edge.reading.operand, 0};
  IrInstruction& wrapper = *reader.instruction->producer(outer.operand);
  SchedNode& wrapper_node = state.graph.node_of(wrapper);
  // Nothing is repeated for a wrapper that has not issued, or for one that no longer reads the old
  // producer, as when an earlier edge of the same reader has already put a twin in place.
  if (!wrapper_node.is_issued() || wrapper.producer(edge.reading.sub_operand) != from.instruction) return;

  IrInstruction& twin = wrapper.clone();
  redirect_sources(twin, *from.instruction, *to.instruction);
  reader.instruction->set_producer(outer.operand, &twin);
  SchedNode& twin_node = state.graph.create_sched_node(twin, from, 0);
  state.graph.add_sched_edge(to, twin_node, {edge.reading.sub_operand, 0}, edge.lanes);
  // The reader's own edge from the wrapper has sub-operand 0, and has to follow the operand to the
  // twin.
  for (SchedEdge* in : reader.in_edges) {
    if (in->from == &wrapper_node && in->reading == outer) state.graph.change_producer(*in, twin_node);
  }
}

// Carries out split_value_group.
class GroupSplitter {
 public:
  GroupSplitter(SchedulerState& state, SchedNode& first)
      : state_(state),
        group_(new_value_group(state.unit, first)),
        copies_(state.unit.scratch()),
        shares_copies_(!first.follows_split) {}

  void run() {
    // Runs by index because bring_over adds members on the way, and their readings have to be
    // followed as well. The copies are finished afterwards, when they can gain no more lanes.
    for (int i = 0; i < group_.members.size(); ++i) {
      for (const SchedEdge* edge : group_.members[i]->out_edges) {
        for_each_fellow_edge(*edge, [&](SchedEdge& fellow) { bring_over(fellow); });
      }
    }
    for (const Copy& copy : copies_) finish(copy);
  }

 private:
  struct Copy {
    SchedNode* original;
    SchedNode* node;
  };

  // Another reading needs the write in the old register, together with one that is there already. That reading may
  // be another source of the very reader that is brought over.
  static bool has_fixed_co_producer(const SchedNode& write, const SchedEdge& except) {
    bool found = false;
    for (const SchedEdge* edge : write.out_edges) {
      if (edge->to == except.to && edge->reading == except.reading) continue;
      // One issued write among the fellows is enough to pin the register.
      for_each_fellow_edge(*edge, [&](const SchedEdge& fellow) { found |= fellow.from->is_issued(); });
    }
    return found;
  }

  SchedNode* existing_copy(const SchedNode& original) const {
    for (const Copy& copy : copies_) {
      if (copy.original == &original) return copy.node;
    }
    return nullptr;
  }

  void bring_over(SchedEdge& edge) {
    SchedNode& write = *edge.from;
    // A write in the group is already where it should be, and an issued reader can no longer
    // change. Copies made here are passed over because they join the group in finish.
    if (write.value_group == &group_ || edge.to->is_issued() || is_copy(write)) return;
    SchedNode* copy = shares_copies_ ? existing_copy(write) : nullptr;
    // A write that has not issued and is not pinned by another reading joins the group itself,
    // which costs no instruction.
    if (!copy && !write.is_issued() && !has_fixed_co_producer(write, edge)) return group_.add(write);

    if (!copy) copy = copies_.push_back({&write, &insert_split_copy(state_, write, Lanes(), *edge.to)}).node;
    // The copy starts without lanes and gains those of each reading it serves: x for one and z for
    // another leave a mask of xz.
    copy->instruction->dest.mask |= edge.lanes;
    IrInstruction& reader = *edge.to->instruction;
    if (edge.reading.sub_operand == 0) reader.set_producer(edge.reading.operand, copy->instruction);
    state_.graph.change_producer(edge, *copy);
  }

  bool is_copy(const SchedNode& node) const {
    return any_of(copies_, [&](const Copy& copy) { return copy.node == &node; });
  }

  void finish(const Copy& copy) {
    SchedNode& node = *copy.node;
    // A later split that starts from this node will make separate copies instead of shared ones.
    node.follows_split = true;
    // The mask is final by now, so the swizzle, and further down the lanes of the data edge, can
    // be taken from it.
    node.instruction->set_swizzle(1, Swizzle::identity_on(node.written_lanes()));
    group_.add(node);
    state_.model.uncount_node(node);
    classify_node(state_, node);
    state_.graph.add_sched_edge(*copy.original, node, {1, 0}, node.written_lanes());
    wake(state_, node);
  }

  SchedulerState& state_;
  ValueGroup& group_;
  Vector<Copy> copies_;
  // A shared copy ties its readings to one register. Once that has failed, they may be what is in each other's way.
  bool shares_copies_;
};

// Source i reads a copy, which takes over the node's dependences for it and is answered.
SchedNode& copy_source(SchedulerState& state, SchedNode& node, int i) {
  IrInstruction& instruction = *node.instruction;
  const Lanes lanes = instruction.source(i).swizzle.components();
  SchedNode& copy = insert_split_copy(state, state.graph.node_of(*instruction.producer(i)), lanes, node);
  start_local_value(state, copy);
  // The predicate also does the moving: it gives the copy an edge for the same lanes before it
  // answers that the old one may go. The sub-operand is kept, so a value read through a mix or a
  // group is still recorded as read through it, now by source 1 of the copy.
  state.graph.remove_in_edges(node, [&](const SchedEdge& edge) {
    if (!edge.is_data() || edge.reading.operand != i) return false;
    state.graph.add_sched_edge(*edge.from, copy, {1, edge.reading.sub_operand}, edge.lanes);
    return true;
  });
  instruction.set_producer(i, copy.instruction);
  state.graph.add_sched_edge(copy, node, {i, 0}, lanes);
  return copy;
}

IrInstruction* register_read_by(const IrInstruction& instruction, int i, RegisterFile file) {
  IrInstruction* producer = instruction.producer(i);
  // Looks through a mix at its first source only.
  if (producer && producer->is(OpcodeCategory::MIX)) producer = producer->producer(1);
  return producer && producer->dest.file == file ? producer : nullptr;
}

bool name_one_register(const IrInstruction& a, const IrInstruction& b) {
  return a.dest.number == b.dest.number &&
         a.has(InstructionFlag::FIXED_DESTINATION) == b.has(InstructionFlag::FIXED_DESTINATION);
}

// A value from a block that is yet to be scheduled can still change its file.
bool has_settled_register(const SchedulerState& state, const IrInstruction& producer) {
  if (producer.is_phi()) return producer.has(InstructionFlag::FIXED_DESTINATION);
  // Walks back from the current block. Meeting the producer's block means that it is this one or
  // an earlier one; running off the front means that it comes later.
  const Block* block = state.block;
  while (block && block != producer.block()) block = block->prev();
  return block != nullptr;
}

// An instruction reads one register of file Rt. The one that is hardest to move stays.
SchedNode* separate_third_bank_reads(SchedulerState& state, SchedNode& node) {
  const IrInstruction& instruction = *node.instruction;
  const IrInstruction* staying = nullptr;
  for (int i : instruction.source_indices()) {
    const IrInstruction* producer = register_read_by(instruction, i, RegisterFile::RT);
    // Takes the first source found and lets each settled one after it take over: of an unsettled
    // a, a settled b and a settled c, c stays.
    if (producer && (!staying || has_settled_register(state, *producer))) staying = producer;
  }
  for (int i : instruction.source_indices()) {
    IrInstruction* producer = register_read_by(instruction, i, RegisterFile::RT);
    if (!producer || name_one_register(*producer, *staying)) continue;
    // A settled register can only be avoided by a copy, and the first copy ends the call, even if
    // more sources differ. An unsettled one changes its file in place and the loop goes on, so
    // null means that no copy was made.
    if (has_settled_register(state, *producer)) return &copy_source(state, node, i);
    producer->dest.file = RegisterFile::R;
  }
  return nullptr;
}

// The add takes over the group's reads and its readers, who no longer read through it.
SchedNode& replace_group(SchedulerState& state, SchedNode& group, IrInstruction& add) {
  SchedNode& node = state.graph.create_sched_node(add, group, state.cycle);
  start_local_value(state, node);
  for (const SchedEdge* edge : group.in_edges) {
    if (edge->is_data()) state.graph.add_sched_edge(*edge->from, node, edge->reading, edge->lanes);
  }
  for (const SchedEdge* use : group.out_edges) {
    if (!use->is_data() || use->to->is_issued()) continue;
    // Drops the edges by which the reader saw the group's sources through it, since the add now
    // delivers one result. This has to come before the handover, which takes these readers off the
    // group's list.
    state.graph.remove_in_edges(*use->to, [&](const SchedEdge& edge) {
      return edge.reading.operand == use->reading.operand && edge.reading.sub_operand > 0;
    });
  }
  hand_over_readers(state, group, node);
  return node;
}

}  // namespace

void start_local_value(SchedulerState& state, SchedNode& node) {
  if (state.option_enabled(Option::SCHEDULER_REGISTERS)) new_value_group(state.unit, node);
}

void hand_over_readers(SchedulerState& state, SchedNode& from, SchedNode& to) {
  // Works on a copy of the list, because change_producer takes edges out of the original while the
  // loop runs.
  for (SchedEdge* edge : PtrVector<SchedEdge>(state.unit.scratch(), from.out_edges)) {
    if (edge->to->is_issued()) continue;
    if (edge->reading.sub_operand > 0) repeat_wrapper(state, *edge, from, to);
    redirect_sources(*edge->to->instruction, *from.instruction, *to.instruction);
    state.graph.change_producer(*edge, to);
  }
}

void split_value_group(SchedulerState& state, SchedNode& node) { GroupSplitter(state, node).run(); }

void split_node_copy(SchedulerState& state, SchedNode& node) {
  SchedNode& copy = insert_split_copy(state, node, node.written_lanes(), node);
  // The copy joins the node's present value group before start_local_value can give the node
  // another. The waiting readers then read the copy in the old group, and the node's own result
  // can go elsewhere.
  node.value_group->add(copy);
  start_local_value(state, node);
  hand_over_readers(state, node, copy);
  state.graph.add_sched_edge(node, copy, {1, 0}, node.written_lanes());
}

SchedNode& split_lanes_copy(SchedulerState& state, SchedNode& node) {
  // Taken before the handover, after which these readers no longer wait for the node. Unlike in
  // split_node_copy, the node keeps its value group and the copy gets the new one.
  const Lanes lanes = node.awaited_lanes();
  SchedNode& copy = insert_split_copy(state, node, lanes, node);
  start_local_value(state, copy);
  hand_over_readers(state, node, copy);
  state.graph.add_sched_edge(node, copy, {1, 0}, lanes);
  return copy;
}

SchedNode* copy_conflicting_source(SchedulerState& state, SchedNode& node) {
  const IrInstruction& instruction = *node.instruction;
  const bool reads_three_of_file_r =
      instruction.source_count() > 2 && !instruction.is(Opcode::MAD) &&
      all_of(from_to(1, 3), [&](int i) { return register_read_by(instruction, i, RegisterFile::R) != nullptr; });
  if (!reads_three_of_file_r) return separate_third_bank_reads(state, node);

  // Reading the first source from file Rt instead leaves two reads of file R.
  SchedNode& copy = copy_source(state, node, 1);
  copy.instruction->dest.file = RegisterFile::RT;
  copy.inserted_copy = true;
  return &copy;
}

SchedNode* combine_lane_selects(SchedulerState& state) {
  // A group with fewer than two sources cannot become an add, and one that no reader waits for is
  // not worth replacing.
  state.unmerged_groups.remove_if(
      [](const SchedNode* group) { return group->instruction->source_count() < 2 || !group->is_awaited(); });

  for (SchedNode* group : state.unmerged_groups) {
    if (group->issue_cycle == state.cycle) continue;
    const IrInstruction& sum = *group->instruction;
    // A subtraction becomes the addition of a negated operand: a - b is issued as a + (-b).
    const IrOperand second = sum.source(2).negated_if(sum.is(Opcode::GROUP_SUBTRACT));
    IrInstruction& add = state.unit.new_instruction(Opcode::ADD, sum.dest.mask, {sum.source(1), second});
    // The add is built so that it can be tested, and is erased again if the model or the counter
    // refuses it. The first that fits ends the search, so one call replaces at most one group.
    if (state.model.can_accept(add) && state.counter.can_accept(add)) return &replace_group(state, *group, add);
    add.erase();
  }
  return nullptr;
}

}  // namespace tessu::compiler
