// Gives the values that live inside one block their hardware registers while they are scheduled, lane by lane. A lane
// is taken from the first write of its value to the last read, and may be written again in the cycle of that read.
//
// A value chooses when its first write is committed. With a second register bank it chooses when it dies instead,
// among the registers that were idle all its life. A value that finds none, and every value that leaves its block,
// gets a virtual register for the allocator.
#pragma once

#include "compiler/backend/schedule/registers/value_group.h"

namespace tessu::compiler {

class LocalRegisters {
 public:
  explicit LocalRegisters(ShaderUnit& unit);

  // `live_out` are the fixed registers that later blocks read.
  void begin_block(const DependenceGraph& graph, const BitSet& live_out);

  // Whether the node can write its value's register now, without overwriting a lane that is still to be read.
  bool register_reusable(const SchedNode& node) const;
  // Likewise, for one lane that is written ahead of the rest of the node.
  bool lane_is_spent(const SchedNode& node, int lane) const;
  bool can_write_now(const SchedNode& node) const { return register_reusable(node) && !clashes_with_open_group(node); }
  // The register that fits the node's value best; nothing when the file is full.
  std::optional<int> choose_register(const SchedNode& node) const;

  void note_issue(SchedNode& node);
  void assign_group_registers(const CycleGroup& group);
  // After the commit: settles the values whose last reads the group held.
  void release_dead_values(const CycleGroup& group, int cycle, int previous_cycle);

  // Tells the allocator which registers the scheduler has used.
  void reserve_used_registers() const;

 private:
  enum Bank { GENERAL, THIRD, SECOND, BANK_COUNT };

  struct Lane {
    SchedNode* occupant = nullptr;
    const ValueGroup* claimant = nullptr;  // keeps the lane while it has a write to it to come
    int released = 0;                      // with a second bank: the cycle from which it has been idle
  };
  struct Row {
    std::array<Lane, LANE_COUNT> lanes;
    bool available = false;  // to new values
    Lanes kept;              // not even the value that it holds may overwrite these
  };

  bool chooses_at_death() const { return banks_.second_bank_register_count > 0; }
  Range<IndexIterator> registers_of(Bank bank) const;
  Bank bank_of(int number) const;
  void note_used(int number) { highest_[bank_of(number)] = max(highest_[bank_of(number)], number); }

  void seat_input(SchedNode& input);
  void keep(int number);
  void occupy(SchedNode& node);
  void claim(ValueGroup& group, int row);
  Lanes occupied_lanes(const Row& row) const;
  Lanes wanted_lanes(const SchedNode& node) const;

  void assign_register(SchedNode& node);
  void place_value(SchedNode& first_write);
  void assign_group_register(ValueGroup& group, int cycle, int previous_cycle);
  std::optional<int> find_interval_register(Bank bank, Lanes lanes, int first_cycle) const;

  ShaderUnit& unit_;
  const RegisterBanks& banks_;
  int physical_rows_;
  // The hardware's registers, and after them one row for each value that has none.
  Vector<Row> rows_;
  int highest_[BANK_COUNT];
  // A vertex fetch must not overwrite its own index.
  const SchedNode* vertex_fetch_ = nullptr;
};

// Makes the instruction say what the registers will do: its sources name writes that are in the block by now, and the
// writes of one value form a chain of merge sources in the order in which they were committed.
void link_committed_node(const DependenceGraph& graph, SchedNode& node);

}  // namespace tessu::compiler
