// The small questions that passes ask of an instruction.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// What kind of operation it is.

inline bool is_block_marker(const IrInstruction& i) {
  return i.is(OpcodeCategory::BLOCK_START, OpcodeCategory::BLOCK_END);
}
inline bool is_export_instruction(const IrInstruction& i) {
  return i.is(OpcodeCategory::OUTPUT_EXPORT, OpcodeCategory::PASS_THROUGH);
}
inline bool is_colour_fog_export(const IrInstruction& i) {
  return i.is(Opcode::EXPORT_COLOUR_COPY, Opcode::EXPORT_COLOUR_FOG);
}
inline bool is_group(const IrInstruction& i) { return i.is(OpcodeCategory::UNARY_GROUP, OpcodeCategory::BINARY_GROUP); }
inline bool is_mix_or_group(const IrInstruction& i) { return i.is(OpcodeCategory::MIX) || is_group(i); }
inline bool is_branch(const IrInstruction& i) {
  return i.is(Opcode::BRANCH, Opcode::BRANCH_COMPARE, Opcode::BRANCH_BOOLEAN);
}
inline bool is_conditional_select(const IrInstruction& i) { return i.info().has(OpcodeInfo::CONDITIONAL_SELECT); }
inline bool is_texture_fetch(const IrInstruction& i) {
  return i.is(OpcodeCategory::FETCH, OpcodeCategory::FETCH_WIDE, OpcodeCategory::DERIVATIVE);
}
inline bool is_lds_operation(const IrInstruction& i) {
  return i.category() >= OpcodeCategory::LDS_READ && i.category() <= OpcodeCategory::MEMORY_WIDE_TERNARY;
}
inline bool is_lds_read(const IrInstruction& i) {
  return i.is(OpcodeCategory::LDS_READ, OpcodeCategory::LDS_READ_PAIR);
}
inline bool is_indexed_write(const IrInstruction& i) {
  return i.is(OpcodeCategory::INDEXED_WRITE, OpcodeCategory::ARRAY_WRITE);
}
inline bool is_indexed_read(const IrInstruction& i) {
  return i.is(OpcodeCategory::INDEXED_READ, OpcodeCategory::ARRAY_READ, OpcodeCategory::INDEXED_READ_ALT);
}
// An indexed read of anything but a constant buffer.
inline bool is_indexed_operation(const IrInstruction& i) {
  return is_indexed_read(i) && !i.is(Opcode::CONSTANT_BUFFER_READ);
}
inline bool sets_fetch_state(Opcode opcode) { return opcode >= Opcode::SET_LEVEL && opcode <= Opcode::SET_FETCH_STATE; }
// Its second source is the scalar unit's last result, which it takes from the unit and not from a register.
inline bool takes_previous_scalar(const IrInstruction& i) {
  return i.is(Opcode::ADD_PREVIOUS, Opcode::SUBTRACT_PREVIOUS, Opcode::MUL_PREVIOUS);
}
bool feeds_previous_scalar(const IrInstruction& i);
bool is_alu_operation(const IrInstruction& i);
bool is_memory_or_fetch(const IrInstruction& i);
// It needs the neighbouring pixels, so it must run for all of them or for none.
bool is_placement_restricted(const IrInstruction& i);

// Declarations.

inline bool is_declaration_category(const IrInstruction& i) {
  return i.is(OpcodeCategory::UNDEFINED, OpcodeCategory::LITERAL_DEF, OpcodeCategory::INPUT_DECL,
              OpcodeCategory::VERTEX_INPUT_DECL, OpcodeCategory::ARRAY_DECL);
}
inline bool is_literal_definition(const IrInstruction& i) {
  return i.is(OpcodeCategory::LITERAL_DEF) && i.dest.file != RegisterFile::SMI;
}
inline bool literal_channel_defined(const IrInstruction& i, int channel) {
  return is_literal_definition(i) && i.literal().defined.has(channel);
}
inline bool is_array_declaration(const IrInstruction& i) {
  return i.is(Opcode::ARRAY_DECL) && i.dest.file == RegisterFile::SMB;
}
inline bool is_ck_write(const IrInstruction& i) { return i.is(Opcode::ARRAY_DECL) && i.dest.file == RegisterFile::CK; }
// An input that comes from the vertex program, and so takes part in the linkage.
bool is_special_declaration(const IrInstruction& i);

// What it writes.

inline bool writes_temp_register(const IrInstruction& i) {
  return i.has_destination && regfile_is_varying(i.dest.file) && !i.has(InstructionFlag::FIXED_WRITE) &&
         !i.is(OpcodeCategory::UNDEFINED);
}
inline bool writes_fixed_temporary(const IrInstruction& i) {
  return writes_temp_register(i) && i.has(InstructionFlag::FIXED_DESTINATION);
}
// Its register is its own, so that its value lasts for as long as anything reads it.
inline bool writes_free_temporary(const IrInstruction& i) {
  return writes_temp_register(i) && !i.has(InstructionFlag::FIXED_DESTINATION);
}
inline bool is_sbi_move(const IrInstruction& i) {
  return i.is(OpcodeCategory::COPY) && i.dest.file == RegisterFile::SBI;
}
inline bool writes_sr_or_sbi(const IrInstruction& i) { return i.dest.file == RegisterFile::SR || is_sbi_move(i); }
inline bool writes_constant_channel(const IrInstruction& i) {
  return !i.dest.mask.constant_lanes().empty() && (writes_temp_register(i) || writes_sr_or_sbi(i));
}
inline bool writes_kn_register(const IrInstruction& i) {
  return i.is(OpcodeCategory::KILL, OpcodeCategory::SCALAR_KILL) && i.dest.file == RegisterFile::KN;
}
bool writes_memory_file(const IrInstruction& i);
bool updates_special_register_in_place(const IrInstruction& i);

// Indexed copies.

bool index_move_from_output_index(const IrInstruction& i);
bool index_move_from_lds(const IrInstruction& i);
bool index_move_to_index_file(const IrInstruction& i);
bool index_move_to_kc(const IrInstruction& i);

// Copies.

// No modifier on any source, no result modifier, no constant lane, no indexed destination.
bool is_unmodified_instruction(const IrInstruction& i);
// And no swizzle either.
bool is_plain_copy_candidate(const IrInstruction& i);
// An unmodified copy between ordinary registers, without a merge source. It may swizzle.
bool is_plain_copy(const IrInstruction& i);
// A copy between ordinary registers that changes nothing in the lanes that it writes.
bool is_plain_move(const IrInstruction& i);
inline bool is_plain_full_move(const IrInstruction& i) { return is_plain_move(i) && !i.is_partial_write(); }
inline bool source_is_unmodified(const IrInstruction& i, int source) {
  return !i.has_result_modifier() && !i.source(source).has_modifier();
}

// Sources.

inline IndexKind operand_index_kind(const IrInstruction& i, int source) {
  return regfile_index_kind(i.source_file(source));
}
inline bool operand_regfile_is_constant(const IrInstruction& i, int source) {
  return regfile_is_constant(i.source_file(source));
}
inline bool operand_in_sr_or_sbi(const IrInstruction& i, int source) {
  return is_one_of(i.source_file(source), RegisterFile::SR, RegisterFile::SBI);
}
// It reads or writes through the loop counter, and so means something else in every turn. Loop control does not.
bool uses_loop_index_register(const IrInstruction& i);
// The first source that is read from the queue of the local data share; 0 when there is none.
int find_lds_q_source(const IrInstruction& i);
bool all_sources_defined(const IrInstruction& i);
bool phi_sources_identical(const IrInstruction& phi);
// The one instruction, other than the phi itself, that produces its sources; null when there is not exactly one.
IrInstruction* sole_source_producer(const IrInstruction& phi);

// Which sources of an access to memory hold its address, its value and the access before it.

inline constexpr int STORE_CHAIN_SOURCE = 3;
inline int store_address_source(const IrInstruction& store) { return store.is(Opcode::LDS_WRITE) ? 1 : 2; }
inline int store_value_source(const IrInstruction& store) { return store.is(Opcode::LDS_WRITE) ? 2 : 1; }
inline int load_address_source(const IrInstruction& load) { return is_lds_read(load) ? 1 : 2; }
inline int load_chain_source(const IrInstruction& load) { return is_lds_read(load) ? 2 : 1; }

inline CompareKind compare_kind(const IrInstruction& i) {
  return is_branch(i) ? i.stored_compare : i.info().compare_kind;
}

// `a` is `b`, or runs before it on every path.
bool instruction_dominates(const IrInstruction& a, const IrInstruction& b);

}  // namespace tessu::compiler
