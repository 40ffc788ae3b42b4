// The dependence graph of one block as the scheduler and the target's models see it: a node for each instruction, and
// an edge wherever one must issue before another.
#pragma once

#include <array>

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

struct SchedNode;
struct ValueGroup;

using NodeList = List<SchedNode>;

enum class EdgeKind : uint8_t {
  DATA,         // the consumer reads lanes that the producer writes; only these keep a register alive
  ORDER,        // program order, or a later write of the same register, a cycle apart
  ANTI,         // a read before a later write of the same register
  OVERLAP,      // two partial writes of one value
  CLAUSE,       // what the group counter keeps apart
  INDEX_SETUP,  // an index is loaded only once its reader could follow
  STATUS,       // the shared registers
};

// Where a consumer reads a value: its source `operand`, or source `sub_operand` of the mix or group that stands there.
// Operand 0 is no source at all.
struct Reading {
  int operand = 0;
  int sub_operand = 0;

  bool operator==(Reading other) const { return operand == other.operand && sub_operand == other.sub_operand; }
};

struct SchedEdge {
  SchedNode* from = nullptr;
  SchedNode* to = nullptr;
  Reading reading;
  int latency = 0;
  EdgeKind kind = EdgeKind::DATA;
  Lanes lanes = ALL_LANES;
  bool carries_fetch = false;  // the value comes from a fetch, at most through an indexed copy
  bool satisfied = false;      // the producer has issued, and the consumer knows it

  bool is_data() const { return kind == EdgeKind::DATA; }
};

enum class IssueClass : uint8_t { NO_UNIT = 0, VECTOR = 1, SCALAR = 2, BOTH = 3 };

// Instructions by the unit that they need. Those that could run on either count as pairable only.
struct UnitCounts {
  int vector = 0;
  int scalar = 0;
  int pairable = 0;
};

struct SchedNode : ListNode<SchedNode> {
  static constexpr int UNISSUED = -1;
  static constexpr int BEFORE_THE_BLOCK = 1;

  SchedNode(Arena& arena, IrInstruction& instruction) : instruction(&instruction), out_edges(arena), in_edges(arena) {}

  bool is_issued() const { return issue_cycle != UNISSUED; }
  // It has issued, in the group that is still being filled.
  bool is_in_open_group() const { return is_issued() && commit_order == 0 && instruction->is_live(); }
  Lanes written_lanes() const { return instruction->written_lanes(); }
  // The lanes that an unissued consumer reads.
  Lanes awaited_lanes() const {
    Lanes lanes;
    for (int lane : ALL_LANES) {
      if (outstanding_uses[lane] > 0) lanes.add(lane);
    }
    return lanes;
  }
  bool is_awaited() const { return !awaited_lanes().empty(); }

  void leave_list() {
    if (list) std::exchange(list, nullptr)->unlink(*this);
  }
  void move_to(NodeList& destination) {
    leave_list();
    (list = &destination)->append(*this);
  }

  IrInstruction* instruction;
  PtrVector<SchedEdge> out_edges;
  PtrVector<SchedEdge> in_edges;
  NodeList* list = nullptr;
  ValueGroup* value_group = nullptr;
  SchedNode* next_reader = nullptr;  // among those that share an index register or a constant window, or hold a clause

  // What decides its turn.
  int position = 0;     // in the block as it was
  int height = 0;       // the longest path to the end of the block, in cycles
  int fetch_level = 0;  // the most fetches on any such path
  int priority = 0;     // the register lanes that issuing it frees
  UnitCounts near_successors;
  bool feeds_fixed = false;  // it leads to the position or to a kill, which the hardware wants early
  bool feeds_kill = false;

  // What it is.
  IssueClass issue_class = IssueClass::NO_UNIT;
  bool pairable = false;
  bool is_fetch_type = false;  // it issues in a fetch phase
  bool is_outside = false;     // its value is there when the block begins
  bool inserted_copy = false;
  bool follows_split = false;             // A copy that takes a write along to the new register of its value.
  bool grouped = false;                   // held back, to issue together with the other writes of outputs
  bool parked = false;                    // out of every list, behind a twin that stands for it
  SchedNode* parked_twin = nullptr;       // the first of those that wait behind it
  SchedNode* last_parked_twin = nullptr;  // and the last

  // How far it has come.
  int unsatisfied_predecessors = 0;
  int earliest_cycle = 0;
  int issue_cycle = UNISSUED;
  int commit_order = 0;  // counts up from BEFORE_THE_BLOCK as instructions return to the block
  std::array<int, LANE_COUNT> outstanding_uses{};
};

// The instructions of one cycle: those that take a slot, and those that only come along.
struct CycleGroup {
  static constexpr int SLOT_COUNT = 5;

  explicit CycleGroup(Arena& arena) : riders(arena) {}

  template <typename Visitor>
  void for_each_slotted(Visitor visit) const {
    for (SchedNode* node : slots) {
      if (node) visit(*node);
    }
  }
  template <typename Visitor>
  void for_each_member(Visitor visit) const {
    for_each_slotted(visit);
    for (SchedNode* node : riders) visit(*node);
  }
  // The node in the first two slots, when only one of them is taken.
  SchedNode* lone_member() const { return !slots[1] ? slots[0] : !slots[0] ? slots[1] : nullptr; }
  void clear() {
    slots = {};
    riders.clear();
  }

  std::array<SchedNode*, SLOT_COUNT> slots{};
  PtrVector<SchedNode> riders;
};

}  // namespace tessu::compiler
