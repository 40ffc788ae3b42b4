/*
 * Hands out array numbers and keeps each array's size in the tables that the shader unit owns. A
 * new array first takes a free number, then gets a declaration whose offset is the sum of the
 * sizes recorded for lower numbers.
 */
#include "compiler/core/registers/register_arrays.h"

namespace tessu::compiler {

int reserve_register_array_id(ShaderUnit& unit, int number) {
  if (number < 0 || number >= MAX_REGISTER_ARRAYS) unit.abort(ErrorCode::MALFORMED_PROGRAM);
  RegisterArrays& arrays = unit.arrays;
  arrays.in_use.grow(number + 1);
  arrays.pinned.grow(number + 1);
  arrays.in_use.set(number);
  // Reserving a number that is in use already sets its size back to 0.
  arrays.sizes.at(number) = 0;
  return number;
}

int alloc_register_array_id(ShaderUnit& unit) {
  const int gap = unit.arrays.in_use.next_clear(0);
  return reserve_register_array_id(unit, gap >= 0 ? gap : unit.arrays.in_use.size());
}

// Numbers beyond the recorded sizes add nothing. Sizes 4, 0 and 6 put array 3 at offset 10.
int sum_array_sizes(const ShaderUnit& unit, int number) {
  int sum = 0;
  for (int earlier = 0; earlier < min(number, unit.arrays.sizes.size()); ++earlier) {
    if (__builtin_add_overflow(sum, unit.arrays.sizes[earlier], &sum)) unit.abort(ErrorCode::SIZE_OVERFLOW);
  }
  return sum;
}

IrInstruction& create_array_declaration(ShaderUnit& unit, int number, int offset) {
  IrInstruction& declaration = unit.new_instruction(Opcode::ARRAY_DECL, {RegisterFile::SMB, number}, {});
  declaration.index.array = number;
  declaration.index.offset = offset;
  return unit.entry().append(declaration);
}

IrInstruction& declare_new_array(ShaderUnit& unit) {
  const int number = alloc_register_array_id(unit);
  return create_array_declaration(unit, number, sum_array_sizes(unit, number));
}

// The size goes into both the declaration and the table, since sum_array_sizes reads only the
// table. Offsets declared earlier stay as they are.
void set_register_array_size(IrInstruction& declaration, int size) {
  declaration.index.size = size;
  declaration.unit().arrays.sizes.at(declaration.index.array) = size;
}

IrInstruction& get_scratch_array(ShaderUnit& unit) {
  if (!unit.arrays.scratch) unit.arrays.scratch = &declare_new_array(unit);
  return *unit.arrays.scratch;
}

}  // namespace tessu::compiler
