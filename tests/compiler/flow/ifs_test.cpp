/*
 * Checks what optimisation does to ifs and to the code around them: turning them into selects,
 * merging or removing them, moving fetches out of them, and choosing the order of computation. One
 * fixture compiles short pixel programs, executes the result and then examines the blocks that are
 * left in the unit. The other builds a unit by hand and runs single passes on it, so it must
 * compute the dominators itself before converting ifs. In both, an empty string means that there
 * was no complaint about the values, and the counts of blocks and selects then show whether the
 * transformation took place.
 */
#include <gtest/gtest.h>

#include "compiler/core/flow/dominators.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/opt/block_reordering.h"
#include "compiler/opt/flow/cleanup.h"
#include "compiler/opt/flow/if_conversion.h"
#include "tests/models/execution/executing_compiler.h"
#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

// The bodies use c9 for their thresholds: c9.y is 0.5, c9.z is 1 and c9.w is 2.
const std::string PIXEL = "ps; dcl_pixel t0; dcl_pixel t1; dcl_sampler(0); dcl_sampler(1); def c9, 0, 0.5, 1, 2;";

struct IfsTest : testing::Test, ExecutingCompiler {
  // Checks the microcode, and leaves the unit as the optimiser does.
  std::string optimise(const std::string& body) { return check_execution(PIXEL + body) + check(PIXEL + body); }

  // A fetch from the sampler must still be in the unit, as there is no answer for one that has
  // been removed. Of several, the last counts.
  const Block& block_of_fetch(int sampler) const {
    const Block* found = nullptr;
    for_each_instruction(unit(), [&](const IrInstruction& i) {
      if (i.is(Opcode::SAMPLE) && i.fetch().resource_index == sampler) found = i.block();
    });
    return *found;
  }
};

TEST_F(IfsTest, IfsAreConvertedMergedOrRemovedOnlyWhereThatIsSafeAndPays) {
  // An arm that only moves values is turned into a select when a texture decides, but not when
  // constants do. Equal ifs are merged across code that lies between them, such as the fract, as
  // long as the second does not read what the first produced and no kill stands between.
  const struct {
    const char* what;
    const char* body;
    int ifs;
    int selects = 0;  // made of the phis of converted ifs
  } cases[] = {
      {"a choice by a texture",
       "sample(0) r0, t0; if_gt r0.x, c9.y; mov r1, t1; else; mov r1, c1; endif; mov colour, r1", 0, 1},
      {"a choice by constants", "if_gt c0.x, c9.y; mov r1, t1; else; mov r1, c1; endif; mov colour, r1", 1},
      {"an arm that computes", "sample(0) r0, t0; mov r1, t1; if_gt r0.x, c9.y; mul r1, t1, c1; endif; mov colour, r1",
       1},
      {"nested ifs with dead arms", "if_gt t0.x, c0.x; if_gt t0.y, c0.x; mul r1, t1, c1; endif; endif; mov colour, t1",
       0},
      {"equal ifs",
       "mov r1, t1; mov r2, t0; if_gt t0.x, c0.x; mul r1, t1, c1; endif; fract r3, r1; if_gt t0.x, c0.x; mul r2, t1, "
       "c2; else;"
       "floor r2, c3; endif; add colour, r3, r2",
       1},
      {"a run of equal ifs, each arm of which must end in the one that is left",
       "mov r1, t1; mov r2, t0; mov r3, c3; mov r4, c4; if_gt t0.x, c0.x; mul r1, t1, c1; else; kill t1; endif;"
       "fract r5, t0; if_gt t0.x, c0.x; mul r2, t1, c2; else; floor r2, c3; endif; if_gt t0.x, c0.x; kill t0; else;"
       "fract r3, t1; endif; if_gt t0.x, c0.x; mul r4, t1, c5; else; add r4, t0, c6; endif; add r1, r1, r2;"
       "add r3, r3, r4; add r1, r1, r5; add colour, r1, r3",
       1},
      {"equal ifs of which the second needs the first",
       "mov r1, t1; if_gt t0.x, c0.x; mul r1, t1, c1; endif; if_gt t0.x, c0.x; mul r1, r1, c2; endif; mov colour, r1",
       2},
      {"a kill between equal ifs",
       "mov r1, t1; mov r2, t0; if_gt t0.x, c0.x; mul r1, t1, c1; endif; add r3, t1, c9.w; kill r3; if_gt t0.x, c0.x;"
       "mul r2, t1, c2; endif; add colour, r1, r2",
       2},
  };
  for (const auto& [what, body, ifs, selects] : cases) {
    EXPECT_EQ(optimise(body), "") << what;
    // The execution check alone would pass a program that was left as it was, so the number of ifs
    // has to be compared too.
    EXPECT_EQ(count(BlockKind::IF_HEADER), ifs) << what << "\n" << listing();
    EXPECT_EQ(unit().statistics.phi_selects, selects) << what;
  }
}

TEST_F(IfsTest, AFetchLeavesAConditionThatItDoesNotNeedAndSinksToItsOnlyUse) {
  ASSERT_EQ(
      optimise("mul r2, t0, c1; sample(0) r0, r2; sample(1) r3, t1; mov r1, r3; if_gt c0.x, c0.y; if_gt c0.z, c0.w;"
               "add r1, r1, c2; else; mul r1, r0, r3; endif; endif; mov colour, r1"),
      "");
  // The fetch from sampler 0 is used only in the inner else, so it moves down to there. The one
  // instruction in the block before it is the mul that makes its coordinates.
  EXPECT_TRUE(block_of_fetch(0).predecessor()->is_any()) << listing();
  EXPECT_EQ(block_of_fetch(0).predecessor()->instruction_count(), 1);
  EXPECT_EQ(count(BlockKind::MIRROR), 2);
  // What sampler 1 yields reaches the colour even when neither if is taken, so this fetch has to
  // stay on every path.
  EXPECT_TRUE(block_of_fetch(1).has(BlockFlag::DOMINATES_EXIT));

  // What computes the coordinates for the rest of the block is kept alive beyond it only where the fetch reads it.
  ASSERT_EQ(optimise("mul r2, t0, c1; fract r2, r2; sample(0) r0, r2; mov r1, t1; if_gt c0.x, c0.y; mul r1, r0, t1;"
                     "endif; mov colour, r1"),
            "");
  const AnyBlock& any = block_of_fetch(0).predecessor()->to<AnyBlock>();
  EXPECT_EQ(any.instruction_count(), 2) << listing();
  // A value that only the fract inside the block reads must not be listed as an output, since that
  // would hold its register for longer than needed.
  for (const IrInstruction* output : any.outputs) {
    EXPECT_TRUE(any_of(output->users(), [&](const IrInstruction* user) { return user->block() != &any; })) << listing();
  }

  ASSERT_EQ(
      optimise("mov r1, t1; loop; mul r2, t0, c1; sample(0) r0, r2; mad r1, r1, c9.y, r0; sample(1) r3, r1; mov r1, r3;"
               "endloop; mov colour, r1"),
      "");
  // The coordinates t0 * c1 are the same on each turn, so the first fetch leaves the loop. The
  // second reads r1, which the loop changes, and stays at level 1.
  EXPECT_EQ(block_of_fetch(0).level, 0);
  EXPECT_EQ(block_of_fetch(1).level, 1);
}

// A walk that ends where an earlier one passed answers as a walk of its own would, in whatever order blocks are asked.
TEST_F(IfsTest, EveryBlockHasTheSameIfAroundItHoweverTheWalksMeet) {
  ASSERT_EQ(check(PIXEL + "mov r1, t1; if_gt t0.x, c0.x; mul r1, r1, c1; else; loop; if_gt t0.y, r1.x; add r1, r1, c2;"
                          "breakif_gt r1.z, c9.w; endif; if_gt t0.z, r1.y; mul r1, r1, c3; else; add r1, r1, c4; endif;"
                          "endloop; if_gt r1.x, c0.y; mov r1, t0; endif; endif; mov colour, r1",
                  Pass::OPTIMISE_CONTROL_FLOW),
            "");
  std::vector<const Block*> blocks;
  for (const Block& block : unit().blocks()) blocks.push_back(&block);
  // Each direction starts with a new EnclosingIfs, so nothing remembered from the first round can
  // help the second. find_enclosing_if walks for itself each time and serves as the reference.
  for (bool backwards : {false, true}) {
    EnclosingIfs ifs(unit());
    for (size_t i = 0; i < blocks.size(); ++i) {
      const Block& block = *blocks[backwards ? blocks.size() - 1 - i : i];
      const EnclosingIf walked = find_enclosing_if(block), found = ifs.of(block);
      EXPECT_EQ(found.header, walked.header) << block.id();
      EXPECT_EQ(found.in_then_arm, walked.in_then_arm) << block.id();
    }
  }
}

struct HandBuiltIfsTest : testing::Test, HandBuiltUnit {};

TEST_F(HandBuiltIfsTest, EveryRelationSurvivesConversionAndInversion) {
  // Lane x of the tested input runs through -1, 0 and 1 from draw to draw, so each relation to
  // zero is met on both sides and at equality, which random values would hardly hit.
  adjust_environment = [draw = 0](Environment& environment) mutable {
    environment.inputs[slot_of(il::RegisterType::TEXTURE_COORDINATE, 0)][X] = static_cast<float>(draw++ % 3 - 1);
  };
  for (int kind : from_to(number_of(CompareKind::EQUAL), number_of(CompareKind::INT_NOT_EQUAL))) {
    for (const bool two_sources : {false, true}) {
      for (const bool converts : {false, true}) {
        start_over();
        IrInstruction &condition = input(0), &value = input(1);
        IfHeaderBlock& header = begin_if(static_cast<CompareKind>(kind), {condition, Swizzle("xxxx")});
        // States the same test in its other form, with the zero as an explicit second operand.
        if (two_sources)
          header.branch->rebuild(Opcode::BRANCH_COMPARE, {header.branch->source(1), float_literal(unit(), 0)});
        begin_else(header);
        // A move is cheap enough for the if to be converted, while a FLOOR keeps it in place.
        IrInstruction& other = add(converts ? Opcode::MOVE : Opcode::FLOOR, ALL_LANES, {input(2)});
        end_if(header);
        // The first arm is empty and the phi takes input 1 from it. An if that stays is therefore
        // inverted, which moves the FLOOR into the then block.
        output(header.footer->prepend(unit().new_instruction(Opcode::PHI, ALL_LANES, {value, other})));
        compute_dominators(unit());

        EXPECT_EQ(check_rewrite([&] { convert_ifs(unit()), cleanup_cfg(unit()); }), "") << kind;
        EXPECT_EQ(count(BlockKind::IF_HEADER), converts ? 0 : 1);
        // Inverting x > 0 gives x <= 0, which has to be stored in another form, such as 0 >= x,
        // because neither LESS nor LESS_EQUAL may be left on the branch.
        EXPECT_TRUE(converts ||
                    (other.block() == header.then_block &&
                     !is_one_of(header.branch->stored_compare, CompareKind::LESS, CompareKind::LESS_EQUAL)));
      }
    }
  }
}

TEST_F(HandBuiltIfsTest, ReorderingComputesTheGreedierOperandFirst) {
  IrInstruction &a = input(0), &b = input(1);
  IrInstruction& simple = add(Opcode::FLOOR, ALL_LANES, {a});
  IrInstruction &left = add(Opcode::FRACTION, ALL_LANES, {a}), &right = add(Opcode::FRACTION, ALL_LANES, {b});
  // While this is computed, left and right are both held. With the FLOOR done first its result
  // would be a third value; done afterwards, it has only the product beside it.
  IrInstruction& greedy = add(Opcode::MUL, ALL_LANES, {left, right});
  output(add(Opcode::ADD, ALL_LANES, {simple, greedy}));
  EXPECT_EQ(check_rewrite([&] { reorder_blocks(unit()); }), "");
  EXPECT_TRUE(instruction_dominates(greedy, simple)) << listing();
}

}  // namespace
}  // namespace tessu::test
