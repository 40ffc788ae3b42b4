/*
 * Checks when the literal-copy pass lets a reader take an input directly instead of through a
 * copy. Each case builds an input, a copy and a reader in one block, alters the copy, runs the
 * pass and looks at what the reader then reads. A plain move or a multiplication by one is
 * bypassed in a pixel unit, with the literal on either side; a modifier, another factor or a
 * vertex unit keeps the copy.
 */
#include "compiler/opt/literal_copies.h"

#include <gtest/gtest.h>

#include "compiler/core/registers/literal_pool.h"
#include "tests/models/compiler/test_compiler.h"

namespace tessu::test {
namespace {

using namespace compiler;

TEST(LiteralCopiesTest, OnlyAnUnchangedInputIsReadDirectly) {
  const struct {
    const char* name;
    bool bypassed;
    float factor;  // 0: a move.
    void (*change)(IrInstruction&) = [](IrInstruction&) {};
    ShaderKind kind = ShaderKind::PIXEL;
  } cases[] = {
      {"move", true, 0},
      {"times one", true, 1},
      {"one times", true, 1, [](IrInstruction& i) { i.swap_sources(1, 2); }},
      {"times two", false, 2},
      {"times minus one", false, 1, [](IrInstruction& i) { i.set_negate(2, true); }},
      {"saturated", false, 0, [](IrInstruction& i) { i.saturate = true; }},
      {"scaled", false, 0, [](IrInstruction& i) { i.output_scale = 1; }},
      {"negated", false, 1, [](IrInstruction& i) { i.set_negate(1, true); }},
      {"swizzled", false, 0, [](IrInstruction& i) { i.set_swizzle(1, Swizzle("yxzw")); }},
      {"vertex program", false, 0, [](IrInstruction&) {}, ShaderKind::VERTEX},
  };
  for (const auto& c : cases) {
    TestCompiler test;
    ShaderUnit& unit = test.new_unit(c.kind);
    unit.flags.set({UnitFlag::SSA, UnitFlag::LINKED});
    Block& block = unit.entry();
    IrInstruction& input = block.append(unit.new_instruction(Opcode::INPUT_DECL));
    IrInstruction& copy = block.append(
        c.factor == 0 ? unit.new_instruction(Opcode::MOVE, ALL_LANES, {input})
                      : unit.new_instruction(Opcode::MUL, ALL_LANES, {input, float_literal(unit, c.factor)}));
    // Reads the copy twice, so a pass that redirected just one of the sources would be noticed.
    IrInstruction& reader = block.append(unit.new_instruction(Opcode::ADD, ALL_LANES, {copy, copy}));
    // Runs once the reader is in place and before the pass. Cases without a change of their own
    // get the empty default, so the pointer is never null.
    c.change(copy);

    propagate_literal_copies(unit);
    for (int i : {1, 2}) EXPECT_EQ(reader.producer(i), c.bypassed ? &input : &copy) << c.name;
  }
}

}  // namespace
}  // namespace tessu::test
