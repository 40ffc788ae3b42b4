/*
 * Appends the three instructions of one export to a block: the allocation, a MAD that makes the
 * address and a MOVE of the data. They work through fixed registers, so their order is held by
 * explicit dependencies and not by position alone.
 */
#include "compiler/core/rewrite/memory_export.h"

#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

// The four words of the address have consecutive codes, the first the highest.
IrOperand stream_address(ShaderUnit& unit, int stream) {
  LiteralKeys keys;
  for (int channel : ALL_LANES) {
    keys[channel] = LiteralKey::reference(number_of(ConstantKind::MEMORY_EXPORT_ADDRESS) - channel, stream);
  }
  return literal_operand(unit, keys);
}

}  // namespace

void append_memory_export(Block& block, const MemoryExport& store) {
  ShaderUnit& unit = block.unit();
  Register& allocation = unit.registers.get_register(RegisterFile::M_RSC, 0);
  Register& address = unit.registers.get_register(RegisterFile::ADDR, 0);
  // Asked before the MAD below is emitted, so that only an earlier export's address write counts.
  const bool follows_another = !address.definitions.empty();
  CodeBuilder code(block);
  code.emit(Opcode::ALLOCATE_MEMORY, allocation, {});

  // An index of 5 adds 5 to y of the address and 0 to its other lanes.
  IrInstruction& locate = code.emit(Opcode::MAD, address,
                                    {store.index.with_swizzle(Swizzle::replicate(X)), float_literal(unit, 0, 1, 0, 0),
                                     stream_address(unit, store.stream)});
  order_after(locate, allocation);
  if (follows_another) order_after(locate, address);
  make_fixed_register_write(locate, RegisterFile::ADDR, 0);
  locate.has_destination = true;

  // Address and allocation are listed as sources so that the write depends on both.
  IrInstruction& write = unit.new_instruction(Opcode::MOVE, store.lanes, {store.value, address, allocation});
  make_fixed_register_write(write, RegisterFile::MEM, store.data_register);
  bind_operands(write);
  block.append(write);
}

}  // namespace tessu::compiler
