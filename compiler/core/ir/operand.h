// The operands of an instruction, as plain values.
//
// Before SSA construction a source names a register: by file and number, and once bound also by object. Afterwards it
// names the instruction that produces it, and the register fields are empty. During renaming it names both.
#pragma once

#include "compiler/core/operands/channels.h"
#include "compiler/core/operands/literal.h"
#include "compiler/core/operands/register_file.h"

namespace tessu::compiler {

class IrInstruction;
class Register;

struct IrOperand {
  IrInstruction* producer = nullptr;
  Register* value = nullptr;
  int number = -1;
  Swizzle swizzle;
  RegisterFile file = RegisterFile::NONE;
  bool negate = false;  // applied after the absolute value: both give -|v|
  bool absolute = false;

  constexpr IrOperand() = default;
  IrOperand(IrInstruction& producer, Swizzle swizzle = {}) : producer(&producer), swizzle(swizzle) {}
  IrOperand(Register& value, Swizzle swizzle = {});
  constexpr IrOperand(RegisterFile file, int number, Swizzle swizzle = {})
      : number(number), swizzle(swizzle), file(file) {}

  bool has_modifier() const { return negate || absolute; }
  bool has_modifiers_of(const IrOperand& other) const { return negate == other.negate && absolute == other.absolute; }
  // In producer form: the two operands deliver the same values.
  bool same_as(const IrOperand& other) const {
    return producer == other.producer && swizzle == other.swizzle && has_modifiers_of(other);
  }

  IrOperand operator-() const { return negated_if(true); }
  IrOperand negated_if(bool condition) const {
    IrOperand result = *this;
    result.negate = negate != condition;
    return result;
  }
  IrOperand abs() const {
    IrOperand result = *this;
    result.absolute = true;
    result.negate = false;
    return result;
  }
  IrOperand with_swizzle(Swizzle replacement) const {
    IrOperand result = *this;
    result.swizzle = replacement;
    return result;
  }
  IrOperand swizzled(Swizzle again) const { return with_swizzle(swizzle.then(again)); }
  // What `reader` sees when it reads a copy of this operand.
  IrOperand read_through(const IrOperand& reader) const {
    return (reader.absolute ? abs() : *this).negated_if(reader.negate).swizzled(reader.swizzle);
  }

  uint32_t apply_modifiers(uint32_t bits) const {
    return (absolute ? bits & ~SIGN_BIT : bits) ^ (negate ? SIGN_BIT : 0);
  }
};

struct Destination {
  Register* value = nullptr;
  int number = -1;
  int index_value = 0;  // in an indexed file: the register that index 0 stands for
  RegisterFile file = RegisterFile::R;
  WriteMask mask;

  constexpr Destination() = default;
  Destination(Register& value, WriteMask mask = {}) : mask(mask) { bind(value); }
  constexpr Destination(RegisterFile file, int number, WriteMask mask = {}) : number(number), file(file), mask(mask) {}

  void bind(Register& reg);
};

}  // namespace tessu::compiler
