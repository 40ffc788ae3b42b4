// Velkor's issue model: the rules of a word, and the rewrites that give its idle unit something to do.
#pragma once

#include "compiler/backend/schedule/model/issue_model.h"
#include "compiler/backend/velkor/issue/group_rules.h"

namespace tessu::compiler {

// Tracks one open word and the scalar result of the word before. accept records without testing,
// so can_accept has to be asked first, and end_group has to be called between words for the scalar
// result to move on.
class CompositeIssueModel : public IssueModel {
 public:
  explicit CompositeIssueModel(ShaderCompiler& compiler) : IssueModel(compiler) {}

  void reset() override;
  // Keeps previous_scalar_, unlike end_group, which replaces it, and reset, which drops it: the
  // word before is still the same.
  void reopen_group() override { word_ = {}; }
  void end_group() override;
  bool can_accept(const IrInstruction& instruction) const override;
  void accept(IrInstruction& instruction) override;
  bool group_empty() const override { return word_.units.group_empty(); }
  bool group_full() const override { return word_.units.group_full(); }
  void place_in_group(SchedNode& node, CycleGroup& group) const override;

  IssueClass issue_class(const IrInstruction& instruction) const override {
    return UnitPairingModel::issue_class(instruction);
  }
  std::optional<int> latency(const IrInstruction& producer, const IrInstruction& consumer, int operand) const override;
  void begin_program(ShaderUnit& unit) override;

  bool pairable_instruction(const IrInstruction& instruction) const override;
  void make_pairable(SchedNode& node) override;
  bool pair_with_group(SchedNode& node, int cycle) override;
  int split_class(const IrInstruction& instruction) const override;
  bool refuses_twins_alike(const IrInstruction& instruction) const override;
  std::optional<SplitPiece> split_off(const IrInstruction& instruction) override;

  IrInstruction& make_index_move(IrInstruction* pending, const IrInstruction& index_move) override;

 private:
  // Assigning {} clears all the parts together, so the three models cannot disagree about what the
  // word holds.
  struct Word {
    UnitPairingModel units;
    SourceReadModel constants;
    RegisterFillModel destinations;
    // Set only for a scalar operation that writes a temporary register.
    IrInstruction* scalar = nullptr;
  };

  // Leaves the instruction as it was when the word would not take it.
  bool switch_unit(IrInstruction& instruction, IrInstruction* previous_scalar);
  IrInstruction& draft(Opcode opcode, const IrInstruction& whole, int lane);

  Word word_;
  IrInstruction* previous_scalar_ = nullptr;
  // Null before the first draft and again once a piece is taken; draft then makes another.
  IrInstruction* spare_piece_ = nullptr;
};

}  // namespace tessu::compiler
