// What the steps of the list scheduler share. A node passes through these places in turn:
//
//   no list        a predecessor has yet to issue
//   waiting        a result is still on its way
//   ready          sorted by urgency, fetches apart from the rest
//   staging        refused in this cycle; it is sorted back in when the cycle ends
//   the group      issued; the commit puts it back into the block
#pragma once

#include "compiler/backend/schedule/model/constant_windows.h"
#include "compiler/backend/schedule/registers/local_registers.h"

namespace tessu::compiler {

// Of the fetches, or of the other nodes, whose predecessors have all issued.
struct Candidates {
  static constexpr int FAR_AWAY = 0x10000000;

  bool exist() const { return highest_level >= 0; }

  int highest_level = -1;
  int lowest_position = FAR_AWAY;
  int earliest_cycle = FAR_AWAY;
};

// Fetches and arithmetic take turns.
struct ClausePhase {
  // Of one phase, while there is arithmetic to do.
  int fetch_limit(bool pressure_mode) const { return pressure_mode ? pressure_fetch_limit : latency_fetch_limit; }

  bool fetching = false;
  int latency_fetch_limit = 0;
  int pressure_fetch_limit = 0;
  int level_at_start = -1;
  int fetches = 0;
  int last_fetch_phase_end = 0;
};

// One lane of the address register.
struct IndexRecord {
  SchedNode* load = nullptr;
  SchedNode* value = nullptr;
  int channel = X;
  SchedNode* readers = nullptr;  // the index moves that it serves
};

struct ConstantSlotRecord {
  ConstantWindow window;
  SchedNode* declaration = nullptr;
  SchedNode* readers = nullptr;
};

// What begins afresh with each block.
struct BlockSchedule {
  static constexpr int MAX_INDEX_RECORDS = 4;

  explicit BlockSchedule(Arena& arena)
      : group(arena),
        released(arena),
        unmerged_groups(arena),
        memory_queue(arena),
        unbound_constant_reads(arena),
        insertion_points(arena) {}

  NodeList& ready_list() { return phase.fetching ? fetch_ready : alu_ready; }

  Block* block = nullptr;
  int cycle = 1;
  int previous_cycle = 0;
  int last_busy_cycle = 0;  // in which anything issued
  int idle_cycles = 0;
  int commit_count = SchedNode::BEFORE_THE_BLOCK;
  CycleGroup group;

  NodeList waiting;
  NodeList fetch_ready;
  NodeList alu_ready;
  NodeList staging;
  NodeList splittable[IssueModel::SPLIT_CLASS_COUNT];  // refused, but a piece may fit
  NodeList grouped;                                    // outputs that wait for each other
  int grouped_count = 0;
  PtrVector<SchedNode> released;  // about to be made ready
  bool releasing = false;
  bool parking_twins = false;  // while the nodes of the first cycle wake
  SchedNode* twin_run_host = nullptr;
  int parked_twins = 0;
  int graph_size_when_parked = 0;

  bool pressure_mode = false;  // saves registers rather than cycles
  int tallest_height = 0;
  bool height_within_budget = false;  // the units, not the critical path, decide how long the rest takes
  Candidates fetches;
  Candidates arithmetic;
  ClausePhase phase;

  PtrVector<SchedNode> unmerged_groups;  // groups that have issued, and could still become real adds

  PtrVector<SchedNode> memory_queue;
  SchedNode* queue_readers[2] = {};  // the first that are ready for lane x of the oldest result, and for any other

  std::array<IndexRecord, MAX_INDEX_RECORDS> index_records;
  IrInstruction* pending_index_load = nullptr;  // built, but refused so far

  std::array<ConstantSlotRecord, MAX_CONSTANT_WINDOWS> constant_slots;
  PtrVector<SchedNode> unbound_constant_reads;  // issued, but without a window until something reads them
  Vector<InsertionPoint> insertion_points;
};

struct SchedulerState : BlockSchedule {
  explicit SchedulerState(ShaderUnit& unit)
      : BlockSchedule(unit.scratch()),
        unit(unit),
        target(unit.target()),
        model(target.issue_model()),
        counter(target.group_counter()),
        graph(unit),
        registers(unit) {}

  bool option_enabled(Option option) const { return unit.option_enabled(option); }
  // Decides as the block's mode says. Where pressure mode, which a retry may force, would decide otherwise, the
  // attempt went by the mode: while no decision differs, a block schedules alike in both.
  template <typename Decide>
  auto by_mode(Decide decide) const {
    const auto decided = decide(pressure_mode);
    RetryStrategy& retry = unit.compiler().retry;
    if (!pressure_mode && !retry.went_by_pressure_mode && decide(true) != decided) retry.went_by_pressure_mode = true;
    return decided;
  }
  void begin_block(Block& next) {
    static_cast<BlockSchedule&>(*this) = BlockSchedule(unit.scratch());
    block = &next;
    graph.clear();
    model.reset();
    model.reset_issue_counts();
    counter.reset();
  }

  ShaderUnit& unit;
  TargetDescription& target;
  IssueModel& model;
  GroupCounter& counter;
  DependenceGraph graph;
  LocalRegisters registers;

  int index_record_count = 0;  // settled by the program's first index move
  int total_cycles = 0;
  int total_fetches = 0;
  int total_exports = 0;
};

}  // namespace tessu::compiler
