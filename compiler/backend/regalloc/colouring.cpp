/*
 * Gives registers to the values of the interference graph, one register class at a time, and
 * records those that find none. ClassColouring stacks the values that are neither fixed nor merged
 * into another, by simplify() or, on a retry in the general class, by spill cost; select() then
 * takes them from the top and chooses against the neighbours that have a register by then. A
 * register group enters as one node of the group's size, and colour_graph() places its members
 * once every class is complete.
 */
#include "compiler/backend/regalloc/colouring.h"

#include "compiler/core/registers/allocated_registers.h"

namespace tessu::compiler {
namespace {

bool can_spill(const ShaderUnit& unit) {
  return unit.target().has(TargetFlag::SPILLS_REGISTERS) && unit.option_enabled(Option::SPILLING);
}

class ClassColouring {
 public:
  ClassColouring(AllocatorState& state, int register_class)
      : state_(state),
        register_class_(register_class),
        first_register_(state.unit.target().registers.class_register_base(register_class)),
        end_register_(state.unit.target().registers.class_register_base(register_class + 1)),
        values_(state.unit.scratch()),
        stack_(state.unit.scratch()),
        degrees_(state.unit.scratch()),
        available_(state.unit.scratch()) {
    for (int value = state.fixed_count(); value < state.value_count(); ++value) {
      // Merged values and group members of size 0 are left out, since their representative or
      // leader is coloured for them. Values below fixed_count() have their place already.
      if (in_class(value) && state.find(value) == value && node(value).size > 0) values_.push_back(value);
    }
  }

  bool run() {
    if (values_.empty()) return true;
    count_degrees();
    if (state_.is_retry && register_class_ == GENERAL_CLASS) {
      order_by_spill_cost();
    } else {
      simplify();
    }

    available_.grow(end_register_);
    bool complete = true;
    for (int value : stack_.reversed()) complete &= select(value);
    return complete;
  }

 private:
  AllocNode& node(int value) const { return state_.nodes[value]; }
  bool in_class(int value) const { return node(value).register_class == register_class_; }

  // How many places for one of two neighbours the other can rule out.
  int edge_weight(int a, int b) const { return node(a).size + node(b).size - 1; }

  void count_degrees() {
    degrees_.resize(state_.value_count());
    for (int value : values_) {
      for (int neighbour : state_.graph.neighbours(value)) {
        // Size 2 beside size 4 adds 5, as five starting places of either would overlap the other.
        // Fixed neighbours count too, and since they are never stacked, their share stays in the
        // degree.
        if (in_class(neighbour)) degrees_[value] += edge_weight(value, neighbour);
      }
    }
  }

  // Instead of searching for the least degree, takes all below a threshold and raises it when none is left.
  void simplify() {
    BitSet waiting(state_.unit.scratch(), state_.value_count());
    for (int value : values_) {
      if (degrees_[value] == 0) {
        stack_.push_back(value);
      } else {
        waiting.set(value);
      }
    }

    Vector<int> worklist(state_.unit.scratch());
    // If degrees 6 and 9 are left at threshold 5, it climbs to 7 and admits the 6. Should the two
    // share an edge of weight 3, the 9 drops to 6 and follows without another rise.
    for (int threshold = max(1, state_.fixed_count(register_class_)); stack_.size() < values_.size(); ++threshold) {
      const auto admit = [&](int value) {
        if (!waiting.test(value) || degrees_[value] >= threshold) return;
        waiting.reset(value);
        worklist.push_back(value);
      };

      for (int value : waiting) admit(value);
      while (!worklist.empty()) {
        const int value = stack_.push_back(worklist.take_last());
        for (int neighbour : state_.graph.neighbours(value)) {
          degrees_[neighbour] -= edge_weight(value, neighbour);
          admit(neighbour);
        }
      }
    }
  }

  // The bottom of the stack is coloured last. A value without neighbours can wait, for it is sure of a register.
  void order_by_spill_cost() {
    const auto cost = [&](int value) {
      return degrees_[value] == 0 ? -1.0f
                                  : static_cast<float>(node(value).spill_cost) / static_cast<float>(degrees_[value]);
    };
    stack_.append(values_);
    // Cost 600 at degree 3 gives 200 and cost 500 at degree 2 gives 250, so the second lies higher
    // and chooses first. Ties go by value number, which keeps the order definite.
    stack_.sort([&](int a, int b) { return cost(a) != cost(b) ? cost(a) < cost(b) : a < b; });
  }

  bool select(int value) {
    find_available_registers(value);
    AllocNode& chosen = node(value);
    chosen.value_register = preferred_register(chosen);
    if (chosen.value_register == NO_REGISTER) chosen.value_register = lowest_run(chosen.size);
    if (chosen.value_register != NO_REGISTER) return true;

    if (!can_spill(state_.unit)) state_.unit.abort(ErrorCode::OUT_OF_REGISTERS);
    // An unspillable value that cannot be rematerialised fails the attempt without entering the
    // set. A failed colouring can therefore leave nothing to spill, and Spiller::relax() then
    // turns to the fixed values.
    if (!chosen.unspillable || chosen.rematerialisable) state_.spilled.set(value);
    return false;
  }

  void find_available_registers(int value) {
    available_.copy_from(state_.unit.physical.allocatable);
    for (int neighbour : state_.graph.neighbours(value)) {
      const AllocNode& other = node(neighbour);
      if (!in_class(neighbour) || other.value_register == NO_REGISTER) continue;
      for (int i = 0; i < other.size; ++i) available_.reset(other.value_register + i);
    }
  }

  int preferred_register(const AllocNode& chooser) const {
    // Testing a single register is enough for groups as well, because form_register_groups()
    // clears the partners of their nodes.
    for (int partner : chooser.partners) {
      const int number = node(state_.find(partner)).value_register;
      if (available_.test(number)) return number;
    }
    return NO_REGISTER;
  }

  int lowest_run(int length) const {
    int run = 0;
    for (int number = first_register_; number < end_register_; ++number) {
      run = available_.test(number) ? run + 1 : 0;
      // For a length of 3 with 4, 6, 7 and 8 free, the gap at 5 resets the run, which reaches 3 at
      // 8 and answers 6.
      if (run == length) return number + 1 - length;
    }
    return NO_REGISTER;
  }

  AllocatorState& state_;
  const int register_class_;
  const int first_register_;
  const int end_register_;
  Vector<int> values_;
  Vector<int> stack_;
  Vector<int> degrees_;  // by value, counting the neighbours in this class that are still in the graph
  BitSet available_;
};

}  // namespace

void mark_register_groups(AllocatorState& state, const Vector<RegisterGroup>& groups) {
  for (const RegisterGroup& group : groups) {
    for (int position = 0; position < group.count; ++position) {
      const int value = state.value_of(group.members[position]);
      // A value that has its place already cannot be given another.
      if (value == NO_VALUE || state.is_fixed(value) || state.nodes[value].in_group) {
        state.unit.abort(ErrorCode::OUT_OF_REGISTERS);
      }
      // Set at once, so that a second appearance of the value, in this group or a later one, meets
      // the check above and aborts.
      state.nodes[value].in_group = true;
    }
  }
}

void form_register_groups(AllocatorState& state, const Vector<RegisterGroup>& groups) {
  for (const RegisterGroup& group : groups) {
    const int leader = state.value_of(group.members[0]);
    for (int position = 0; position < group.count; ++position) {
      const int value = state.value_of(group.members[position]);
      AllocNode& member = state.nodes[value];
      member.partners.clear();
      member.size = value == leader ? group.count : 0;
      member.group_leader = leader;
      member.group_position = position;
      if (value != leader) state.graph.merge(leader, value);
    }
  }
}

bool colour_graph(AllocatorState& state) {
  bool complete = true;
  for (int register_class = 0; register_class < RegisterBanks::MAX_CLASSES; ++register_class) {
    // The operator does not short-circuit, so the later classes are coloured after a failure too
    // and add their spills to the same set.
    complete &= ClassColouring(state, register_class).run();
  }
  if (!complete) return false;

  for (AllocNode& node : state.nodes) {
    // With its leader in register 8, the member at position 2 gets 10.
    if (node.size == 0) node.value_register = state.nodes[node.group_leader].value_register + node.group_position;
  }
  return true;
}

}  // namespace tessu::compiler
