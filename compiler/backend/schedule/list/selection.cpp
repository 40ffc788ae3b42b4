/*
 * Picks the next node to issue. Readers of the queue go first; otherwise one walk down the ready
 * list offers each node to the clause, the registers and the issue model, and returns the first
 * that all of them take. Refused nodes move to staging or to a list for splitting, except those
 * that wait for a register, which stay. What the walk noted about its refusals then decides
 * whether a copy or another register can break a deadlock.
 */
#include "compiler/backend/schedule/list/selection.h"

#include "compiler/backend/schedule/issue/constant_slots.h"
#include "compiler/backend/schedule/issue/copies.h"
#include "compiler/backend/schedule/issue/index_registers.h"
#include "compiler/backend/schedule/issue/memory_queue.h"
#include "compiler/backend/schedule/issue/twins.h"
#include "compiler/backend/schedule/list/splitting.h"
#include "compiler/backend/schedule/state/forwarding.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

constexpr int THIRD_BANK_REACH = 4;
constexpr int LATE_COPIES_AT_A_TIME = 2;

// One walk down the ready list.
class Selection {
 public:
  explicit Selection(SchedulerState& state) : state_(state), model_(state.model) {}

  SchedNode* run() {
    NodeList& ready = state_.ready_list();
    for (SchedNode& candidate : ready) {
      // A node that is no longer in this list ends the walk, as going on from it would lead
      // through whichever list holds it now.
      if (candidate.list != &ready) break;
      if (runs_too_far_ahead(candidate)) continue;
      if (SchedNode* chosen = consider(candidate)) return chosen;
      pass_twins_of(candidate);
    }
    return break_deadlock();
  }

 private:
  bool runs_too_far_ahead(const SchedNode& node) const {
    return state_.by_mode([&](bool pressure_mode) {
      if (!pressure_mode || state_.phase.fetching || node.priority > 0) return false;
      // With the lowest candidate at 12 and a window of 10, position 22 may still go and 23 has to
      // wait. Nodes with a priority above zero are exempt, and so is everything during a fetch
      // phase.
      return node.position >
             min(state_.arithmetic.lowest_position, state_.fetches.lowest_position) + model_.position_window();
    });
  }

  // The twins that wait behind a node come next, and fare as it did; only how far ahead they run is theirs.
  void pass_twins_of(const SchedNode& node) const {
    // The answer is dropped, since the call matters only for what `by_mode` makes of the question.
    // Positions rise along a run, so the last twin is the furthest ahead and stands for the
    // others.
    if (&last_twin(node) != &node) runs_too_far_ahead(last_twin(node));
  }

  SchedNode* set_aside(SchedNode& node) {
    node.move_to(state_.staging);
    return nullptr;
  }

  // The node itself, one to issue in its stead, or null.
  SchedNode* consider(SchedNode& node) {
    const IrInstruction& instruction = *node.instruction;
    if (index_move_to_index_file(instruction)) {
      if (share_index_register(state_, node, false)) return &node;
      lacks_index_register_ = true;
      return set_aside(node);
    }
    if (!state_.unbound_constant_reads.empty() && reads_constant_slot(node) && !kc_slots_available(state_, node)) {
      lacks_constant_slot_ = true;
      return set_aside(node);
    }
    if (is_lds_operation(instruction)) {
      // A merged read needs no turn of its own, so there is nothing to issue or to set aside here.
      if (merge_lds_read(state_, node)) return nullptr;
      if (state_.memory_queue.size() >= MEMORY_QUEUE_CAPACITY) return set_aside(node);
    }
    if (!state_.counter.can_accept(instruction)) return set_aside(node);

    // Set only behind the tests for index registers, constant slots and the clause, so that a walk
    // in which all nodes failed those can be told from one that was short of registers.
    any_fits_clause_ = true;
    if (!state_.registers.register_reusable(node)) return nullptr;
    if (clashes_with_open_group(node)) return set_aside(node);

    any_offered_ = true;
    choose_register_file(node);
    if (needs_forwarding(state_, node)) return try_forwarding(state_, node) ? &node : set_aside(node);
    SchedNode* chosen = state_.target.has(TargetFlag::SEPARATE_INDEX_LOADS) ? offer_for_any_slot(node) : offer(node);
    if (!chosen) defer(node);
    return chosen;
  }

  // The writes of a value agree on their file, and a value leaves file Rt when that is out of reach.
  void choose_register_file(SchedNode& node) {
    if (!node.value_group || state_.target.registers.third_bank_register_count == 0) return;
    RegisterFile& file = node.instruction->dest.file;
    // The first member that has issued settles the file for the rest, since its register can no
    // longer change.
    for (const SchedNode* member : node.value_group->members) {
      if (!member->is_issued()) continue;
      file = member->instruction->dest.file == RegisterFile::RT ? RegisterFile::RT : RegisterFile::R;
      return;
    }
    if (file != RegisterFile::RT || node.inserted_copy) return;

    const auto number = state_.registers.choose_register(node);
    // With 120 general registers, numbers up to 123 are accepted and 124 is not. Having no number
    // at all also sends the value to file R.
    if (number && *number < state_.target.registers.general_register_count + THIRD_BANK_REACH) return;
    if (node.issue_class == IssueClass::SCALAR && node.pairable) {
      // The counts depend on what the node can pair with, so it is taken out under its old form
      // and counted again under the new one.
      model_.uncount_node(node);
      model_.make_pairable(node);
      model_.count_node(node);
    }
    file = RegisterFile::R;
  }

  // For a target with one slot on each unit.
  SchedNode* offer(SchedNode& node) {
    if (model_.can_accept(*node.instruction)) return &node;
    if (model_.group_empty()) return force_into_empty_group(node);
    if (!state_.option_enabled(Option::PAIRING)) return nullptr;
    return model_.pair_with_group(node, state_.cycle) || member_gives_way_to(node) ? &node : nullptr;
  }

  // Even an empty group refuses the node, so waiting would not help. A copy of a conflicting
  // source goes first, or the node itself if no copy is needed.
  SchedNode* force_into_empty_group(SchedNode& node) {
    SchedNode* copy = copy_conflicting_source(state_, node);
    return copy ? copy : &node;
  }

  // The group's only member moves to the other unit, if that makes room.
  bool member_gives_way_to(const SchedNode& node) {
    SchedNode* member = state_.group.lone_member();
    if (!member || node.issue_class == IssueClass::BOTH) return false;
    // Worked out once per walk. The walk ends with the first node chosen, so the member stays the
    // same throughout.
    if (!member_can_move_) member_can_move_ = model_.pairable(*member);
    if (!*member_can_move_) return false;

    // Tries the two in reverse order: the new node first, then the member beside it. The group is
    // then put back with the member alone, whatever the outcome, so this only answers the
    // question.
    model_.reopen_group();
    model_.accept(*node.instruction);
    const bool moved = model_.pair_with_group(*member, state_.cycle);
    model_.reopen_group();
    model_.accept(*member->instruction);
    return moved;
  }

  // For a target with a slot for each lane.
  SchedNode* offer_for_any_slot(SchedNode& node) {
    const IrInstruction& instruction = *node.instruction;
    if (node.pairable) {
      SchedNode* partner = model_.find_partner(node, state_.graph.nodes());
      // The partner may be a node that the graph does not know yet, and it has to belong to the
      // graph before it is issued.
      if (partner && !state_.graph.find_node(*partner->instruction)) state_.graph.adopt(*partner);
      return partner;
    }
    if (model_.can_accept(instruction)) return &node;
    const bool whole_word = instruction.info().capability.capability_class == CapabilityClass::WHOLE_WORD;
    // Only class 1 is split at once. Other classes wait in their lists until whole nodes have had
    // their chance at the group.
    return whole_word && split_class_of(node) == 1 ? split_for_free_slot(state_, node, 1) : nullptr;
  }

  int split_class_of(const SchedNode& node) const {
    const bool may_split =
        state_.option_enabled(Option::SLOT_SPLITTING) && !state_.phase.fetching && !node.instruction->is_pinned();
    return may_split ? model_.split_class(*node.instruction) : IssueModel::NO_SPLIT;
  }

  void defer(SchedNode& node) {
    const int split_class = split_class_of(node);
    const bool splits = split_class >= 1 && split_class <= IssueModel::SPLIT_CLASS_COUNT;
    // Classes count from 1 and the lists from 0, so class 1 goes to the first list. A class
    // outside the range means that the node cannot be split.
    node.move_to(splits ? state_.splittable[split_class - 1] : state_.staging);
  }

  // Nothing fitted. Where that is for want of a resource that waiting would not free, copies free it.
  SchedNode* break_deadlock() {
    // All four conditions are needed: an open group, a waiting node or a fetch phase could still
    // change things by themselves, and a node that fitted the clause shows that the shortage does
    // not block everything.
    const bool stuck = !state_.phase.fetching && !any_fits_clause_ && state_.waiting.empty() && model_.group_empty();
    if (stuck && lacks_index_register_) return split_index_reads(state_);
    if (stuck && lacks_constant_slot_) {
      if (!state_.insertion_points.empty()) place_deferred_kc_copies(state_, LATE_COPIES_AT_A_TIME);
      model_.release_deferred();
      return nullptr;
    }
    // If a node was offered and refused, the next cycle gives it a fresh group, so no register is
    // spent on it now.
    return any_offered_ ? nullptr : pick_ready_node();
  }

  // All that are left wait for their registers. The first that fits takes another.
  SchedNode* pick_ready_node() {
    for (SchedNode& node : state_.ready_list()) {
      // Ends the search rather than skipping the node, so a value group is not split for one
      // further down the list.
      if (runs_too_far_ahead(node) || runs_too_far_ahead(last_twin(node))) return nullptr;
      if (!node.value_group || needs_forwarding(state_, node) || !state_.counter.can_accept(*node.instruction))
        continue;
      if (!model_.can_accept(*node.instruction)) {
        if (!model_.group_empty()) continue;
        // Reached only with an empty group. If no source can be copied, the node goes ahead as it
        // is.
        if (SchedNode* copy = copy_conflicting_source(state_, node)) return copy;
      }
      split_value_group(state_, node);
      return &node;
    }
    return nullptr;
  }

  SchedulerState& state_;
  IssueModel& model_;
  // These notes hold for a single walk, as each selection starts with a new object.
  bool lacks_index_register_ = false;
  bool lacks_constant_slot_ = false;
  bool any_fits_clause_ = false;
  bool any_offered_ = false;
  std::optional<bool> member_can_move_;
};

}  // namespace

SchedNode* select_node(SchedulerState& state) {
  // Comes before any choice, because positions are compared below and a grown graph no longer
  // keeps twins next to their host in that order.
  unpark_twins_if_the_graph_grew(state);
  if (SchedNode* reader = select_queue_reader(state)) return reader;
  return Selection(state).run();
}

}  // namespace tessu::compiler
