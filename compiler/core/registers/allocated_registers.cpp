/*
 * Reads register numbers back from allocated instructions and hands out spare registers from the
 * unit's physical register state. The move test relies on allocation having filled in the
 * destination numbers, and a register taken here counts as reserved in every later request.
 */
#include "compiler/core/registers/allocated_registers.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// Where the emitter's own registers of the third bank begin.
constexpr int FIRST_THIRD_BANK_SCRATCH = 32;

int reserved_in_class(const ShaderUnit& unit, int register_class) {
  const RegisterBanks& banks = unit.target().registers;
  return unit.physical.count_reserved(banks.class_register_base(register_class + 1)) -
         unit.physical.count_reserved(banks.class_register_base(register_class));
}

// An undefined value has no contents to preserve, so it counts as being in whatever register is
// asked about. Without a producer the answer is no, and the move stays.
bool is_already_in(const IrInstruction* producer, int number) {
  return producer && (producer->is(OpcodeCategory::UNDEFINED) ||
                      (writes_temp_register(*producer) && allocated_register(*producer) == number));
}

}  // namespace

int allocated_register(const IrInstruction& instruction) {
  if (instruction.dest.file == RegisterFile::K) return instruction.dest.number;
  if (instruction.is(OpcodeCategory::UNDEFINED) || instruction.written_lanes().empty()) return 0;
  return instruction.dest.number;
}

bool is_redundant_move(const IrInstruction& move) {
  if (!is_plain_move(move) || !writes_temp_register(move)) return false;
  const int number = allocated_register(move);
  // A partial write also passes on the lanes it leaves alone, so their producer must be in the
  // same register too.
  return is_already_in(move.producer(1), number) &&
         (!move.is_partial_write() || is_already_in(move.merge_producer(), number));
}

int take_class_register(ShaderUnit& unit, int register_class) {
  const RegisterBanks& banks = unit.target().registers;
  // The count is a first guess at the offset of a free register: it is exact when the class is
  // filled from its base without gaps.
  int number = reserved_in_class(unit, register_class);
  int end = banks.total_physical_registers();
  if (register_class == THIRD_BANK_CLASS) {
    number += FIRST_THIRD_BANK_SCRATCH;
  } else {
    // Inputs can leave gaps, so the reserved registers need not be the lowest.
    number = unit.physical.free.next_set(banks.class_register_base(register_class) + number);
    end = banks.class_register_base(register_class + 1);
    // Looks again from the base for a gap below the guess. With base 0 and only 1 and 2 reserved,
    // the first search starts at 2 and register 0 is seen only here.
    if (number < 0 || number >= end) number = unit.physical.free.next_set(banks.class_register_base(register_class));
  }

  if (number >= end || !unit.physical.is_free(number)) unit.abort(ErrorCode::OUT_OF_REGISTERS);
  unit.physical.reserve(number);
  return number;
}

int registers_used(const ShaderUnit& unit) {
  // Gaps do not lower the count: with only 0 and 5 reserved the answer is 6.
  int count = unit.target().registers.general_register_count;
  while (count > 0 && unit.physical.is_free(count - 1)) --count;
  return count;
}

}  // namespace tessu::compiler
