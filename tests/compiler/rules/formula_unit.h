// A unit built from a formula, so that a rule is tested as an identity:  add(mul(a, b), c)  ->  mad(a, b, c).
//
// Term       -term, |term|, term.yx (the last selector repeats), or one of these:
// Input      a to e are floats; i, j and k are small integers.
// Constant   2 or 0.5 is a float, #3 or #0x3f800000 an integer, [1 2 3 4] a float for each lane; u is a constant
//            register of unknown value.
// Operation  the name of an opcode, then /sat, /x2, /d2 and /pinned, then :xy for its lanes, then its sources in
//            brackets, after which a further one is the merge source. Two that are spelt alike are one instruction.
//
// A formula whose root is a branch or a kill decides the output; any other is the output.
#pragma once

#include <map>

#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {

struct Identity {
  const char* before;
  const char* after = before;
};

class FormulaUnit : public HandBuiltUnit {
 public:
  static constexpr int UNKNOWN_REGISTER = 100;  // The number of u.

  // The rules of the root must make the one formula of the other. They must also keep the value when random swizzles,
  // masks, modifiers and further readers are strewn over it. Answers what went wrong.
  std::string check_identity(const Identity& identity);

  compiler::IrInstruction& build(std::string_view formula);
  // As the combiner would, with the root's reader as its user. Answers what went wrong.
  std::string simplify_root();
  compiler::IrInstruction& root() const { return *root_; }

  // Switches on the rules that the Velkor target vetoes.
  void enable_all_rules();

  // Integer formulas take no modifiers, and their value is converted for the output.
  bool of_integers = false;

 private:
  compiler::IrOperand parse_term();
  compiler::IrOperand parse_atom();
  compiler::IrOperand parse_constant();
  compiler::IrInstruction& parse_operation(const std::string& name);
  compiler::IrInstruction& leaf(char name);
  compiler::IrOperand constant(const compiler::LiteralKeys& keys);
  void publish(compiler::IrInstruction& root);

  bool take(std::string_view word);
  std::string take_all(std::string_view characters);
  bool strews(int percent) { return noise_ && noise_->chance(percent); }
  void strew_over(compiler::IrOperand& operand);
  void strew_over(compiler::IrInstruction& instruction);

  std::string spell(const compiler::IrOperand& term) const;
  std::string spell(const compiler::IrInstruction& instruction) const;

  std::string_view rest_;
  std::optional<Random> noise_;
  std::map<std::string, compiler::IrInstruction*> named_;
  compiler::IrInstruction* root_ = nullptr;
  int constants_ = 0;
  bool has_second_output_ = false;
};

}  // namespace tessu::test
