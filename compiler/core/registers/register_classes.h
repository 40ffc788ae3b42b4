// The classes of registers. Making one can put code in ENTRY or EXIT at once, however late it is first named.
// Private to this folder: the rest of the compiler sees Register.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Records the definition and the uses of an instruction whose operands are bound already, without asking for views.
IrInstruction& define(IrInstruction& instruction);

class TempRegister : public Register {
 public:
  TempRegister(ShaderUnit& unit, RegisterFile file, int index);

 protected:
  IrInstruction* make_entry_instruction() override;

  // The physical register in which the hardware delivers a value, declared in ENTRY.
  Register& input_slot_register(int slot);
};

class ConstantRegister : public Register {
 public:
  ConstantRegister(ShaderUnit& unit, RegisterFile file, int index);

  Register& component_view(WriteMask written) override;

 private:
  IrInstruction* make_entry_instruction() override;

  Register* loaded_ = nullptr;
};

// A fixed-function output: the program writes a temporary, and an export at EXIT copies out the lanes that it wrote.
class ExportRegister : public Register {
 public:
  ExportRegister(ShaderUnit& unit, RegisterFile file, int index);

  Register& component_view(WriteMask written) override;
  IrInstruction* interface_instruction() const override { return export_; }

 private:
  IrInstruction* export_;
  Register* temporary_;
  bool has_fixed_lanes_ = false;
};

// An interpolant: an input of a pixel program, and so an output of the stages before it.
class InputRegister : public Register {
 public:
  InputRegister(ShaderUnit& unit, RegisterFile file, int index);

  Register& component_view(WriteMask written) override;
  IrInstruction* interface_instruction() const override { return interface_; }
  IrInstruction* forward_to_output(RegisterFile output_file, int output_index) override;

 private:
  void declare_pixel_input();
  void export_at_exit();
  void pass_through(WriteMask written);

  IrInstruction* interface_ = nullptr;
  Register* temporary_ = nullptr;
  PtrVector<IrInstruction> forwards_;
};

// Where a target that has no register file for the float constants keeps them.
Register& buffer_of_constants(ShaderUnit& unit);

}  // namespace tessu::compiler
