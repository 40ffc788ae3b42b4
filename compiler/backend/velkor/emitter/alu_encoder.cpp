#include "compiler/backend/velkor/emitter/alu_encoder.h"

#include "compiler/backend/velkor/emitter/operands.h"
#include "compiler/backend/velkor/issue/group_rules.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler::velkor {
namespace {

AluOperation operation_of(const IrInstruction& instruction, int source_count) {
  if (source_count > AluOperation::MAX_SOURCES) instruction.unit().abort(ErrorCode::UNSUPPORTED);
  AluOperation operation(instruction.opcode(), encode_destination(instruction));
  for (int i : from_to(1, source_count)) operation.add_source(encode_operand(instruction, i));
  return operation;
}

// An export of constant lanes alone may have no source.
AluSource moved_source(const IrInstruction& move) {
  return move.dest.mask.computed_lanes().empty() ? AluSource() : encode_operand(move, 1);
}

// The hardware's kills and address loads have no mask, so the lanes that do not count repeat one that does.
void repeat_written_lanes(AluOperation& operation, Lanes written) {
  const Swizzle repeat = Swizzle::identity_on(written).filled_with_first();
  for (AluSource& source : operation.sources) source = source.swizzled(repeat);
}

AluOperation vector_operation(const IrInstruction& instruction) {
  if (is_move_or_export(instruction)) return vector_move(encode_destination(instruction), moved_source(instruction));

  AluOperation operation = operation_of(instruction, instruction.source_count());
  if (instruction.is(OpcodeCategory::KILL, OpcodeCategory::INDEX_LOAD)) {
    repeat_written_lanes(operation, instruction.written_lanes());
  }
  if (instruction.is(Opcode::DOT2_ADD)) operation.sources[2] = operation.sources[2].lane(Z);
  return operation;
}

// A constant of the vector operation, beside which the word could not read the source.
const AluSource* rival_constant(const std::optional<AluOperation>& vector, const AluSource& source) {
  if (!vector) return nullptr;
  for (int i = vector->source_count - 1; i >= 0; --i) {
    const AluSource& rival = vector->sources[i];
    if (!rival.is_temporary()) return rival.bank == Bank::LITERAL && source.bank == Bank::LITERAL ? nullptr : &rival;
  }
  return nullptr;
}

AluOperation scalar_operation(const IrInstruction& instruction, const std::optional<AluOperation>& vector) {
  if (takes_previous_scalar(instruction)) return operation_of(instruction, 1);
  if (!is_move_or_export(instruction)) return operation_of(instruction, instruction.source_count());

  AluDestination dest = encode_destination(instruction);
  const AluSource source = moved_source(instruction);
  // The scheduler pairs a move of zero with anything: 0 = c - c, saturated in case c is infinite.
  if (const AluSource* rival = is_scalar_zero(instruction) ? rival_constant(vector, source) : nullptr) {
    const AluSource constant{rival->number, Swizzle::replicate(X), rival->bank, rival->indexing};
    dest.saturate = true;
    return {Opcode::SCALAR_SUBTRACT, dest, {constant, constant}};
  }
  return scalar_move(dest, source);
}

// A word exports zeros to all the lanes that it does not write, or to none. Where it must spare some, a move takes
// over.
std::optional<AluOperation> split_off_zeros(AluPair& pair, ShaderUnit& unit) {
  const auto lanes_of = [](const std::optional<AluOperation>& half) {
    return half ? half->dest.mask.lanes() : Lanes();
  };
  if ((lanes_of(pair.vector) | lanes_of(pair.scalar)).full()) return {};

  AluDestination zeros;
  for (std::optional<AluOperation>* half : {&pair.vector, &pair.scalar}) {
    if (!*half) continue;
    AluDestination& dest = (*half)->dest;
    for (int lane : dest.mask.zero_lanes()) {
      dest.mask.set(lane, LaneWrite::NOTHING);
      zeros = {dest.number, zeros.mask | Lanes::only(lane), false, dest.is_export, dest.indexing};
    }
  }
  if (zeros.mask.lanes().empty()) return {};
  return vector_move(zeros, literal_source(unit, 0));
}

// (1, max(x, 0), x > 0 ? y ^ w : 0, 1), where the power is 2 ^ (w * log2 y), handed on from one scalar to the next.
void expand_lighting(MicrocodeBuffer& code, const IrInstruction& lighting, PredicateMode predicate) {
  constexpr int WORDS = 3;
  const AluSource source = encode_operand(lighting, 1);
  const AluSource x = source.lane(X);
  const AluDestination result = encode_destination(lighting);
  const auto into = [&](const char* lanes, bool is_final) {
    return AluDestination{result.number, result.mask & Lanes(lanes), is_final && result.saturate};
  };
  const AluSource partial{result.number};

  code.keep_together(WORDS);
  code.append_alu({AluOperation(Opcode::ADD, into("y", false), {x, -x}),
                   AluOperation(Opcode::LOG2, into("z", false), {source.lane(Y)})},
                  predicate);
  code.append_alu({AluOperation(Opcode::SET_EQUAL, into("xw", false), {x, x}),
                   AluOperation(Opcode::LIGHTING_MUL_PREVIOUS, into("z", false), {source.lane(W), x})},
                  predicate);
  code.append_alu({AluOperation(Opcode::MAX, into("y", true), {x, partial.lane(Y)}),
                   AluOperation(Opcode::EXP2, into("z", true), {partial.lane(Z)})},
                  predicate);
}

// The vector half exports the colour. The hardware takes the fog factor from the scalar half, as 1 + fog.
AluPair colour_fog_export(const IrInstruction& instruction) {
  AluDestination colour = encode_destination(instruction);
  colour.is_export = true;
  AluPair pair{vector_move(colour, encode_operand(instruction, 1)), {}};
  if (!instruction.is(Opcode::EXPORT_COLOUR_FOG)) return pair;

  const AluSource one = literal_source(instruction.unit(), 1);
  pair.scalar = AluOperation(Opcode::SCALAR_ADD, {colour.number}, {one, encode_operand(instruction, 2)});
  return pair;
}

}  // namespace

void encode_alu_group(MicrocodeBuffer& code, const GroupMembers& members, PredicateMode predicate) {
  ShaderUnit& unit = members[0]->unit();
  const IrInstruction* vector = nullptr;
  const IrInstruction* scalar = nullptr;
  for (const IrInstruction* member : members) {
    if (!member) continue;
    const IrInstruction*& half = member->info().runs_on_scalar_unit() ? scalar : vector;
    if (half || (members[1] && !member->info().has(Capability::PAIRABLE))) unit.abort(ErrorCode::UNSUPPORTED);
    half = member;
    if (unit.is_pixel() && member->is(OpcodeCategory::KILL, OpcodeCategory::SCALAR_KILL)) {
      unit.compiler().result().pixel.kill_used = 1;
    }
  }

  if (vector && vector->is(Opcode::LIGHTING)) return expand_lighting(code, *vector, predicate);
  if (vector && is_colour_fog_export(*vector)) return code.append_alu(colour_fog_export(*vector), predicate);

  AluPair pair;
  if (vector) pair.vector = vector_operation(*vector);
  if (scalar) pair.scalar = scalar_operation(*scalar, pair.vector);
  const std::optional<AluOperation> zeros = split_off_zeros(pair, unit);
  code.append_alu(pair, predicate);
  if (zeros) code.append_vector(*zeros, predicate);
}

}  // namespace tessu::compiler::velkor
