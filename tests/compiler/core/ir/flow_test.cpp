/*
 * Checks the analyses and edits that work on the block structure: dominators, enclosing regions,
 * block weights, removal and splitting of regions, loop counts and block clones. The first fixture
 * builds one loop with a branch in it, and its tests ask about that shape or change the tree
 * beneath it. The later tests build small regions of their own, mostly to edit them and have the
 * unit checked again. Dominators are not kept up by the builder, so tests that need them compute
 * them once the blocks stand.
 */
#include <gtest/gtest.h>

#include "compiler/core/flow/block_order.h"
#include "compiler/core/flow/dominators.h"
#include "compiler/core/flow/loops.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/registers/literal_pool.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/ir/hand_built_unit.h"
#include "tests/models/ir/verifier.h"

namespace tessu::test {
namespace {

using namespace compiler;

// sum = 0; three times: sum += t0.x > 0 ? t1 : 1
struct FlowTest : testing::Test, HandBuiltUnit {
  // The PHI of the loop starts with the value from before the loop alone. Its second source, the
  // value that comes round the back edge, is made in the body and can only be set once both arms
  // are closed. The PHI in the footer lists its values in the order of the arms, then before else.
  FlowTest() {
    IrInstruction &condition = input(0), &step = input(1);
    IrInstruction& zero = add(Opcode::MOVE, ALL_LANES, {float_literal(unit(), 0)});
    loop = &begin_loop(3);
    IrInstruction& sum = loop->prepend(unit().new_instruction(Opcode::PHI, ALL_LANES, {zero}));
    choice = &begin_if(CompareKind::GREATER, {condition, Swizzle("xxxx")});
    IrInstruction& stepped = add(Opcode::ADD, ALL_LANES, {sum, step});
    begin_else(*choice);
    IrInstruction& counted = add(Opcode::ADD, ALL_LANES, {sum, float_literal(unit(), 1)});
    end_if(*choice);
    sum.set_source(2, choice->footer->prepend(unit().new_instruction(Opcode::PHI, ALL_LANES, {stepped, counted})));
    end_loop(*loop);
    output(sum);
  }

  // Only lane x of the two inputs matters: the first decides the branch and the second is the
  // amount added, 5.
  float result_for(float condition) {
    Environment environment;
    environment.inputs[slot_of(il::RegisterType::TEXTURE_COORDINATE, 0)] = {condition};
    environment.inputs[slot_of(il::RegisterType::TEXTURE_COORDINATE, 1)] = {5};
    return evaluate(unit(), environment).results.outputs.at({Slot::Usage::PIXEL_COLOUR, 0})[X].value();
  }

  LoopHeaderBlock* loop;
  IfHeaderBlock* choice;
};

TEST_F(FlowTest, RegionsVerifyAndEvaluate) {
  EXPECT_EQ(verify(unit()), "");
  // Three rounds of adding 5 give 15, and three rounds of adding 1 give 3.
  EXPECT_EQ(result_for(1), 15);
  EXPECT_EQ(result_for(-1), 3);

  // Swaps the values of the PHI that joins the arms but not the edges they belong to. Each value
  // then seems to arrive from the arm that did not compute it, which the verifier has to notice.
  choice->footer->first_non_phi().prev()->swap_sources(1, 2);
  EXPECT_NE(verify(unit()).find("does not dominate"), std::string::npos);
}

TEST_F(FlowTest, DominatorsIgnoreUnreachableBlocksAndCanBeComputedAgain) {
  // Has an edge into the footer but none coming in. If it counted as a predecessor, the footer
  // would lose the branch header as its immediate dominator.
  Block& stray = unit().new_block();
  unit().insert_block_before(*choice->footer, stray);
  add_edge(stray, *choice->footer);
  compute_dominators(unit());
  // The second run must replace the first one's answers and not add to them, or the three children
  // below would be counted twice.
  compute_dominators(unit());

  EXPECT_EQ(stray.immediate_dominator, nullptr);
  EXPECT_EQ(choice->footer->immediate_dominator, choice);
  EXPECT_EQ(choice->dominator_children.size(), 3);
  EXPECT_EQ(common_dominator(*choice->then_block, *choice->else_block), choice);
  EXPECT_EQ(choice->then_block->dominance_frontier[0], choice->footer);
  EXPECT_EQ(choice->dominance_frontier.size(), 1);
  // The branch header dominates everything up to the back edge, but not the loop header, which is
  // also entered from outside. The frontier of the header is therefore the loop itself.
  EXPECT_EQ(choice->dominance_frontier[0], loop);
  EnclosingHeaders headers(unit());
  for (int pass = 0; pass < 2; ++pass) {  // The second takes its answers from what the first passed on its way.
    EXPECT_EQ(headers.of(*choice->footer), loop);
    EXPECT_EQ(headers.of(*choice->else_block), choice);
    EXPECT_EQ(headers.of(*loop->footer), loop);
    EXPECT_EQ(headers.of(unit().exit()), nullptr);
  }

  remove_unreachable_blocks(unit());
  EXPECT_FALSE(stray.is_linked());
  EXPECT_EQ(unit().statistics.removed_blocks, 1);
  // The verifier is content only if the edge from the removed block to the footer has gone as
  // well.
  EXPECT_EQ(verify(unit()), "");
}

// Dominance is answered from numbers once enough has been asked, and from the tree itself after it changes.
TEST_F(FlowTest, DominanceFollowsTheTreeThroughItsChanges) {
  // The plain definition to compare with: climb from b through the immediate dominators until a
  // turns up. It starts at b itself, so every block dominates itself.
  const auto on_chain = [](const Block& a, const Block& b) {
    for (const Block* above = &b; above; above = above->immediate_dominator) {
      if (above == &a) return true;
    }
    return false;
  };
  const auto expect_chains = [&] {
    // Asks for all pairs three times, so that answers given before and after the switch to numbers
    // are both compared.
    for (int round = 0; round < 3; ++round) {
      for (const Block& a : unit().blocks()) {
        for (const Block& b : unit().blocks()) EXPECT_EQ(dominates(a, b), on_chain(a, b)) << a.id() << " " << b.id();
      }
    }
  };
  compute_dominators(unit());
  expect_chains();

  // Only the tree is edited; no edge is added. By its edges the footer is reached through both
  // arms, but the tree now puts it below the then arm, and the answers must follow the tree.
  // Numbers from before the edit would be wrong for it.
  Block& extra = unit().new_block();
  unit().insert_block_before(*choice->footer, extra);
  set_immediate_dominator(extra, choice->then_block);
  set_immediate_dominator(*choice->footer, &extra);
  expect_chains();
  EXPECT_TRUE(dominates(*choice->then_block, *choice->footer));
  EXPECT_FALSE(dominates(*choice->else_block, extra));
}

TEST_F(FlowTest, WalksStepOverRegionsAndWeightsFollowThem) {
  EXPECT_TRUE(find_enclosing_if(*choice->then_block).in_then_arm);
  EXPECT_EQ(find_enclosing_if(*choice->else_block).header, choice);
  EXPECT_EQ(find_enclosing_if(*loop->footer).header, nullptr);
  // A header belongs to the region around it and not to the one it opens. A block outside every
  // region gets the entry block, whereas the search for a branch gives null.
  EXPECT_EQ(find_enclosing_region_header(*choice), loop);
  EXPECT_EQ(find_enclosing_region_header(unit().exit()), &unit().entry());
  EXPECT_EQ(&find_region_body_end(*loop->successor()), loop->footer->predecessor());

  compute_block_weights(unit());
  // With an entry weight of w, the branch header in the loop has w + 2 and its then arm w + 1.
  // After the loop the weight is back at w.
  EXPECT_EQ(choice->weight, unit().entry().weight + 2);
  EXPECT_EQ(choice->then_block->weight, choice->weight - 1);
  EXPECT_EQ(unit().exit().weight, unit().entry().weight);
  EXPECT_EQ(sort_blocks_by_weight(unit()).front(), loop->footer);
}

struct RegionEditTest : testing::Test, HandBuiltUnit {};

TEST_F(RegionEditTest, AnEmptyRegionGoesAndItsNeighboursMerge) {
  IrInstruction& value = input(0);
  IfHeaderBlock& outer = begin_if(CompareKind::EQUAL, value);
  LoopHeaderBlock& inner = begin_loop(2);
  IrInstruction& work = add(Opcode::MOVE, ALL_LANES, {value});
  end_loop(inner);
  begin_else(outer);
  end_if(outer);
  output(add(Opcode::FLOOR, ALL_LANES, {value}));
  compute_dominators(unit());

  EXPECT_FALSE(region_is_empty(outer, *outer.footer));
  // The move in the inner loop was all that kept the region from being empty. A loop with nothing
  // left in it does not count as content.
  work.erase();
  EXPECT_TRUE(region_is_empty(outer, *outer.footer));
  EXPECT_EQ(check_rewrite([&] {
              remove_region(outer, *outer.footer);
              // Follows the removal within the same checked step, so the unit is judged after both
              // and not in between.
              split_region_edges(unit());
            }),
            "");
  EXPECT_EQ(unit().blocks().size(), 3);
  // The dominator tree has to be up to date without being computed again: entry, one block, exit,
  // in a single chain.
  EXPECT_EQ(unit().entry().dominator_children[0]->dominator_children[0], &unit().exit());
}

TEST_F(RegionEditTest, AHeaderThatOpensAnArmGetsAPlainBlockBeforeIt) {
  IfHeaderBlock& outer = begin_if(CompareKind::GREATER, input(0));
  IfHeaderBlock& inner = begin_if(CompareKind::GREATER, input(1));
  add(Opcode::KILL_NEGATIVE, ALL_LANES, {input(2)});
  begin_else(inner);
  end_if(inner);
  begin_else(outer);
  end_if(outer);
  output(input(0));
  // Builds a shape that the helpers do not produce. They put a plain block into each arm; the
  // exchange makes the inner header the start of the arm and hands back the old block, which is
  // then removed from between the two headers.
  remove_block(*std::exchange(outer.then_block, &inner), outer, inner);
  compute_dominators(unit());

  EXPECT_EQ(check_rewrite([&] { split_region_edges(unit()); }), "");
  EXPECT_TRUE(outer.then_block->is_simple());
  // The dominators were computed before the split, so the split itself has to hang the new block
  // between the two headers.
  EXPECT_EQ(inner.immediate_dominator, outer.then_block);
}

TEST_F(RegionEditTest, OpenLoopsShareOneCountThatIsNeverKnown) {
  const LoopHeaderBlock &first = new_open_loop(unit(), nullptr), &second = new_open_loop(unit(), nullptr);
  EXPECT_EQ(first.loop_constant_definition(), second.loop_constant_definition());
  // A count of -1 stands for unknown, so callers must ask whether the constants are known before
  // they calculate with it.
  EXPECT_EQ(first.loop_constant_count(), -1);
  EXPECT_FALSE(first.loop_constants_known());
}

TEST_F(RegionEditTest, ARepLoopKeepsItsStartAndStepBesideItsCount) {
  LoopHeaderBlock& loop = new_rep_loop(unit(), 3);
  // As an integer 2.5 reads as 2, its fraction dropped, whereas 1e20 lies beyond any 32-bit
  // integer and reads as -1.
  loop.start = LiteralKey::of_float(2.5f);
  loop.step = LiteralKey::of_float(1e20f);
  EXPECT_TRUE(loop.loop_constants_known());
  EXPECT_EQ(loop.loop_constant_count(), 3);
  EXPECT_EQ(loop.loop_constant_start(), 2);
  EXPECT_EQ(loop.loop_constant_step(), -1) << "it is no integer";
}

TEST_F(RegionEditTest, OnlyAnIntegerIndexHasAnEnd) {
  LoopHeaderBlock& loop = new_rep_loop(unit(), 3);
  loop.start = LiteralKey::of_int(5);
  loop.step = LiteralKey::of_int(2);
  // The end is start plus count times step, here 11.
  EXPECT_EQ(loop.loop_constant_end(), 5 + 3 * 2);

  // Where the constant gives the start and the step, the index runs through those and not through the defaults.
  IrInstruction& constant = *loop.loop_constant_definition();
  constant.edit_literal().define(Y, LiteralKey::of_int(250));
  constant.edit_literal().define(Z, LiteralKey::of_int(-1));
  EXPECT_EQ(loop.loop_constant_end(), 250 - 3);

  // The constant still holds its integers 250 and -1, yet float defaults on the loop are enough to
  // leave the end unknown.
  loop.start = LiteralKey::of_float(5);
  loop.step = LiteralKey::of_float(2);
  EXPECT_EQ(loop.loop_constant_end(), -1);
}

TEST_F(RegionEditTest, ACloneIsAnEmptyBlockOfTheSameKind) {
  auto& table = unit().new_block<JumpTableBlock>(&add(Opcode::MOVE, ALL_LANES, {input(0)}));
  auto& barrier = unit().new_block<BarrierBlock>();
  barrier.barrier = &barrier.append(unit().new_instruction(Opcode::BARRIER));
  for (Block* block :
       std::initializer_list<Block*>{&table, &unit().new_block<JumpTableFooterBlock>(&table), &barrier}) {
    // A level other than the default shows that it is copied and not merely left as it was.
    block->level = 2;
    const Block& clone = clone_block(*block);
    EXPECT_TRUE(clone.kind() == block->kind() && clone.level == 2 && clone.is_empty()) << block->kind_name();
  }
  // The two kinds differ in what a clone keeps: a jump table loses its selector, while a barrier
  // block still points to the original's barrier instruction although the clone itself is empty.
  EXPECT_EQ(clone_block(table).to<JumpTableBlock>().selector, nullptr);
  EXPECT_EQ(clone_block(barrier).to<BarrierBlock>().barrier, barrier.barrier);
  EXPECT_TRUE(clone_block(unit().entry()).is_simple());
}

}  // namespace
}  // namespace tessu::test
