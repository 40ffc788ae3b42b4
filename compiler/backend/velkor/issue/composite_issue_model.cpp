/*
 * Decides which instructions may share one word of a vector and a scalar operation, and rewrites
 * instructions so that an idle unit can take them. An instruction is tested against the open word
 * and then recorded in it; closing the word hands its scalar result on as the one that the next
 * word may read directly. Pairing and splitting both try the form for the other unit and restore
 * the instruction if the word refuses it. Both the open word and the previous scalar are cleared
 * before a program is legalised.
 */
#include "compiler/backend/velkor/issue/composite_issue_model.h"

#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/backend/velkor/issue/gpu_group_counter.h"
#include "compiler/backend/velkor/issue/legalisation.h"
#include "compiler/backend/velkor/issue/unit_switching.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

constexpr int ADDRESS_LATENCY = 2;
constexpr int VECTOR_SLOT = 0;
constexpr int SCALAR_SLOT = 1;
constexpr int SCALAR_PIECE = 1;  // the only split class

bool is_one_lane_mad(const IrInstruction& instruction) {
  return instruction.is(Opcode::MAD) && instruction.written_lanes().count() == 1;
}

}  // namespace

// Both models live in the unit arena, so the returned pointers carry no ownership.
TargetDescription::IssueModels GpuTarget::create_issue_models() {
  Arena& arena = compiler_.unit_arena;
  return {&arena.make<CompositeIssueModel>(compiler_), &arena.make<GpuGroupCounter>()};
}

void CompositeIssueModel::reset() {
  word_ = {};
  previous_scalar_ = nullptr;
}

// Empties the word and takes over its scalar in one step. A word without one leaves null, so a
// scalar result can be read directly for one word only.
void CompositeIssueModel::end_group() { previous_scalar_ = std::exchange(word_, {}).scalar; }

bool CompositeIssueModel::can_accept(const IrInstruction& instruction) const {
  const IssueClass units = issue_class(instruction);
  // An instruction that needs no unit fits even into a full word, and accept leaves the word
  // untouched for it.
  return units == IssueClass::NO_UNIT || (word_.units.is_free(units) && word_.destinations.can_accept(instruction) &&
                                          word_.constants.can_accept(instruction));
}

void CompositeIssueModel::accept(IrInstruction& instruction) {
  const IssueClass units = issue_class(instruction);
  if (units == IssueClass::NO_UNIT) return;

  // The operation before must not turn out to be a copy that nobody needs.
  if (takes_previous_scalar(instruction)) instruction.producer(2)->flags.set(InstructionFlag::KEEP_MOVE);
  // Such an instruction forgets the previous scalar at once, so whatever joins the same word later
  // cannot be given a form that reads it.
  if (!is_alu_operation(instruction) || !writes_temp_register(instruction)) {
    previous_scalar_ = nullptr;
  } else if (units == IssueClass::SCALAR) {
    word_.scalar = &instruction;
  }
  word_.units.accept(instruction);
  word_.constants.accept(instruction);
  word_.destinations.accept(instruction);
}

// The member that is there already may have changed units to make room.
void CompositeIssueModel::place_in_group(SchedNode& node, CycleGroup& group) const {
  if (node.issue_class == IssueClass::NO_UNIT) {
    group.riders.push_back(&node);
    return;
  }
  const bool scalar = node.instruction->info().runs_on_scalar_unit() && !is_memory_or_fetch(*node.instruction);
  // If A sits in slot 0, has turned scalar, and B arrives as a vector operation, B takes slot 0
  // and A moves to slot 1. The other slot is overwritten without a test, which relies on the group
  // holding at most one slotted member by now.
  SchedNode* displaced = std::exchange(group.slots[scalar ? SCALAR_SLOT : VECTOR_SLOT], &node);
  if (displaced) group.slots[scalar ? VECTOR_SLOT : SCALAR_SLOT] = displaced;
}

std::optional<int> CompositeIssueModel::latency(const IrInstruction& producer, const IrInstruction&, int) const {
  if (index_move_to_index_file(producer)) return ADDRESS_LATENCY;
  return {};
}

void CompositeIssueModel::begin_program(ShaderUnit& unit) {
  reset();
  legalise_program(unit);
}

bool CompositeIssueModel::pairable_instruction(const IrInstruction& instruction) const {
  return form_on_other_unit(instruction, previous_scalar_).has_value();
}

void CompositeIssueModel::make_pairable(SchedNode& node) {
  // Asks for a form that does without the previous scalar, so the result does not depend on which
  // word comes before.
  if (const auto form = form_on_other_unit(*node.instruction, nullptr)) form->apply_to(*node.instruction);
  node.issue_class = issue_class(*node.instruction);
}

bool CompositeIssueModel::pair_with_group(SchedNode& node, int cycle) {
  // In the cycle where a clause starts, the form must not read the scalar result of the word
  // before, so null is passed instead.
  const bool begins_clause = compiler_.target().group_counter().clause_start() == cycle;
  if (!switch_unit(*node.instruction, begins_clause ? nullptr : previous_scalar_)) return false;

  // The node is taken out of the counts under its old class and put back under the new one; an
  // issued node is in neither step.
  if (!node.is_issued()) uncount_node(node);
  node.issue_class = issue_class(*node.instruction);
  if (!node.is_issued()) count_node(node);
  return true;
}

bool CompositeIssueModel::switch_unit(IrInstruction& instruction, IrInstruction* previous_scalar) {
  const IssueClass other = instruction.info().runs_on_scalar_unit() ? IssueClass::VECTOR : IssueClass::SCALAR;
  // Cheap tests that need no rewriting come first; the constant reads can only be judged on the
  // new form, by can_accept below.
  if (!word_.units.is_free(other) || !word_.destinations.can_accept(instruction)) return false;
  const auto switched = form_on_other_unit(instruction, previous_scalar);
  if (!switched) return false;

  // Has to be saved before the new form is applied, or there would be nothing to go back to.
  const UnitForm original = UnitForm::of(instruction);
  switched->apply_to(instruction);
  if (can_accept(instruction)) return true;
  original.apply_to(instruction);
  return false;
}

// Looks at the shape of the instruction, not at room in the word, which split_off tests. A
// multiply-add of one lane qualifies, and so does an operation on exactly two computed lanes, with
// no constant lane, that can change units.
int CompositeIssueModel::split_class(const IrInstruction& instruction) const {
  if (!writes_temp_register(instruction)) return NO_SPLIT;
  const WriteMask mask = instruction.dest.mask;
  const bool two_lanes = mask.computed_lanes().count() == 2 && mask.constant_lanes().empty();
  const bool splits =
      is_one_lane_mad(instruction) || (two_lanes && vector_form_switchable(instruction, previous_scalar_));
  return splits ? SCALAR_PIECE : NO_SPLIT;
}

// A kill has no form on the other unit, whatever came before it, and no piece; taking it only forgets the previous
// result, as taking its twin would again.
bool CompositeIssueModel::refuses_twins_alike(const IrInstruction& instruction) const {
  return instruction.is(OpcodeCategory::KILL, OpcodeCategory::SCALAR_KILL) && !writes_temp_register(instruction) &&
         !form_on_other_unit(instruction, nullptr) && split_class(instruction) == NO_SPLIT;
}

// The scalar unit takes the product of a multiply-add, or the first of two lanes.
std::optional<SplitPiece> CompositeIssueModel::split_off(const IrInstruction& instruction) {
  if (!word_.units.is_free(IssueClass::SCALAR) || !word_.destinations.can_accept(instruction)) return {};
  const bool product = is_one_lane_mad(instruction);
  const int lane = instruction.written_lanes().first();

  IrInstruction& piece = draft(product ? Opcode::MUL : instruction.opcode(), instruction, lane);
  if (!switch_unit(piece, product ? nullptr : previous_scalar_)) {
    // A refused draft stays around as the spare, so it gives up the operands it copied.
    for (int i : piece.source_indices()) piece.set_source(i, {});
    return {};
  }
  // Saturation and scale belong to the sum, not the product. For a product of 2 and an addend of
  // -1.5 the saturated sum is 0.5, while saturating the product first would give 1 - 1.5 = -0.5.
  if (!product) {
    piece.saturate = instruction.saturate;
    piece.output_scale = instruction.output_scale;
  }
  // The piece is now part of the program; keeping it as the spare would let the next draft
  // overwrite it.
  spare_piece_ = nullptr;
  return SplitPiece{&piece, lane, lane};
}

// Most pieces are refused, so one instruction serves for all the attempts until one is taken.
IrInstruction& CompositeIssueModel::draft(Opcode opcode, const IrInstruction& whole, int lane) {
  if (!spare_piece_) spare_piece_ = &whole.unit().new_instruction(Opcode::MUL);
  IrInstruction& piece = *spare_piece_;
  // The opcode is changed first because it decides which sources are copied: a MUL drawn from a
  // MAD takes the two factors and leaves the addend.
  piece.change_opcode(opcode);
  piece.dest.mask = Lanes::only(lane);
  for (int i : piece.source_indices()) piece.set_source(i, whole.source(i));
  clear_unread_source_channels(piece);
  return piece;
}

IrInstruction& CompositeIssueModel::make_index_move(IrInstruction* pending, const IrInstruction& index_move) {
  const bool rounds = index_move.index.conversion == IndexConversion::ROUND;
  if (pending) return *pending;
  return new_index_load(rounds ? Opcode::SCALAR_INDEX_ROUND : Opcode::SCALAR_INDEX_FLOOR, index_move);
}

}  // namespace tessu::compiler
