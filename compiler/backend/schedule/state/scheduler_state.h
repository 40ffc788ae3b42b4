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

// What urgency depends on besides the nodes themselves, as far as it can tell two ready nodes apart: which unit has
// more to do, and the work that is left of each unit, which only sets apart nodes for different units.
struct UrgencyContext {
  bool operator==(const UrgencyContext& other) const {
    return height_within_budget == other.height_within_budget && vector_surplus == other.vector_surplus &&
           scalar_surplus == other.scalar_surplus && counts.vector == other.counts.vector &&
           counts.scalar == other.counts.scalar && counts.pairable == other.counts.pairable;
  }

  bool height_within_budget = false;
  bool vector_surplus = false;
  bool scalar_surplus = false;
  UnitCounts counts;
};

// The ready lists as they were last sorted. They hold while nothing has joined them since but by that sorting, the
// graph is as it was, urgency is as it was, and every node in them would only be put back in its place if it were
// sorted in again.
struct ReadyOrder {
  static constexpr int NO_UNITS = -1;
  static constexpr int MIXED_UNITS = -2;

  bool holds = false;
  bool sorting_in = false;  // the refused and the newly ready are going into kept lists
  int graph_edits = 0;
  int insertions = 0;
  int units = NO_UNITS;  // the unit class and pairing that every listed node has
  UrgencyContext context;
};

// The candidates of the last whole survey, heaped by what it looks for. While no node has become a candidate since,
// the candidates are those that are still in a list, and each heap's top, once the rest are dropped, is what a
// survey would find.
struct CandidateExtremes {
  enum Heap { LEVEL, POSITION, CYCLE, HEIGHT, HEAP_COUNT };
  static constexpr int KIND_COUNT = 2;  // fetches and the rest

  struct Entry {
    bool operator<(const Entry& other) const { return key < other.key; }

    int key;  // the largest on top: positions and cycles go in negated
    const SchedNode* node;
  };

  explicit CandidateExtremes(Arena& arena)
      : heaps{Vector<Entry>(arena), Vector<Entry>(arena), Vector<Entry>(arena), Vector<Entry>(arena),
              Vector<Entry>(arena), Vector<Entry>(arena), Vector<Entry>(arena), Vector<Entry>(arena)} {}

  Vector<Entry>& heap(bool fetches, Heap heap) { return heaps[static_cast<int>(fetches) * HEAP_COUNT + heap]; }

  bool built = false;
  int graph_edits = 0;
  int made_ready = 0;
  std::array<Vector<Entry>, KIND_COUNT * HEAP_COUNT> heaps;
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
        insertion_points(arena),
        extremes(arena) {}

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
  int made_ready = 0;        // nodes that were made ready or set to wait, in all
  int ready_insertions = 0;  // nodes sorted into a ready list, in all
  ReadyOrder ready_order;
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
  CandidateExtremes extremes;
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
