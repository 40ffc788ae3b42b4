/*
 * Goes through the unit's instructions once and, for each literal definition, marks its register
 * as used and enters its channels in the tables of the compile result. The destination's register
 * file chooses the table: K goes to the list of literal constants, the others through the result
 * writers. A key is either a plain value or a reference, which packs a code and an argument into
 * its bits. Each step answers false when its table is full, and the outermost function turns that
 * into the end of the compile.
 */
#include "compiler/backend/emit/constant_output.h"

#include "compiler/backend/target/constant_records.h"
#include "compiler/core/context/result_writers.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

using ReferenceCode = BitField<0, 16, int16_t>;
using ReferenceArgument = BitField<16, 16, int>;

bool is_reference(LiteralKey key) { return key.kind == LiteralKind::REFERENCE; }
// The low 16 bits are the code, read as signed, and the 16 above them the argument: 0x0003FFFE
// holds code -2 and argument 3.
ConstantKind reference_code(LiteralKey key) { return ConstantKind{ReferenceCode::get(key.bits)}; }

// A definition that writes no lanes marks nothing, though its reference channels may still be
// recorded.
void mark_constant_registers_used(CompileResult& result, const IrInstruction& definition) {
  if (definition.written_lanes().empty()) return;
  switch (definition.dest.file) {
    case RegisterFile::C:
    case RegisterFile::K: return mark_float_constant_used(result, definition.dest.number);
    case RegisterFile::I:
    case RegisterFile::KI: return mark_int_constant_used(result, definition.dest.number);
    case RegisterFile::B: return mark_bool_constant_used(result, definition.dest.number);
    default: return;
  }
}

// Compares the register and the component but not the value, so the first entry for a channel
// stands.
bool is_listed(const LiteralConstants& list, ConstantComponent where) {
  return any_of(Span<const ResultConstantEntry>{list.entries, static_cast<int>(list.count)}, [&](const auto& entry) {
    return entry.register_number == where.register_number && static_cast<int>(entry.component) == where.component;
  });
}

bool list_literal(LiteralConstants& list, ConstantComponent where, LiteralKey key) {
  // Looked up before the room is checked: a channel that is already listed succeeds even when the
  // list is full.
  if (is_listed(list, where)) return true;
  if (list.count == MAX_LITERAL_CONSTANTS) return false;

  ResultConstantEntry& entry = list.entries[list.count++];
  entry.register_number = where.register_number;
  entry.component = where.component;
  entry.kind = is_reference(key) ? reference_code(key) : ConstantKind::FLOAT;
  // The argument of a reference is stored as the bits of a float, so 3 becomes 0x40400000. A plain
  // literal keeps its bits as they are.
  entry.value = is_reference(key) ? bits_of(static_cast<float>(ReferenceArgument::get(key.bits))) : key.bits;
  return true;
}

// Answers false when there is no room for the channel.
bool record_channel(CompileResult& result, const IrInstruction& definition, int channel) {
  const ConstantComponent where{definition.dest.number, channel};
  const LiteralKey key = definition.literal().keys[channel];
  const RegisterFile file = definition.dest.file;
  const ConstantOwner owner = file == RegisterFile::KI ? ConstantOwner::COMPILER : ConstantOwner::PROGRAM;

  switch (file) {
    case RegisterFile::K: return list_literal(result.literal_constants(), where, key);
    case RegisterFile::C:
      if (!is_reference(key)) return result_put_float_constant(result, where, key.bits, owner);
      return result_append_constant_reference(result, where, reference_code(key), ReferenceArgument::get(key.bits));
    case RegisterFile::B: return result_put_bool_constant(result, where, key.bits == 1, owner);
    case RegisterFile::I:
    case RegisterFile::KI:
      // Loop parameters are bound through the definition itself, as their key is not a value to be
      // loaded.
      if (key.kind == LiteralKind::LOOP_PARAMS) return result_append_constant_binding(result, definition, channel);
      return result_put_int_constant(result, where, key.bits, owner);
    // Other register files have no table here, which counts as success and not as lack of room.
    default: return true;
  }
}

}  // namespace

void record_constant_definitions(const ShaderUnit& unit) {
  CompileResult& result = unit.compiler().result();
  for_each_instruction(unit, [&](const IrInstruction& definition) {
    if (!is_literal_definition(definition)) return;
    mark_constant_registers_used(result, definition);
    for (int channel : ALL_LANES) {
      // A reference is recorded even when its channel is not marked as defined; any other
      // undefined channel is skipped.
      if (!definition.literal().defined.has(channel) && !is_reference(definition.literal().keys[channel])) continue;
      if (!record_channel(result, definition, channel)) unit.abort(ErrorCode::OUT_OF_CONSTANT_REGISTERS);
    }
  });
}

}  // namespace tessu::compiler
