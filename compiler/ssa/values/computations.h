// Gives numbers to what an instruction computes, so that computing the same thing again yields the same numbers.
//
// An operation that works lane by lane is looked up one lane at a time, so that a.x + b.x is one value in whichever
// lane of whichever instruction it turns up. Any other operation is looked up as a whole.
#pragma once

#include "compiler/ssa/values/value_state.h"

namespace tessu::compiler {

// It writes a temporary, or one of the index registers whose contents are worth remembering.
bool is_numbered_destination(const IrInstruction& instruction);
// Its result follows from its key alone: it has no effect, and reads nothing that its sources do not show.
bool is_pure_computation(const IrInstruction& instruction);
// Every lane of the result holds the same value, written or not.
bool is_single_valued(const IrInstruction& instruction);

class Computations {
 public:
  Computations(Arena& arena, ValueNumberTables& tables)
      : arena_(arena), tables_(tables), lanes_(arena), expressions_(arena) {}

  // Fills in the state's computed numbers, at least for the lanes that the instruction writes.
  void compute_result_numbers(ValueState& state);

 private:
  struct LaneComputation {
    const ValueState* state;
    int lane;
    ValueNumber number;
  };

  void number_afresh(ValueState& state);
  void number_mix(ValueState& state);
  void number_by_lane(ValueState& state);
  void number_as_whole(ValueState& state);
  ValueNumber passed_on_number(const ValueState& state, int lane);
  ValueNumber copied_number(const ValueState& state, int k, int lane);
  ValueNumber shared_lane_number(const ValueState& state, int lane);
  void drop_ineffective_saturate(ValueState& state);

  Arena& arena_;
  ValueNumberTables& tables_;
  HashSet<LaneComputation> lanes_;
  HashSet<ValueState> expressions_;
};

}  // namespace tessu::compiler
