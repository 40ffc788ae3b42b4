/*
 * Walks a block in order, collects the instructions that need a word into groups of one or two,
 * and hands each group to the vertex fetch, texture fetch or ALU encoder. Copies that complete
 * partial writes go out before and after the group's own words. Instructions without a word can
 * still set a wait, close a clause, append a flow word or record where the window position lies.
 */
#include "compiler/backend/velkor/emitter/block_encoder.h"

#include "compiler/backend/velkor/emitter/alu_encoder.h"
#include "compiler/backend/velkor/emitter/fetch_encoder.h"
#include "compiler/backend/velkor/emitter/operands.h"
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/registers/allocated_registers.h"

namespace tessu::compiler::velkor {
namespace {

bool needs_word(const IrInstruction& instruction) {
  using Category = OpcodeCategory;
  if (instruction.has(InstructionFlag::NOT_ENCODED) || is_branch(instruction)) return false;
  if (instruction.is(Category::PASS_THROUGH, Category::BARRIER, Category::SINK)) return false;
  // A redundant move is dropped unless it is flagged, or unless a later scalar operation takes its
  // value from the scalar unit's previous result instead of a register.
  return !is_redundant_move(instruction) || instruction.has(InstructionFlag::KEEP_MOVE) ||
         feeds_previous_scalar(instruction);
}

FlowWord allocate_word(const IrInstruction& marker) {
  // Any marker other than the position and memory ones counts as parameters or colour.
  ExportKind kind = ExportKind::PARAMETERS_OR_COLOUR;
  if (marker.is(Opcode::ALLOCATE_POSITION)) kind = ExportKind::POSITION;
  if (marker.is(Opcode::ALLOCATE_MEMORY)) kind = ExportKind::MEMORY;
  return flow_word(FlowOpcode::ALLOCATE).set<flow::Exports>(kind).set<flow::LastExport>(marker.immediate);
}

}  // namespace

void BlockEncoder::emit_block_instructions(const Block& block, PredicateMode predicate) {
  GroupMembers members{};
  bool ends_clause = false;
  for (const IrInstruction& instruction : block.instructions()) {
    // An instruction without a word leaves its wait to the next word.
    if (instruction.has(InstructionFlag::CLAUSE_BOUNDARY)) code_.set_wait(true);
    // Gathered over the whole group, wordless members included, because the clause may close only
    // after the group's words are out.
    ends_clause |= instruction.has(InstructionFlag::ENDS_CLAUSE);

    if (needs_word(instruction)) {
      // A group has two slots, so a third instruction that needs a word aborts.
      if (members[1]) unit_.abort(ErrorCode::UNSUPPORTED);
      members[members[0] ? 1 : 0] = &instruction;
    } else {
      note_pseudo_instruction(instruction);
    }
    // GROUPED joins an instruction to the next one. If A is GROUPED and B is not, A waits in the
    // first slot and both go out at B. The last instruction of the block flushes even when
    // flagged, so nothing is left behind.
    if (instruction.has(InstructionFlag::GROUPED) && instruction.next() != &block.end_marker()) continue;

    // The exchange empties the slots for the next group. A group of wordless instructions emits
    // nothing, yet can still close the clause.
    if (members[0]) emit_group(std::exchange(members, {}), predicate);
    if (std::exchange(ends_clause, false)) code_.close_clause();
  }
}

void BlockEncoder::note_pseudo_instruction(const IrInstruction& instruction) {
  if (instruction.is(OpcodeCategory::EXPORT_MARKER)) code_.append_flow(allocate_word(instruction));

  if (instruction.is(OpcodeCategory::INPUT_DECL) &&
      instruction.declaration().components[X].code == InterfaceCode::WINDOW_COORDINATE) {
    target_.program.window_position_register = allocated_register(instruction);
    target_.program.reads_window_position = true;
    target_.program.generates_parameters = true;
  }
}

void BlockEncoder::emit_group(const GroupMembers& members, PredicateMode predicate) {
  const IrInstruction& first = *members[0];
  // A fetch or memory access cannot share its group, whichever slot it is in.
  if (members[1] && (is_memory_or_fetch(first) || is_memory_or_fetch(*members[1]))) unit_.abort(ErrorCode::UNSUPPORTED);

  // A fetch may write through a linked instruction, so the receiver's destination is the one to
  // resolve. The second member may be null.
  const MergeCopies copies = partial_writes_.resolve_partial_writes({&receiver_of(first), members[1]});
  for (const MergeCopy& copy : copies.before) emit_copy(copy, predicate);
  if (first.is(OpcodeCategory::WINDOW_READ)) {
    encode_vertex_fetch(code_, first, predicate, target_);
  } else if (is_texture_fetch(first)) {
    encode_texture_fetch(code_, first, predicate);
  } else {
    encode_alu_group(code_, members, predicate);
  }
  for (const MergeCopy& copy : copies.after) emit_copy(copy, predicate);
}

void BlockEncoder::emit_copy(const MergeCopy& copy, PredicateMode predicate) {
  if (copy.lanes.empty()) return;
  // The scheduler has not seen this reader.
  if (code_.fetch_may_be_in_flight()) code_.set_wait(true);
  // Without a value to copy, the source is the spare register.
  const AluSource source = copy.value ? alu_source(*copy.value) : AluSource{copy.spare};
  code_.append_vector(vector_move({copy.to, copy.lanes}, source), predicate);
}

}  // namespace tessu::compiler::velkor
