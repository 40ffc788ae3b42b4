// What may issue in one cycle. The scheduler never decides that itself: it offers instructions to the target's model,
// which keeps the group that is being filled, and counts the work that each unit still has before it.
#pragma once

#include <array>
#include <optional>

#include "compiler/backend/schedule/model/sched_node.h"

namespace tessu::compiler {

class ShaderCompiler;

// A part of an instruction that fits the free unit now. The rest must wait for it.
struct SplitPiece {
  IrInstruction* instruction = nullptr;
  int term = 0;  // of a sum of products: the first that the piece computes
  int lane = X;  // where its result is
};

// A finished group that has room for a copy.
struct InsertionPoint {
  IrInstruction* last_instruction = nullptr;
  int cycle = 0;
  Lanes free_lanes;
  bool scalar_unit_free = false;  // it takes a copy of any one lane, as its last member
};

class IssueModel {
 public:
  static constexpr int NO_SPLIT = 0;
  static constexpr int SPLIT_CLASS_COUNT = 3;

  // The group that is being filled.

  // Forgets the groups before it too, as reopen_group and end_group need not.
  virtual void reset() = 0;
  virtual void reopen_group() { reset(); }
  virtual void end_group() { reset(); }
  virtual bool can_accept(const IrInstruction& instruction) const = 0;
  virtual void accept(IrInstruction& instruction) = 0;
  virtual bool group_empty() const = 0;
  virtual bool group_full() const { return false; }
  virtual void place_in_group(SchedNode& node, CycleGroup& group) const;

  // Instructions.

  virtual IssueClass issue_class(const IrInstruction&) const { return IssueClass::BOTH; }
  // Whether the class may have changed by the time that the node is ready.
  virtual bool reclassify(const SchedNode&) const { return false; }
  virtual void node_hook(SchedNode&) {}
  virtual void node_hook_late(SchedNode&) {}
  // Where the usual rules do not hold.
  virtual std::optional<int> latency(const IrInstruction& /*producer*/, const IrInstruction& /*consumer*/,
                                     int /*operand*/) const {
    return {};
  }
  virtual int default_latency() const { return 1; }
  // Whether it writes an output that the position's allocation covers.
  virtual bool register_type_test(const IrInstruction& instruction) const {
    return is_position_group_file(instruction.dest.file);
  }
  // Rewrites what no group could hold.
  virtual void begin_program(ShaderUnit&) {}

  // Filling the other unit.

  virtual bool pairable_instruction(const IrInstruction&) const { return false; }
  virtual bool pairable(const SchedNode& node) const { return pairable_instruction(*node.instruction); }
  // Moves the node to the other unit: the first for good, the second only if the group then accepts it.
  virtual void make_pairable(SchedNode&) {}
  virtual bool pair_with_group(SchedNode&, int /*cycle*/) { return false; }
  // The node to issue in this one's name: itself, a new one, or none.
  virtual SchedNode* find_partner(SchedNode&, const PtrVector<SchedNode>& /*nodes*/) { return nullptr; }
  // Whether the node can take lane z (port 0) or w (port 1) of this cycle's vector result.
  virtual bool accept_forwarded(SchedNode&, int /*port*/) { return false; }
  // From 1 to SPLIT_CLASS_COUNT when a piece of the instruction could fill a free unit; lower classes go first.
  virtual int split_class(const IrInstruction&) const { return NO_SPLIT; }
  virtual std::optional<SplitPiece> split_off(const IrInstruction&) { return {}; }
  // Whether a copy of the instruction that is offered right after it, with nothing issued in between, is refused
  // wherever it is, and the word left as the first refusal left it.
  virtual bool refuses_twins_alike(const IrInstruction&) const { return false; }

  // Index registers, constant windows and the queue of the local data share.

  // The load that is pending, or else a new one.
  virtual IrInstruction& make_index_move(IrInstruction* pending, const IrInstruction& index_move);
  virtual bool shares_index_registers() const { return false; }
  virtual bool can_merge_queue_read(const SchedNode& /*queued*/, const SchedNode&) const { return false; }
  virtual bool constant_slots_compatible(int /*slot*/, int /*other*/) const { return false; }
  virtual bool constant_slot_match() const { return false; }
  // Fills in what room the group has, and answers whether that is any.
  virtual bool keep_insertion_point(InsertionPoint&) const { return false; }
  virtual bool can_add_lanes(int /*count*/, bool /*last_lane*/) const { return false; }
  virtual void add_lanes(int /*count*/) {}
  virtual void release_deferred() {}

  // Strategy.

  // The arithmetic clause must end now.
  virtual bool fetch_phase_hint() const { return false; }
  virtual bool prefer_pressure_mode(int widest_fetch_level, int tallest_height, int budget) const;
  // Whether a pixel program with these totals should write its outputs together.
  virtual bool block_summary(int /*cycles*/, int /*fetches*/, int /*exports*/) const { return false; }
  virtual int pressure_fetch_limit() const { return 8; }
  // How far ahead of program order pressure mode may run.
  virtual int position_window() const { return 10000; }

  // The work that is left.

  void reset_issue_counts() {
    counts_ = {};
    lane_counts_ = {};
  }
  void count_node(const SchedNode& node) { count(*node.instruction, node.issue_class, node.pairable, 1); }
  void uncount_node(const SchedNode& node) { count(*node.instruction, node.issue_class, node.pairable, -1); }
  void count_instruction(const IrInstruction& instruction) {
    count(instruction, issue_class(instruction), pairable_instruction(instruction), 1);
  }
  // Of the temporaries still to be written, those that write the lane.
  int lane_count(int lane) const { return lane_counts_[lane]; }
  const UnitCounts& unit_counts() const { return counts_; }
  // The vector unit has more to do even if the scalar unit takes all that it can, and the other way round.
  bool vector_surplus() const { return counts_.vector - counts_.scalar > counts_.pairable; }
  bool scalar_surplus() const { return counts_.scalar - counts_.vector > counts_.pairable; }
  // The fewest cycles in which the units could do it all.
  int height_budget() const;
  // How much work for the idler unit the node unlocks, and how busy its own unit is.
  int score_latency(const SchedNode& node) const;
  int score_budget(const SchedNode& node) const;

 protected:
  explicit IssueModel(ShaderCompiler& compiler) : compiler_(compiler) {}
  ~IssueModel() = default;

  IrInstruction& new_index_load(Opcode opcode, const IrInstruction& index_move) const;

  ShaderCompiler& compiler_;

 private:
  void count(const IrInstruction& instruction, IssueClass issue_class, bool pairable, int step);

  UnitCounts counts_;
  std::array<int, LANE_COUNT> lane_counts_ = {};
};

}  // namespace tessu::compiler
