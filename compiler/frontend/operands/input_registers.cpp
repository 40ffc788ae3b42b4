/*
 * Maps the registers that tokens name to files and numbers of the representation, and builds the
 * operands and registers that indexed accesses need. Lookups by name end in named_register, which
 * holds the checks on type, stage and number; named_array narrows a wide number before it goes
 * there. The index helpers split an address into a run-time part, computed by emitted code, and a
 * constant base, which new_indexed_register keeps in index_value.
 */
#include "compiler/frontend/operands/input_registers.h"

namespace tessu::compiler {
namespace {

constexpr int LAST_INTERPOLANT = 15;

bool is_export_of_another_stage(const ShaderUnit& unit, RegisterFile file) {
  // Compares two booleans: a pixel program is refused the exports of the position group, and every
  // other stage is refused the exports outside it.
  return regfile_info(file).register_class == RegisterClass::EXPORT && is_position_group_file(file) == unit.is_pixel();
}

// Shifts as unsigned, so a negative value is well defined and high bits just drop off: -1 shifted
// by 4 gives -16.
int32_t shifted(int32_t value, int shift) { return static_cast<int32_t>(static_cast<uint32_t>(value) << shift); }

}  // namespace

IrOperand named_register(const Translation& translation, il::RegisterType type, int number) {
  const ShaderUnit& unit = translation.unit;
  const RegisterFile file = translation.target.target_register_file(type);
  // The comparison relies on the order of the enumeration: INDEXED_CONSTANT and whatever follows
  // it cannot be named.
  if (type >= il::RegisterType::INDEXED_CONSTANT || is_export_of_another_stage(unit, file)) {
    unit.abort(ErrorCode::UNSUPPORTED);
  }
  if (type == il::RegisterType::FOG && translation.target.has(TargetFlag::FOG_IN_LAST_REGISTER)) {
    return {file, LAST_INTERPOLANT};
  }
  // Negative numbers belong to the compiler's own temporaries and literals. Constants have errors of their own.
  if (number < 0 && !is_one_of(file, RegisterFile::C, RegisterFile::B, RegisterFile::I)) {
    unit.abort(ErrorCode::MALFORMED_PROGRAM);
  }
  return {file, number};
}

IrOperand named_array(const Translation& translation, const IndexPart& part) {
  // No file is that large, and bases are added to the number.
  const int64_t number = part.array_number();
  // Tested in 64 bits, before the cast, so that a huge number cannot wrap round to a valid one.
  if (number > INT32_MAX / 2) translation.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  return named_register(translation, part.type, static_cast<int>(number));
}

Register& declared_register(Translation& translation, const IndexPart& part) {
  const IrOperand reg = named_register(translation, part);
  return translation.unit.registers.get_register(reg.file, reg.number);
}

IrOperand translate_source_swizzle(const IrOperand& operand, const il::SourceModifier& modifier) {
  Swizzle selectors;
  for (int lane : ALL_LANES) selectors.set(lane, number_of(modifier.selectors[lane]));
  const bool negated = all_of(modifier.negate, [](bool negate) { return negate; });
  return (modifier.absolute ? operand.abs() : operand).negated_if(negated).swizzled(selectors);
}

IrOperand add_index_offset(Translation& translation, const IndexPart& part, int shift) {
  const IndexRegister& reg = *part.index;
  // Selectors past W stand for constants, and translate_source_swizzle would take their numbers
  // for channels.
  if (any_of(reg.modifier.selectors, [](il::Selector selector) { return selector > il::Selector::W; })) {
    translation.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  }
  CodeBuilder& code = translation.code;
  IrOperand index = splat(translate_source_swizzle(named_register(translation, reg.type, reg.number), reg.modifier), X);
  // The offset goes in before the shift, so both parts are scaled: index 5 with offset 2 and shift
  // 2 gives (5 + 2) * 4 = 28. A zero offset or shift costs no instruction.
  if (part.offset() != 0) index = code.scalar(Opcode::INT_ADD, {index, part.offset()});
  return shift == 0 ? index : code.scalar(Opcode::SHIFT_LEFT, {index, shift});
}

IrOperand element_index(Translation& translation, const IndexPart& part, int shift) {
  if (part.index) return add_index_offset(translation, part, shift);
  return translation.code.operand_of(shifted(part.offset(), shift));
}

Register& new_indexed_register(ShaderUnit& unit, RegisterFile file, int base) {
  Register& reg = unit.registers.new_register(file, unit.registers.serial_count());
  reg.index_value = base;
  return reg;
}

Register& loop_relative_register(Translation& translation, RegisterFile file, int base) {
  ShaderUnit& unit = translation.unit;
  LoopHeaderBlock* const loop = translation.flow.innermost_loop();
  translation.flow.note_index_use();

  Register& reg = new_indexed_register(unit, file, base);
  // Inside a loop the index is fetched in the loop's header block, ahead of the body that uses it;
  // elsewhere it is fetched in the current block.
  CodeBuilder code(loop ? *loop : translation.code.block());
  code.emit(Opcode::LOOP_INDEX, reg, {IrOperand(RegisterFile::LOOP, 0)});
  return reg;
}

Register& index_relative_register(Translation& translation, const IrOperand& index, int base) {
  Register& reg = new_indexed_register(translation.unit, RegisterFile::TBI, base);
  IrInstruction& copy = translation.code.emit(Opcode::INDEXED_COPY, reg, {index});
  // The index is an integer already, unlike the address registers in read_by_address, whose copy
  // has to round or floor.
  copy.index.conversion = IndexConversion::NONE;
  return reg;
}

}  // namespace tessu::compiler
