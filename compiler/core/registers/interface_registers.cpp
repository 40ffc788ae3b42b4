/*
 * Gives interface registers the instructions that connect them to the program. For exports, and
 * for inputs in the vertex family, the program works on a temporary, and a copy in the exit block
 * carries it to the real register. Such a copy starts with an empty mask, which component_view
 * widens as lanes are written, except where the target fixes the lanes. Pixel inputs are declared
 * in the entry block instead and are read directly.
 */
#include "compiler/core/registers/interface_codes.h"
#include "compiler/core/registers/register_classes.h"

namespace tessu::compiler {
namespace {

void declare(IrInstruction& instruction, const Register& reg) {
  instruction.edit_declaration().file = reg.file;
  instruction.edit_declaration().index = reg.index;
}

// It writes no lane until the program does.
IrInstruction& new_export(ShaderUnit& unit, Register& output, Register& temporary) {
  // The empty lane set is the starting point for the masks that component_view or the caller fills
  // in.
  IrInstruction& instruction =
      define(unit.new_instruction(unit.target().traits.output_copy_opcode, {output, Lanes()}, {temporary}));
  declare(instruction, output);
  for (DeclComponent& component : instruction.edit_declaration().components) {
    component.code = register_file_mapped_code(output.file);
    component.index = static_cast<uint16_t>(output.index);
  }
  return instruction;
}

// The program writes such an output in x, whichever lanes the hardware takes it in.
void export_scalar(IrInstruction& instruction, WriteMask mask) {
  // Replicating x lets any lane in the mask receive the one value that the program wrote.
  instruction.set_swizzle(1, Swizzle::replicate(X));
  instruction.dest.mask = mask;
}

bool is_forwardable_output(RegisterFile file) {
  return is_one_of(file, RegisterFile::RTA, RegisterFile::CLD, RegisterFile::CUD, RegisterFile::VPA);
}

}  // namespace

// Creating the register also creates its temporary and its exit copy, and records the copy in the
// unit's exports where later code asks for it by role.
ExportRegister::ExportRegister(ShaderUnit& unit, RegisterFile file, int index) : Register(unit, file, index) {
  temporary_ = &unit.registers.new_temporary();
  export_ = &unit.exit().prepend(new_export(unit, *this, *temporary_));

  TargetDescription& target = unit.target();
  // Sets the mask at once and marks it as final, so that component_view does not add the lanes in
  // which the program happens to write.
  const auto fix_lanes = [&](WriteMask mask) {
    export_scalar(*export_, mask);
    has_fixed_lanes_ = true;
    return export_;
  };
  switch (file) {
    case RegisterFile::EP: unit.exports.position = export_; break;
    case RegisterFile::ES: unit.exports.point_size = export_; break;
    case RegisterFile::EF: unit.exports.fog_factor = export_; break;
    case RegisterFile::EZ:
    case RegisterFile::EZLE:
    case RegisterFile::EZGE: unit.exports.depth = fix_lanes(target.traits.depth_export_mask); break;
    case RegisterFile::EZS: unit.exports.depth_stencil = fix_lanes(target.traits.stencil_export_mask); break;
    case RegisterFile::OMSK: unit.exports.sample_mask = fix_lanes(target.traits.sample_mask_export_mask); break;
    case RegisterFile::EPSFOG: target.note_fog_export(*fix_lanes(ALL_LANES)); break;
    case RegisterFile::EC:
      target.note_colour_export(*export_);
      // The target is told of each colour export, but only the one with index 0 becomes the unit's
      // colour.
      if (index == 0) unit.exports.colour = export_;
      break;
    default: break;
  }
}

Register& ExportRegister::component_view(WriteMask written) {
  // The copy takes on every lane that some write computes, so the mask is the union over all
  // writes.
  if (!has_fixed_lanes_) export_->dest.mask |= written.computed_lanes();
  return *temporary_;
}

InputRegister::InputRegister(ShaderUnit& unit, RegisterFile file, int index)
    : Register(unit, file, index), forwards_(unit.arena()) {
  if (unit.is_pixel()) declare_pixel_input();
  if (is_vertex_family_kind(unit.kind)) export_at_exit();
}

void InputRegister::declare_pixel_input() {
  // A varying gets a fresh number as a temporary, while its hardware number stays the index under
  // which it was declared.
  if (regfile_is_varying(file)) {
    temporary_number = unit_->registers.next_temporary_number();
    hardware_number = index;
  }
  interface_ = &define(unit_->new_instruction(Opcode::INPUT_DECL, *this, {}));
  declare(*interface_, *this);
  unit_->entry().add_declaration(*interface_);
}

void InputRegister::export_at_exit() {
  temporary_ = &unit_->registers.new_temporary();
  interface_ = &unit_->exit().append(new_export(*unit_, *this, *temporary_));
  // The mask is settled here, which is why component_view leaves this file alone.
  if (file == RegisterFile::INFOG) export_scalar(*interface_, unit_->target().traits.fog_input_mask);
}

// Each write of a geometry program is a link of the chain of writes to its output memory.
void InputRegister::pass_through(WriteMask written) {
  Register& memory = unit_->registers.get_register(RegisterFile::MEM, 0);
  temporary_ = &unit_->registers.new_temporary();
  // The memory register is both written and read, so each link depends on the one before and the
  // writes keep their order. The other source is the temporary that receives the program's value.
  interface_ = &define(
      unit_->new_instruction(Opcode::PASS_THROUGH, {memory, written}, {*temporary_, {memory, Swizzle::replicate(X)}}));
  declare(*interface_, *this);
}

Register& InputRegister::component_view(WriteMask written) {
  if (unit_->kind == ShaderKind::GEOMETRY) {
    // Each write gets a new temporary and a new link. A request with no written lanes creates
    // nothing and sees the temporary of the latest write.
    if (!written.lanes().empty()) pass_through(written);
  } else if (temporary_ && file != RegisterFile::INFOG) {
    interface_->dest.mask |= written.lanes();
  }
  // Without a temporary, as for a pixel input, the program uses the register itself.
  return temporary_ ? *temporary_ : *this;
}

IrInstruction* InputRegister::forward_to_output(RegisterFile output_file, int output_index) {
  // Only an input that is copied out from a temporary can be forwarded, since the second copy
  // reads that same temporary. Callers must be ready for null.
  if (!temporary_ || !is_forwardable_output(output_file) || !unit_->target().traits.forwards_input_to_output)
    return nullptr;
  // A repeated request for the same output gets the existing copy, so an output register is not
  // exported twice from here.
  for (IrInstruction* forward : forwards_) {
    if (forward->declaration().file == output_file && forward->declaration().index == output_index) return forward;
  }

  Register& output = unit_->registers.new_register(output_file, output_index);
  // The new copy still has an empty mask, and the lanes are left to the caller.
  IrInstruction* forward = forwards_.push_back(&unit_->exit().append(new_export(*unit_, output, *temporary_)));
  // An INFOG copy was set to read x in every lane; from now on it reads lane by lane.
  interface_->set_swizzle(1, SWIZZLE_IDENTITY);
  if (output_file == RegisterFile::RTA) unit_->exports.render_target_index = forward;
  if (output_file == RegisterFile::VPA) unit_->exports.viewport_index = forward;
  return forward;
}

}  // namespace tessu::compiler
