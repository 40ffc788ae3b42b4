#include "compiler/frontend/completion/implicit_operands.h"

namespace tessu::compiler {

void add_implicit_operands(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& instruction) {
    if (!instruction.has_destination || instruction.is(OpcodeCategory::INPUT_DECL)) return;
    if (instruction.written_lanes().full() || instruction.is_partial_write()) return;
    instruction.set_merge_source(*instruction.dest.value);
    instruction.dest.value->uses.push_back(&instruction);
  });
}

}  // namespace tessu::compiler
