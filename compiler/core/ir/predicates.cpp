/*
 * Answers questions about an instruction from its opcode, register files, operands and users, and
 * changes nothing. The copy tests build on one another: is_plain_move asks
 * is_plain_copy_candidate, which asks is_unmodified_instruction, so loosening the innermost
 * loosens them all. Phis are examined through the producers of their sources, and dominance
 * through blocks first and order within a block second.
 */
#include "compiler/core/ir/predicates.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

using Category = OpcodeCategory;
using File = RegisterFile;

// The hardware supplies these itself.
bool is_generated_value(InterfaceCode code) {
  return is_one_of(code, InterfaceCode::POSITION, InterfaceCode::TEXTURE_COORDINATE, InterfaceCode::FACE) ||
         (code >= InterfaceCode::FIRST_SYSTEM_VALUE && code <= InterfaceCode::ADDRESS);
}

bool copies_between_ordinary_registers(const IrInstruction& i) {
  return i.is(Category::COPY) && !i.has(InstructionFlag::FIXED_WRITE) && !is_one_of(i.dest.file, File::SR, File::SBI) &&
         !operand_in_sr_or_sbi(i, 1);
}

}  // namespace

// Only a user that names this instruction as its source 2 counts; the same user reading it as
// source 1 does not.
bool feeds_previous_scalar(const IrInstruction& i) {
  return any_of(i.users(),
                [&](const IrInstruction* user) { return takes_previous_scalar(*user) && user->producer(2) == &i; });
}

bool is_alu_operation(const IrInstruction& i) {
  return i.is(Category::BINARY, Category::UNARY, Category::TERNARY, Category::COPY, Category::OUTPUT_EXPORT,
              Category::EIGHT_SOURCES, Category::NULLARY, Category::INDEX_LOAD, Category::KILL, Category::SCALAR_KILL,
              Category::BRANCH) ||
         is_lds_operation(i);
}

// This set and is_fetch_clause_instruction overlap but cannot replace each other: this one takes
// indexed writes and all of INDEXED_READ, and leaves out EXPORT_MARKER.
bool is_memory_or_fetch(const IrInstruction& i) {
  return is_texture_fetch(i) || i.is(Category::WINDOW_READ, Category::INDEXED_WRITE, Category::INDEXED_READ,
                                     Category::INDEXED_READ_ALT, Category::MEMORY_FETCH, Category::MEMORY_UPDATE,
                                     Category::RESOURCE_READ, Category::RESOURCE_READ_ALT, Category::GLOBAL_SHARE);
}

bool is_placement_restricted(const IrInstruction& i) {
  return i.info().has(OpcodeInfo::PLACEMENT_RESTRICTED) ||
         (i.info().has(OpcodeInfo::EXPLICIT_LEVEL) && i.unit().target().has(TargetFlag::RESTRICTS_LEVEL_FETCHES));
}

bool is_special_declaration(const IrInstruction& i) {
  if (!i.is(Category::INPUT_DECL)) return false;
  switch (i.declaration().file) {
    case File::IN:
    case File::INTEX:
    case File::INC0:
    case File::INC1: return true;
    case File::INFOG: return i.unit().target().traits.approves_fog_declaration;
    case File::PIVO:
      // One used component with a code that is not generated is enough, even beside a position; a
      // declaration with no used component gives false.
      return any_of(i.declaration().components, [](const DeclComponent& component) {
        return component.kind != ComponentKind::UNUSED && !is_generated_value(component.code);
      });
    default: return false;
  }
}

bool writes_memory_file(const IrInstruction& i) {
  // An instruction without sources is not counted as a write, even when its destination lies in
  // one of these files.
  return i.total_sources() > 0 &&
         is_one_of(i.dest.file, File::MEM, File::SMB, File::P_MEMORY, File::G, File::LDS, File::UAV);
}

bool updates_special_register_in_place(const IrInstruction& i) {
  if (!writes_sr_or_sbi(i) || is_plain_move(i)) return false;
  return is_sbi_move(i) || any_of(i.all_sources(), [&](const IrOperand& operand) {
           // A source without a producer is matched by register name: a write of SR 3 that reads
           // SR 3 passes, one that reads SR 2 does not.
           if (!operand.producer) return operand.file == i.dest.file && operand.number == i.dest.number;
           return writes_sr_or_sbi(*operand.producer) && operand.producer->dest.number == i.dest.number;
         });
}

bool index_move_from_output_index(const IrInstruction& i) {
  return i.is(Category::INDEXED_COPY) && is_one_of(i.source_file(1), File::OLI, File::ORI);
}

bool index_move_from_lds(const IrInstruction& i) {
  return i.is(Category::INDEXED_COPY) && i.source_file(1) == File::LDS;
}

bool index_move_to_index_file(const IrInstruction& i) {
  return i.is(Category::INDEXED_COPY) && is_one_of(i.dest.file, File::CBI, File::ORI, File::SBI, File::TBI, File::AR);
}

bool index_move_to_kc(const IrInstruction& i) {
  return i.is(Category::INDEXED_COPY) && is_one_of(i.dest.file, File::KC, File::KC_AL);
}

bool is_unmodified_instruction(const IrInstruction& i) {
  if (i.has_result_modifier() || writes_constant_channel(i)) return false;
  // The destination's file is consulted only when there is a destination, so an instruction
  // without one is not ruled out here.
  if (i.has_destination && regfile_index_kind(i.dest.file) != IndexKind::NONE) return false;
  return !any_of(i.sources(), [](const IrOperand& operand) { return operand.has_modifier(); });
}

bool is_plain_copy_candidate(const IrInstruction& i) {
  return is_unmodified_instruction(i) &&
         all_of(i.sources(), [](const IrOperand& operand) { return operand.swizzle.is_identity(); });
}

bool is_plain_copy(const IrInstruction& i) {
  return copies_between_ordinary_registers(i) && is_unmodified_instruction(i) && !i.is_partial_write();
}

bool is_plain_move(const IrInstruction& i) {
  // A scalar move into x and w reads lane w alone, which does not cover x, so it fails although
  // its swizzle is the identity.
  return copies_between_ordinary_registers(i) && is_plain_copy_candidate(i) &&
         source_channels_read(i, 1).covers(i.written_lanes());  // A scalar move spreads lane w.
}

bool uses_loop_index_register(const IrInstruction& i) {
  if (i.is(Category::LOOP_CONTROL)) return false;
  return is_indexed_by_loop(regfile_index_kind(i.dest.file)) ||
         any_of(i.all_source_indices(), [&](int k) { return is_indexed_by_loop(operand_index_kind(i, k)); });
}

int find_lds_q_source(const IrInstruction& i) {
  for (int k : i.all_source_indices()) {
    if (i.producer(k) && i.source_file(k) == File::LDS_Q) return k;
  }
  return 0;
}

bool all_sources_defined(const IrInstruction& i) {
  return all_of(i.all_sources(), [](const IrOperand& operand) { return operand.producer != nullptr; });
}

bool phi_sources_identical(const IrInstruction& phi) {
  // Without this check a phi whose sources are all undefined would pass, since null equals null.
  // Only producers are compared, not swizzles or modifiers.
  return phi.producer(1) &&
         all_of(phi.all_sources(), [&](const IrOperand& operand) { return operand.producer == phi.producer(1); });
}

IrInstruction* sole_source_producer(const IrInstruction& phi) {
  IrInstruction* sole = nullptr;
  for (const IrOperand& operand : phi.all_sources()) {
    // Undefined sources and the phi itself are skipped: sources a, phi, a give a, and so do a and
    // an undefined one. A caller that needs a value on every path must also ask
    // all_sources_defined.
    if (!operand.producer || operand.producer == &phi) continue;
    if (sole && sole != operand.producer) return nullptr;
    sole = operand.producer;
  }
  return sole;
}

bool instruction_dominates(const IrInstruction& a, const IrInstruction& b) {
  // Across blocks only the blocks are compared, so whether either instruction is still linked
  // matters only within one block.
  if (a.block() != b.block()) return dominates(*a.block(), *b.block());
  // One that has left its block precedes nothing.
  if (&a == &b || !a.is_linked() || !b.is_linked()) return &a == &b;
  return a.block()->precedes(a, b);
}

}  // namespace tessu::compiler
