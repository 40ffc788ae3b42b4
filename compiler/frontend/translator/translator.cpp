/*
 * Reads the request's tokens one instruction at a time and looks each opcode up in a table, whose
 * entry either translates it directly or fills an expansion. The translation object carries the
 * flow state and record between instructions. Once the loop ends, flow is closed first, and region
 * edges are split last.
 */
#include "compiler/frontend/translator/translator.h"

#include "compiler/core/flow/regions.h"
#include "compiler/frontend/reader/input_token_reader.h"
#include "compiler/frontend/translator/input_opcode_table.h"

namespace tessu::compiler {
namespace {

bool may_stand_between_functions(il::Opcode opcode) {
  return is_one_of(opcode, il::Opcode::SUBROUTINE, il::Opcode::END_SUBROUTINE, il::Opcode::END_MAIN,
                   il::Opcode::OPCODE_122);
}

bool ends_stage(const ShaderUnit& unit, il::Opcode opcode) {
  // Without either paired flag, END_STAGE goes through the opcode table like any other
  // instruction.
  return opcode == il::Opcode::END_STAGE &&
         unit.flags.has_any({UnitFlag::READS_PAIRED_STAGE, UnitFlag::ENDS_PAIRED_STAGE});
}

void translate_instruction(Translation& translation, const InputInstruction& input) {
  const InputOpcodeEntry* const entry = find_input_opcode(input.opcode);
  // An opcode without an entry is dropped silently, even between functions, because this test
  // precedes the placement check.
  if (!entry) return;
  if (!translation.flow.in_function() && !may_stand_between_functions(input.opcode)) {
    translation.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  }
  if (entry->statement) return entry->statement(translation, input);

  Expansion expansion(translation, input);
  entry->sequence(expansion);
  expansion.finish();
}

}  // namespace

TranslationRecord translate_input_shader(ShaderUnit& unit) {
  const CompileRequest& request = unit.compiler().request();
  TranslationRecord record(unit.scratch(), unit.target().limits.resource_count);
  Translation translation(unit, record);
  InputTokenReader reader(unit, {request.tokens, request.token_capacity});

  while (const InputInstruction* input = reader.scan_input()) {
    if (input->opcode == il::Opcode::REFLECT) unit.flags.set(UnitFlag::HAS_REFLECTION);
    // Tested before translation, so neither END_STAGE nor any token after it produces code here.
    if (ends_stage(unit, input->opcode)) break;
    translate_instruction(translation, *input);
  }
  translation.flow.finish();
  if (unit.kind == ShaderKind::HULL) translation.memory.finish_hull_program();
  declare_request_constants(unit);

  unit.flags.set(UnitFlag::TRANSLATED);
  if (unit.has(UnitFlag::FEEDS_PAIRED_STAGE)) unit.target().finish_translation_hook(unit);
  // Follows the target's hook, so the split also sees whatever graph the hook leaves behind.
  split_region_edges(unit);
  return record;
}

}  // namespace tessu::compiler
