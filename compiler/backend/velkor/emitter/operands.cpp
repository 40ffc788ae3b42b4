/*
 * Translates the registers, swizzles and modifiers of allocated instructions into the sources and
 * destinations of ALU words. The register file decides the bank, the kind of indexing and, for a
 * fixed write, the export number; the operand then adds its swizzle and signs. Registers must have
 * been allocated before, as the numbers are taken from there.
 */
#include "compiler/backend/velkor/emitter/operands.h"

#include "compiler/backend/target/constant_records.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/registers/allocated_registers.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler::velkor {
namespace {

Indexing indexing_of(RegisterFile file) {
  const IndexKind kind = regfile_index_kind(file);
  if (is_indexed_by_loop(kind)) return Indexing::BY_LOOP;
  return is_indexed_by_address(kind) ? Indexing::BY_ADDRESS : Indexing::NONE;
}

// An indexed register goes by its base.
int register_number(const IrInstruction& value) {
  return indexing_of(value.dest.file) == Indexing::NONE ? allocated_register(value) : value.dest.index_value;
}

Bank bank_of(const IrInstruction& value) {
  switch (value.dest.file) {
    case RegisterFile::K: return Bank::LITERAL;
    case RegisterFile::C:
    case RegisterFile::CBI:
    case RegisterFile::CLI: return Bank::CONSTANT;
    case RegisterFile::VX:
    case RegisterFile::VLI:
    case RegisterFile::TRI: return Bank::TEMPORARY;
    // An undefined value may read whatever a temporary holds, so it passes as one. Files without a
    // bank end the compile.
    default:
      if (regfile_is_varying(value.dest.file) || value.is(OpcodeCategory::UNDEFINED)) return Bank::TEMPORARY;
      value.unit().abort(ErrorCode::UNSUPPORTED);
  }
}

// The outputs that are not numbered by the linkage.
constexpr int ADDRESS_EXPORT = 32;
constexpr int MEMORY_EXPORT = 33;
constexpr int DEPTH_EXPORT = 61;
constexpr int POSITION_EXPORT = 62;
constexpr int SIZE_EXPORT = 63;

// Outputs with a place of their own go by their file; the rest keep the number of their register.
int export_number(const IrInstruction& instruction) {
  switch (instruction.dest.file) {
    case RegisterFile::ADDR: return ADDRESS_EXPORT;
    case RegisterFile::MEM: return MEMORY_EXPORT;
    case RegisterFile::EZ: return DEPTH_EXPORT;
    case RegisterFile::EP: return POSITION_EXPORT;
    case RegisterFile::ES: return SIZE_EXPORT;
    default: return register_number(instruction);
  }
}

AluSource read_as(const IrOperand& operand) {
  AluSource source = alu_source(*operand.producer).swizzled(operand.swizzle);
  source.negate = operand.negate;
  source.absolute = operand.absolute;
  return source;
}

}  // namespace

AluSource alu_source(const IrInstruction& value) {
  return {register_number(value), SWIZZLE_IDENTITY, bank_of(value), indexing_of(value.dest.file)};
}

AluSource encode_operand(const IrInstruction& instruction, int i) {
  const IrOperand& operand = instruction.source(i);
  // Lanes that the swizzle uses without naming a channel cannot be encoded. They do no harm where
  // the instruction ignores them: a swizzle of x, y, 0, 1 passes if only the first two lanes are
  // read, and fails if the fourth is.
  const Lanes constant_lanes = operand.swizzle.used_lanes() - operand.swizzle.channel_lanes();
  if (!operand.producer || (!constant_lanes.empty() && constant_lanes.overlaps(source_channels_read(instruction, i)))) {
    instruction.unit().abort(ErrorCode::UNSUPPORTED);
  }
  mark_indexed_constant_used(instruction.unit().compiler().result(), instruction, i);
  return read_as(operand);
}

// A default destination writes nothing, which suits the instructions that matter only for their
// effect. For the others FIXED_WRITE tells an export from a temporary, and the two number their
// registers differently.
AluDestination encode_destination(const IrInstruction& instruction) {
  if (instruction.output_scale != 0) instruction.unit().abort(ErrorCode::UNSUPPORTED);
  // These have their effect, and no result to keep.
  if (instruction.is(OpcodeCategory::INDEX_LOAD, OpcodeCategory::KILL, OpcodeCategory::SCALAR_KILL)) return {};

  const bool is_export = instruction.has(InstructionFlag::FIXED_WRITE);
  return {is_export ? export_number(instruction) : register_number(instruction), instruction.dest.mask,
          instruction.saturate, is_export, indexing_of(instruction.dest.file)};
}

// The literal may share a register with others, so the swizzle and signs of the operand found must
// be kept.
AluSource literal_source(ShaderUnit& unit, float value) { return read_as(float_literal(unit, value)); }

}  // namespace tessu::compiler::velkor
