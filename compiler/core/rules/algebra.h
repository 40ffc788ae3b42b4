// What lets the peephole rules read as algebra. They handle operands as the values that they deliver, lane by lane;
// which lane a scalar operation reads, who may share a group and what is left dead is settled here.
#pragma once

#include <optional>

#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/rewrite/terms.h"

namespace tessu::compiler {

// They deliver the same values, or would without their modifiers.
bool same_term(const IrOperand& a, const IrOperand& b);
bool same_apart_from_modifiers(const IrOperand& a, const IrOperand& b);

// The instruction that computes all of a term, as the reader of the term sees it. Empty when the producer leaves a
// lane to its merge source, or when the reader could not read the producer's sources in its stead.
class Expression {
 public:
  Expression(const IrInstruction& reader, const IrOperand& term);
  Expression(const IrInstruction& reader, int k) : Expression(reader, term_of(reader, k)) {}

  explicit operator bool() const { return instruction_ != nullptr; }
  IrInstruction& operator*() const { return *instruction_; }
  IrInstruction* operator->() const { return instruction_; }

  template <typename... Kinds>
  bool is(Kinds... kinds) const {
    return instruction_ && instruction_->is(kinds...);
  }
  // And has neither a saturate nor an output scale.
  template <typename... Kinds>
  bool is_pure(Kinds... kinds) const {
    return is(kinds...) && !instruction_->has_result_modifier();
  }
  // And nothing else needs its result.
  template <typename... Kinds>
  bool is_private(Kinds... kinds) const {
    return is_pure(kinds...) && instruction_->has_single_unpinned_use();
  }

  // How it is read.
  const IrOperand& term() const { return term_; }
  // Its source k in the reader's lanes, without the reader's modifiers.
  IrOperand operator[](int k) const { return term_of(*instruction_, k).swizzled(term_.swizzle); }
  // The same as a term of a sum, and as a factor of a product, with the reader's modifiers multiplied out.
  IrOperand addend(int k) const { return (*this)[k].negated_if(term_.negate); }
  IrOperand factor(int k) const {
    return (term_.absolute ? (*this)[k].abs() : (*this)[k]).negated_if(k == 1 && term_.negate);
  }
  // What the reader sees when the operation yields this number.
  float seen_as(float result) const;

 private:
  IrInstruction* instruction_ = nullptr;
  IrOperand term_;
};

// As rebuild, but from terms, and all that becomes dead is erased. Answers true, for a rule to pass on.
bool replace_with(IrInstruction& instruction, Opcode opcode, Sources terms);
// Whether the target would accept the terms as the sources of such an instruction in this one's place.
bool accepts_terms(IrInstruction& instruction, Opcode opcode, Sources terms);
inline bool try_replace_with(IrInstruction& instruction, Opcode opcode, Sources terms) {
  return accepts_terms(instruction, opcode, terms) && replace_with(instruction, opcode, terms);
}
// Counts a rule that has applied in the unit's statistics. Answers true, for the rule to pass on.
inline bool counted(int& statistic) {
  ++statistic;
  return true;
}

// A new temporary in front of the position.
IrInstruction& compute_before(IrInstruction& position, Opcode opcode, Lanes lanes, Sources terms);
// One that takes a single lane, as a broadcast.
inline IrOperand compute_lane_before(IrInstruction& position, Opcode opcode, int lane, Sources terms) {
  return {compute_before(position, opcode, Lanes::only(lane), terms), Swizzle::replicate(lane)};
}

}  // namespace tessu::compiler
