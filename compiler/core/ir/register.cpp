#include "compiler/core/ir/register.h"

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

void bind_destination(IrInstruction& instruction) {
  ShaderUnit& unit = instruction.unit();
  Destination& dest = instruction.dest;
  Register& named = dest.value ? *dest.value : unit.registers.get_register(dest.file, dest.number);
  Register& view = named.component_view(dest.mask);
  view.definitions.push_back(&instruction);
  dest.bind(view);

  // A geometry program sends each output on as soon as it is written.
  if (unit.kind == ShaderKind::GEOMETRY && named.is_input() && &view != &named && instruction.is_linked()) {
    insert_after(instruction, *named.interface_instruction());
  }
}

void bind_source(IrInstruction& instruction, int i) {
  RegisterTable& registers = instruction.unit().registers;
  const IrOperand& source = instruction.source(i);
  if (!source.value && source.file == RegisterFile::NONE) return;

  // Every read of the sprite coordinate is an input of its own.
  const int number =
      source.file == RegisterFile::SPRITE && !source.value ? registers.next_temporary_index() : source.number;
  Register& view = (source.value ? *source.value : registers.get_register(source.file, number)).component_view(Lanes());
  if (view.uses.empty() || view.uses.back() != &instruction) view.uses.push_back(&instruction);
  instruction.bind_source(i, view);
}

}  // namespace

Register::Register(ShaderUnit& unit, RegisterFile file, int index)
    : file(file),
      index(index),
      serial(unit.registers.next_serial()),
      number(index),
      definitions(unit.arena()),
      uses(unit.arena()),
      unit_(&unit) {}

bool Register::needs_renaming() const {
  return is_one_of(register_class(), RegisterClass::TEMP, RegisterClass::THREAD_ID, RegisterClass::SYSTEM_VALUE,
                   RegisterClass::PRIM, RegisterClass::GS_INSTANCE_ID, RegisterClass::DOMAIN, RegisterClass::OCP_ID);
}

IrInstruction* Register::create_entry_definition() {
  // A constant or a pixel input that is first named during renaming has been declared by its construction.
  IrInstruction* const first = first_definition();
  if (first && first->is_live() && first->is(OpcodeCategory::LITERAL_DEF, OpcodeCategory::INPUT_DECL)) return first;

  IrInstruction* const definition = make_entry_instruction();
  if (!definition) return nullptr;
  definition->dest.bind(*this);
  definitions.push_back(definition);
  unit_->entry().add_declaration(*definition);
  bind_entry_destination(*definition);
  return definition;
}

void Register::bind_entry_destination(IrInstruction& definition) const {
  if (fixed) {
    definition.dest.file = file;
    definition.dest.number = hardware_number;
    definition.flags.set(InstructionFlag::FIXED_DESTINATION);
  } else if (needs_renaming()) {
    definition.number_by_id();
  }
}

void bind_operands(IrInstruction& instruction) {
  if (instruction.has_destination) bind_destination(instruction);
  for (int i : instruction.all_source_indices()) bind_source(instruction, i);
}

}  // namespace tessu::compiler
