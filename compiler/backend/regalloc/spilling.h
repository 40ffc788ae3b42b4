// The allocator's share of spilling, on a target that spills. It prices the values, and between attempts it hands the
// ones left without a register to the target's hooks, which write the code that stores and reloads them.
#pragma once

#include "compiler/backend/regalloc/values/allocator_state.h"

namespace tessu::compiler {

// Flags the instructions whose result is cheaper to compute again, from constants, than to store.
void mark_rematerialisable(ShaderUnit& unit);

// Flags the reloads, which it would be no use to spill again, and their values.
void mark_unspillable_values(AllocatorState& state);

// The weight of a value's writes and reads, for each neighbour that spilling it would relieve.
void compute_spill_costs(AllocatorState& state);

class Spiller {
 public:
  bool has_spilled() const { return attempts_ > 0; }

  // Eases the problem that the attempt could not solve. Ends the compile with OUT_OF_REGISTERS when nothing is left to
  // try, or when there have been too many attempts.
  void relax(AllocatorState& state);

 private:
  void release_fixed_values(AllocatorState& state);

  SpillData* data_ = nullptr;
  int attempts_ = 0;
  int release_threshold_ = 0;  // This many fixed values keep their registers.
};

// Numbers the spill slots without gaps, and sizes the array that holds them.
void compact_spill_slots(ShaderUnit& unit);

}  // namespace tessu::compiler
