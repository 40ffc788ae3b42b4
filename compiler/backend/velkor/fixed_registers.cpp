// The registers whose contents the target itself decides: the preset literals, and the declared vertex inputs.
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

// 20000 is the predicate value of a loop that has been left.
constexpr std::array<float, LANE_COUNT> PRESET_LITERALS[PRESET_REGISTER_COUNT] = {
    {0, 0, 0, 0},
    {0, 1, 20000, 0.5f},
    {0.25f, 2, 0.375f, 0.75f},
};

}  // namespace

void GpuTarget::init_preset_registers(ShaderUnit& unit) {
  for (int number = 0; number < PRESET_REGISTER_COUNT; ++number) {
    define_preset_literal(unit, number, PRESET_LITERALS[number]);
  }
}

// Looks only among literals that the unit already has, and makes none. A literal that fits the
// swizzle as it stands is preferred to one that needs another swizzle, and an empty result means
// that neither was found.
std::optional<LiteralOperand> GpuTarget::lookup_literal_operand(ShaderUnit& unit, const ChannelValues& values,
                                                                Swizzle swizzle) const {
  if (swizzle == SWIZZLE_NONE) return {};
  IrInstruction* definition = find_float_literal(unit, values, swizzle);
  if (!definition) definition = find_float_literal_swizzled(unit, values, swizzle);
  if (!definition) return {};
  return LiteralOperand{definition, swizzle};
}

// Gives the declared inputs free registers in order of declaration, and leaves those with a fixed
// destination alone. The search goes on from the last number: starting at 0 with register 1 taken,
// three inputs get 0, 2 and 3.
void GpuTarget::assign_declared_registers(ShaderUnit& unit) {
  int number = registers.first_vertex_register;
  for (IrInstruction& declaration : unit.entry().instructions()) {
    if (!declaration.is(Opcode::VERTEX_INPUT_DECL) || declaration.has(InstructionFlag::FIXED_DESTINATION)) continue;

    while (number < registers.general_register_count && !unit.physical.is_free(number)) ++number;
    if (number >= registers.general_register_count) unit.abort(ErrorCode::REGISTER_TAKEN);
    // Reserving the register makes the next search pass over it, and keeps it from being given to
    // another value.
    unit.physical.reserve(number);
    declaration.dest.number = number;
    declaration.flags.set(InstructionFlag::FIXED_DESTINATION);
  }
}

}  // namespace tessu::compiler
