// Runs tables of short programs through SSA construction, checks their values, and counts what is left of them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "compiler/core/flow/register_use.h"
#include "compiler/ssa/build_ssa.h"
#include "tests/models/ir/checked_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {

class SimplifierFixture : public testing::Test, public CheckedCompiler {
 protected:
  // The body leaves its result in r0. It may read t0, t1 and these constants:
  //   c8 = (0, 1, -1, 0.5)   c9 = (2, 3, 6, -4)
  struct Case {
    const char* body;
    compiler::Opcode opcode;
    int left;
  };

  static std::string program_of(const std::string& body) {
    return "ps; dcl_pixel t0; dcl_pixel t1; dcl_sampler(0); def c8, 0, 1, -1, 0.5; def c9, 2, 3, 6, -4; mov r0, t1;" +
           body + "; mov colour, r0";
  }

  void expect_values(const std::string& body) { EXPECT_EQ(check(program_of(body), compiler::Pass::BUILD_SSA), ""); }

  // Each case is tried in several guises: $ stands for result modifiers, # for a write mask, and X for an operand.
  void expect_counts(std::initializer_list<Case> cases) {
    constexpr struct {
      const char *modifiers, *mask, *operand;
    } GUISES[] = {{"", "", "t0"}, {"_sat", ".yw", "t0.wxxz"}, {"_x2", ".z", "|t0.yzwx|"}, {"_d4_sat", ".xyz", "t0.z"}};

    for (const Case& c : cases) {
      std::string previous;
      for (const auto& guise : GUISES) {
        std::string body;
        for (const char* at = c.body; *at; ++at) {
          body += *at == '$'   ? guise.modifiers
                  : *at == '#' ? guise.mask
                  : *at == 'X' ? guise.operand
                               : std::string(1, *at);
        }
        if (body == std::exchange(previous, body)) break;
        SCOPED_TRACE(body);
        expect_values(body);
        EXPECT_EQ(count(c.opcode), c.left) << listing();
      }
    }
  }

  using Edit = std::function<void(compiler::IrInstruction&)>;

  // Stops short of SSA construction, with every instruction of the opcode edited.
  void translate_and_edit(const std::string& body, compiler::Opcode placeholder, const Edit& edit) {
    using namespace compiler;
    ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble(program_of(body))), ErrorCode::NONE);
    std::vector<IrInstruction*> found;
    for_each_instruction(unit(), [&](IrInstruction& i) {
      if (i.is(placeholder)) found.push_back(&i);
    });
    for (IrInstruction* instruction : found) edit(*instruction);
  }

  // And then compares the unit before and after SSA construction.
  void expect_kept(const std::string& body, compiler::Opcode placeholder, const Edit& edit) {
    translate_and_edit(body, placeholder, edit);
    compute_block_register_use(unit());
    EXPECT_EQ(check_rewrite([&] { build_ssa(unit()); }), "");
  }

  void allow_output_scales() {
    target().limits.literal_range_low = -3;
    target().limits.literal_range_high = 3;
  }
};

}  // namespace tessu::test
