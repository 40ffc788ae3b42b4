#include "compiler/core/registers/constant_registers.h"

#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

bool needs_register(const IrInstruction& definition) {
  const bool is_preset = definition.dest.value && definition.dest.value->fixed;
  return definition.is_live() && definition.is_linked() && definition.dest.file == RegisterFile::K && !is_preset;
}

// Keys are stored largest kind first, so such a definition holds no value at all.
bool begins_with_reference(const IrInstruction& definition) {
  return definition.literal().keys[X].kind == LiteralKind::REFERENCE;
}

// The loads of a reference from the constant buffer learn where in it the driver will put the value.
void point_loads_at(IrInstruction& definition) {
  ShaderUnit& unit = definition.unit();
  unit.add_root(definition);
  for (IrInstruction* user : PtrVector<IrInstruction>(unit.scratch(), definition.users())) {
    if (user->is(Opcode::CONSTANT_BUFFER_READ)) user->set_source(2, int_literal(unit, definition.dest.number));
  }
}

}  // namespace

void assign_literal_registers(ShaderUnit& unit) {
  for (IrInstruction* definition : PtrVector<IrInstruction>(unit.scratch(), unit.literal_definitions)) {
    if (!needs_register(*definition) || !begins_with_reference(*definition)) continue;
    definition->dest.number = unit.target().allocate_hardware_register(RegisterFile::K);
    if (unit.target().traits.literals_in_constant_buffer) point_loads_at(*definition);
  }
}

void assign_constant_registers(ShaderUnit& unit) {
  for (IrInstruction* definition : unit.literal_definitions) {
    if (!needs_register(*definition) || begins_with_reference(*definition)) continue;
    // One that lost its last reader after the last sweep of dead code would only crowd the window.
    if (!definition->erase_if_unused())
      definition->dest.number = unit.target().allocate_hardware_register(RegisterFile::K);
  }
  unit.flags.set(UnitFlag::CONSTANTS_ASSIGNED);
}

}  // namespace tessu::compiler
