// A register as the program names it, before SSA construction replaces registers by producers.
// The classes that give each file its behaviour are in compiler/core/registers.
#pragma once

#include "compiler/core/ir/operand.h"
#include "compiler/core/support/vector.h"

namespace tessu::compiler {

class ShaderUnit;

class Register {
 public:
  Register(ShaderUnit& unit, RegisterFile file, int index);

  RegisterClass register_class() const { return regfile_info(file).register_class; }
  bool is_input() const { return register_class() == RegisterClass::INPUT; }
  bool is_export() const { return register_class() == RegisterClass::EXPORT; }
  // It has a definition for each write; the other registers are declared once and only read, or only written.
  bool needs_renaming() const;
  IrInstruction* first_definition() const { return definitions.get(0); }

  // The register that stands in for this one when the given lanes are written, or, with none, when it is read.
  // Writes to an output go to a temporary, which an export at EXIT copies out.
  virtual Register& component_view(WriteMask /*written*/) { return *this; }
  // The declaration of a pixel input; the export of an output.
  virtual IrInstruction* interface_instruction() const { return nullptr; }
  // Also sends the vertex output to another output register, where the target does that; answers that export.
  virtual IrInstruction* forward_to_output(RegisterFile /*file*/, int /*index*/) { return nullptr; }

  // A new declaration in ENTRY of what the register holds before any write. Null for a register that has no such
  // value of its own: a temporary then reads the unit's default definition.
  IrInstruction* create_entry_definition();
  // Numbers the destination of a definition that renaming has made.
  void bind_entry_destination(IrInstruction& definition) const;

  const RegisterFile file;
  const int index;
  const int serial;  // dense, for side tables
  int number;        // what operands call it; the index, unless the target chooses
  int hardware_number = -1;
  int temporary_number = -1;  // dense among the registers that vary from thread to thread
  // Of an indexed register: the register that index 0 stands for.
  int index_value = 0;
  bool fixed = false;           // its definitions write the physical register hardware_number
  bool rounds_address = false;  // an address register whose value is rounded, not floored
  bool used = false;            // carried into some block; see compute_block_register_use

  // Erased instructions are not taken off these lists, and a rebound one stays on its old register's.
  PtrVector<IrInstruction> definitions;
  PtrVector<IrInstruction> uses;

 protected:
  virtual IrInstruction* make_entry_instruction() { return nullptr; }

  ShaderUnit* unit_;
};

// An object of the file's class, with whatever code that class puts in ENTRY and EXIT. Only RegisterTable calls it.
Register& create_register(ShaderUnit& unit, RegisterFile file, int index);

// Binds every operand to its register, or to that register's view, and records the definition and the uses.
void bind_operands(IrInstruction& instruction);

}  // namespace tessu::compiler
