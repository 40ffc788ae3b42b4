// Which of the processor's registers a unit has set aside, and which of them the allocator may hand out.
#pragma once

#include "compiler/core/support/bit_set.h"

namespace tessu::compiler {

struct PhysicalRegisters {
  PhysicalRegisters(Arena& arena, int count) : free(arena, count), allocatable(arena, count) {
    free.set_all();
    allocatable.set_all();
  }

  bool is_free(int number) const { return free.test(number); }
  bool is_allocatable(int number) const { return allocatable.test(number); }

  // A register that the processor lacks is never free nor allocatable, whatever is asked here.
  void reserve(int number) { assign(free, number, false); }
  void release(int number) { assign(free, number, true); }
  void exclude_from_allocation(int number) { assign(allocatable, number, false); }
  void include_in_allocation(int number) { assign(allocatable, number, true); }

  int count_reserved(int below) const {
    int count = 0;
    for (int number = 0; number < below; ++number) count += !is_free(number);
    return count;
  }

  BitSet free;
  BitSet allocatable;

 private:
  static void assign(BitSet& set, int number, bool member) {
    if (number < 0 || number >= set.size()) return;
    member ? set.set(number) : set.reset(number);
  }
};

}  // namespace tessu::compiler
