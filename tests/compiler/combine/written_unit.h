// A hand-built unit written as text, so that a rewrite's cases can be a table:
//
//   p = mul_sat.xy a, -|b.zwzw|;  q = move_x2.z 0.5 over p;  out q.xyzz
//
// a to d are the inputs. A number is a literal, and 1:yw one that uses only those lanes. Besides scales and _sat an
// opcode may have _pin. `if x`, `else`, `endif`, `loop` and `endloop` make regions, and `phi` goes into the last
// footer.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {

struct RewriteCase {
  const char* program;
  const char* outcome;  // as `summary` gives it; null when nothing may change
};

class WrittenUnit : public testing::Test, public HandBuiltUnit {
 protected:
  using Rewrite = std::function<void(compiler::ShaderUnit&)>;

  WrittenUnit();

  // In the place of the last unit. Sources select only the lanes that are read.
  void write(const std::string& program);
  compiler::IrInstruction& value(const std::string& name) const { return *values_.at(name); }

  // The opcodes with their result modifiers and masks, and a + for a merge source: "mul_sat.xy move_x2.z+".
  std::string summary() const;

  // Each program keeps its values under the rewrite, and comes out as stated once dead code is gone.
  void expect_outcomes(const Rewrite& rewrite, std::initializer_list<RewriteCase> cases);

  void allow_output_scales();

 private:
  void write_statement(const std::vector<std::string>& words);
  void define(const std::vector<std::string>& words);
  compiler::IrOperand operand(std::string text) const;

  std::map<std::string, compiler::IrInstruction*> values_;
  std::vector<compiler::Block*> open_regions_;
};

}  // namespace tessu::test
