/*
 * Turns accesses to register arrays into moves to and from general registers.
 * relocate_register_arrays hands out consecutive registers from the first one above those in use,
 * and relocate rewrites one array's reads and then its writes. A write with a constant index names
 * its register outright; other accesses get an address load and an INDEXED_COPY in front of them,
 * which load_index builds.
 */
#include "compiler/backend/regalloc/arrays/array_relocation.h"

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/issue_groups.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/allocated_registers.h"

namespace tessu::compiler {
namespace {

using Flag = InstructionFlag;

constexpr int INDEX_SOURCE = 2;

bool writes_array(const IrInstruction* instruction, int array) {
  return instruction && instruction->dest.file == RegisterFile::SMB && instruction->dest.number == array;
}

// The array and the accesses before it no longer matter: the order is settled, and the elements are registers.
void become_move(IrInstruction& access, const IrOperand& value) {
  while (access.total_sources() > access.is_partial_write()) access.remove_source(1);
  access.change_opcode(Opcode::MOVE);
  access.set_source(1, value);
}

struct RelocatedArray {
  void rewrite_write(IrInstruction& write) const {
    // Copied by value, because become_move removes the sources before it sets this one.
    const IrOperand value = write.source(1);
    if (const std::optional<LiteralKey> index = source_constant(write.source(INDEX_SOURCE), X)) {
      write.dest = {RegisterFile::R, element_register(write, index->as_int()), write.dest.mask};
      write.flags.set(Flag::FIXED_DESTINATION);
      write.remove_merge_source();
      return become_move(write, value);
    }

    IrInstruction& indexed = load_index(write);
    write.dest = {RegisterFile::ORI, 0, write.dest.mask};
    write.dest.index_value = indexed.dest.index_value;
    write.remove_merge_source();
    become_move(write, value);
    write.insert_source(indexed);
  }

  void rewrite_read(IrInstruction& read) const {
    // Has to precede load_index, which may insert its instructions between the read and its
    // present predecessor.
    if (is_memory_or_fetch(*read.prev())) read.prev()->flags.set(Flag::CLAUSE_BOUNDARY);
    become_move(read, load_index(read));
  }

  // Loads the address register in front of the access, and answers the element that it selects.
  IrInstruction& load_index(IrInstruction& access) const {
    ShaderUnit& unit = access.unit();
    const IrOperand& index = access.source(INDEX_SOURCE);
    IrInstruction& load =
        unit.new_instruction(unit.target().traits.array_address_opcode, {RegisterFile::A, 0, WriteMask("x")},
                             {index.swizzled(Swizzle::replicate(X))});
    load.flags.set({Flag::GROUPED, Flag::CLAUSE_BOUNDARY});
    load.flags.set(Flag::IN_SCALAR_SLOT, load.info().runs_on_scalar_unit());

    IrInstruction& element =
        unit.new_instruction(Opcode::INDEXED_COPY, {RegisterFile::TBI, 0}, {{load, Swizzle::replicate(X)}});
    element.index.conversion = IndexConversion::NONE;
    // The hardware adds the run-time index to this register. With base 20 and offset 5 it is 25,
    // and an index of -3 then selects register 22, which is element 2.
    element.dest.index_value = first_register(access);

    // Both instructions go before the whole issue group, since its members issue together and must
    // not be separated.
    IrInstruction& position = *issue_group_of(access).first;
    insert_before(position, load);
    insert_before(position, element);
    // The load now carries the clause boundary, in front of the access.
    access.flags.clear(Flag::CLAUSE_BOUNDARY);
    return element;
  }

  int element_register(const IrInstruction& access, int index) const {
    // Added in 64 bits, so an extreme index cannot wrap into range. With base 20 and size 8, index
    // 5 and offset 2 give register 27, while index 6 and offset 2 end the compile.
    const int64_t element = int64_t{index} + access.index.offset;
    if (element < 0 || element >= size) access.unit().abort(ErrorCode::BAD_RELATIVE_ADDRESS);
    return base + static_cast<int>(element);
  }

  // The register that a run-time index of 0 selects. The index may be negative, so the offset alone may lie anywhere.
  int first_register(const IrInstruction& access) const {
    // Unsigned addition wraps, where signed overflow would be undefined.
    return static_cast<int>(static_cast<uint32_t>(base) + static_cast<uint32_t>(access.index.offset));
  }

  int number;
  int base;
  int size;
};

void relocate(ShaderUnit& unit, const RelocatedArray& array) {
  for (int number = array.base; number < array.base + array.size; ++number) {
    unit.physical.reserve(number);
    // Coalescing refuses to merge into registers that are not allocatable, which matters here
    // because indexed writes to them are invisible to liveness.
    unit.physical.exclude_from_allocation(number);
  }

  // A read knows its array only by the write before it, so the reads go first.
  for_each_instruction(unit, [&](IrInstruction& read) {
    if (is_indexed_operation(read) && writes_array(read.producer(1), array.number)) array.rewrite_read(read);
  });
  for_each_instruction(unit, [&](IrInstruction& write) {
    if (is_indexed_write(write) && writes_array(&write, array.number)) array.rewrite_write(write);
  });
}

}  // namespace

bool relocate_register_arrays(ShaderUnit& unit) {
  if (!unit.compiler().retry.array_relocation || !unit.target().has(TargetFlag::SPILLS_REGISTERS)) return false;

  const int first = registers_used(unit);
  int base = first;
  for (int number = 0; number < unit.arrays.sizes.size(); ++number) {
    const int size = unit.arrays.sizes[number];
    // Ends the search altogether, so arrays numbered after this one stay in memory too. Compacted
    // inputs are pinned for this purpose.
    if (size < 1 || unit.arrays.pinned.test(number)) break;
    // Only this array is passed over; a smaller one may still fit. With 128 registers and base
    // 100, a size of 40 is skipped, and a following size of 20 takes 100 to 119.
    if (size > unit.target().registers.general_register_count - base) continue;
    relocate(unit, {number, base, size});
    base += size;
  }
  return base > first;
}

}  // namespace tessu::compiler
