/*
 * Handles destinations that cannot be written as a plain register. ResultWriter asks
 * is_special_output first, computes the value into a temporary, and calls write_special_output
 * from finish. The two functions must agree: whatever the first accepts, the second has to route,
 * to write_element for memory and otherwise by the kind of the program.
 */
#include "compiler/frontend/operands/special_outputs.h"

#include "compiler/frontend/operands/elements.h"
#include "compiler/frontend/operands/input_registers.h"

namespace tessu::compiler {
namespace {

void write_indexed_output(Translation& translation, const InputOperand& destination, const IrOperand& value,
                          Lanes lanes) {
  translation.record.interface_file = translation.target.target_register_file(destination.type);
  IrOperand index = add_index_offset(translation, destination);
  // The offset is already part of the index, so the index register gets base 0.
  if (!translation.unit.is_paired_stage_unflagged()) index = index_relative_register(translation, index, 0);
  translation.code.emit(Opcode::MOVE, {RegisterFile::ORI, 0, lanes}, {value, index});
}

// Each write reads the memory that it writes, as its last source, and so follows the write before it.
void write_geometry_output(Translation& translation, const InputOperand& destination, const IrOperand& value,
                           Lanes lanes) {
  const IrOperand memory(RegisterFile::MEM, 0);
  IrInstruction& write = translation.code.make(Opcode::PASS_THROUGH, into(memory, lanes), {value});
  // The instruction itself writes only memory register 0; which output is meant stands in its
  // declaration, as file and number.
  write.edit_declaration().file = RegisterFile::PIVO;
  write.edit_declaration().index = destination.number;
  if (destination.index) {
    write.edit_declaration().indexed = true;
    IrOperand index = add_index_offset(translation, destination);
    if (!translation.target.accepts_operand_swizzle(write, 2, index.swizzle)) index = translation.code.copy(index);
    write.set_source(2, index);
  } else if (translation.unit.registers.remap_pivo_to_export({RegisterFile::PIVO, destination.number}).file ==
             RegisterFile::EP) {
    for (DeclComponent& component : write.edit_declaration().components) component.code = InterfaceCode::POSITION;
  }
  // Sources count from 1, so the memory becomes source 2 after the value alone, or source 3 when
  // an index was set. It has to be added after the index for that reason.
  write.set_source(write.total_sources() + 1, splat(memory, X));
  translation.code.place(write);
}

}  // namespace

bool is_special_output(const ShaderUnit& unit, const InputOperand& destination) {
  if (destination.type != il::RegisterType::OUTPUT) return is_memory_type(destination.type);
  // ResultWriter handles loop-relative outputs itself, in loop_relative_output.
  if (destination.relative) return false;
  // Geometry and hull programs send all other outputs this way; vertex-family kinds only those
  // with an index register, which write_indexed_output relies on.
  return is_one_of(unit.kind, ShaderKind::GEOMETRY, ShaderKind::HULL) ||
         (is_vertex_family_kind(unit.kind) && destination.index);
}

void write_special_output(Translation& translation, const InputOperand& destination, const IrOperand& value,
                          Lanes lanes) {
  if (is_memory_type(destination.type)) return write_element(translation, destination, value, lanes);
  switch (translation.unit.kind) {
    case ShaderKind::GEOMETRY: return write_geometry_output(translation, destination, value, lanes);
    case ShaderKind::HULL:
      // Passes the constant offset alone and also the complete index in bytes, which includes the
      // index register if there is one: with vectors of 16 bytes, output 3 without a register
      // gives 3 and 48.
      return translation.memory.write_output(translation.code, destination.offset(),
                                             element_index(translation, destination, BYTES_PER_VECTOR_SHIFT), value,
                                             lanes);
    default: return write_indexed_output(translation, destination, value, lanes);
  }
}

}  // namespace tessu::compiler
