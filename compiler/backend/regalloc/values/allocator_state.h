// One attempt at allocation: the values, which of them have been merged, and what is known of each.
//
// The attempt leaves the program alone until it has succeeded, so a failed one has nothing to undo.
#pragma once

#include "compiler/backend/regalloc/values/interference_graph.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/support/union_find.h"

namespace tessu::compiler {

inline constexpr int NO_VALUE = -1;
inline constexpr int NO_REGISTER = -1;

// Instructions whose results must lie in consecutive registers, in this order.
struct RegisterGroup {
  static constexpr int MAX_SIZE = 16;

  std::array<IrInstruction*, MAX_SIZE> members{};
  int count = 0;
};

// Room for the target's spill hooks to keep books in, from one attempt to the next.
struct SpillData {
  static constexpr int SLOT_COUNT = 8096;
  static constexpr int BYTES_PER_SLOT = 16;

  explicit SpillData(Arena& arena)
      : map(arena, SLOT_COUNT), area(arena.make_array<uint8_t>(size_t{SLOT_COUNT} * BYTES_PER_SLOT)) {
    map.set_all();
  }

  BitSet map;  // the slots that are free
  uint8_t* area;
};

struct AllocNode {
  static constexpr int NEVER_SPILL = INT_MAX;

  AllocNode(Arena& arena, int register_class, int value_register)
      : register_class(register_class), value_register(value_register), partners(arena) {}

  int register_class;
  int value_register;
  Vector<int> partners;  // values whose register would save a move

  bool in_group = false;
  int size = 1;  // in consecutive registers: a group's leader stands for all its members, and they for none
  int group_leader = NO_VALUE;
  int group_position = 0;

  bool unspillable = false;
  bool rematerialisable = false;
  int spill_cost = 0;
};

class AllocatorState {
 public:
  // More values than this would make the graph too large for the device.
  static constexpr int MAX_VALUES = 8191;

  // Numbers the values densely in the order of their appearance, first the fixed registers and then the virtual ones.
  AllocatorState(ShaderUnit& unit, bool is_retry);

  int value_count() const { return nodes.size(); }
  int fixed_count() const { return fixed_count_; }
  int fixed_count(int register_class) const;
  bool is_fixed(int value) const { return value < fixed_count_; }

  // What the value has been merged into.
  int find(int value) { return merged_.find(value); }
  // The value that the instruction writes, as merged so far; NO_VALUE when it writes no temporary.
  int value_of(const IrInstruction* instruction) {
    const int value = instruction ? numbered_value(*instruction) : NO_VALUE;
    return value == NO_VALUE ? NO_VALUE : find(value);
  }

  // The lower number survives, so that a fixed value keeps its register.
  void merge(int a, int b);

  void remove_copy(const IrInstruction& copy) { removed_copies_.set(copy.id()); }
  bool is_removed(const IrInstruction& instruction) const { return removed_copies_.test(instruction.id()); }

  ShaderUnit& unit;
  const bool is_retry;  // an earlier attempt ran out of registers
  Vector<AllocNode> nodes;
  InterferenceGraph graph;
  BitSet spilled;
  SpillData* spill_data = nullptr;

 private:
  int numbered_value(const IrInstruction& instruction) const {
    return instruction.id() < values_by_id_.size() ? values_by_id_[instruction.id()] : NO_VALUE;
  }
  int new_value(int register_class, int value_register);
  void number_fixed_values();
  void number_virtual_values();

  Vector<int> values_by_id_;
  UnionFind merged_;
  BitSet removed_copies_;
  int fixed_count_ = 0;
};

}  // namespace tessu::compiler
