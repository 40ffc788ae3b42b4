/*
 * Gives the temporary registers that the program writes dense value numbers, and later joins two
 * numbers when their values are to share a register. The constructor walks the instructions twice,
 * physical registers first, so that one comparison with fixed_count_ tells the two kinds apart.
 * Both walks fill one table from instruction id to value. Merging leaves that table alone, since
 * lookups go on through merged_.
 */
#include "compiler/backend/regalloc/values/allocator_state.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/allocated_registers.h"
#include "compiler/core/support/hash_set.h"

namespace tessu::compiler {
namespace {

// Steps up while the number has reached the next class's base: with bases at 48 and 64 above the
// general class, register 50 steps once. The caller checks the range first, because the loop
// relies on it to end.
int class_of_register(const RegisterBanks& banks, int number) {
  int register_class = GENERAL_CLASS;
  while (number >= banks.class_register_base(register_class + 1)) ++register_class;
  return register_class;
}

// Files R and RT share one series of virtual numbers. Every other file counts for itself.
int virtual_register_key(const Destination& dest) {
  const RegisterFile file = dest.file == RegisterFile::RT ? RegisterFile::R : dest.file;
  // The file takes the low 8 bits and the number those above, so R3 and RT3 both give 768 plus the
  // number of R.
  return static_cast<int>(static_cast<uint32_t>(dest.number) << 8 | number_of(file));
}

}  // namespace

AllocatorState::AllocatorState(ShaderUnit& unit, bool is_retry)
    : unit(unit),
      is_retry(is_retry),
      nodes(unit.scratch()),
      graph(unit.scratch()),
      spilled(unit.scratch()),
      values_by_id_(unit.scratch(), unit.instruction_id_count(), NO_VALUE),
      merged_(unit.scratch(), 0),
      removed_copies_(unit.scratch(), unit.instruction_id_count()) {
  number_fixed_values();
  number_virtual_values();
  // Sized only now, because the two walks settle how many values there are.
  merged_.grow(value_count());
  spilled.grow(value_count());
}

int AllocatorState::fixed_count(int register_class) const {
  int count = 0;
  for (int value = 0; value < fixed_count_; ++value) count += nodes[value].register_class == register_class;
  return count;
}

void AllocatorState::merge(int a, int b) {
  const int survivor = min(a, b);
  const int other = max(a, b);
  if (survivor == other) return;
  graph.merge(survivor, other);
  merged_.link(survivor, other);
  // A restriction on either value binds the merged one. Partners and spill costs are not combined
  // here.
  nodes[survivor].in_group |= nodes[other].in_group;
  nodes[survivor].unspillable |= nodes[other].unspillable;
}

int AllocatorState::new_value(int register_class, int value_register) {
  if (value_count() == MAX_VALUES) unit.abort(ErrorCode::OUT_OF_REGISTERS);
  nodes.push_back({unit.scratch(), register_class, value_register});
  return value_count() - 1;
}

void AllocatorState::number_fixed_values() {
  const RegisterBanks& banks = unit.target().registers;
  Vector<int> by_register(unit.scratch(), banks.total_physical_registers(), NO_VALUE);
  for_each_instruction(unit, [&](const IrInstruction& instruction) {
    if (!writes_fixed_temporary(instruction)) return;
    const int number = instruction.dest.number;
    if (number < 0 || number >= by_register.size()) unit.abort(ErrorCode::OUT_OF_REGISTERS);
    if (by_register[number] == NO_VALUE) by_register[number] = new_value(class_of_register(banks, number), number);
    values_by_id_[instruction.id()] = by_register[number];
  });
  fixed_count_ = value_count();
}

void AllocatorState::number_virtual_values() {
  HashMap<int> by_register(unit.scratch());
  for_each_instruction(unit, [&](const IrInstruction& instruction) {
    // Fixed destinations got their values in the first walk, and numbering them again would
    // replace those.
    if (!writes_temp_register(instruction) || instruction.has(InstructionFlag::FIXED_DESTINATION)) return;
    const int key = virtual_register_key(instruction.dest);
    if (!by_register.find(key)) {
      const int register_class = instruction.dest.file == RegisterFile::RT ? THIRD_BANK_CLASS : GENERAL_CLASS;
      by_register.insert(key, new_value(register_class, NO_REGISTER));
    }
    values_by_id_[instruction.id()] = *by_register.find(key);
  });
}

}  // namespace tessu::compiler
