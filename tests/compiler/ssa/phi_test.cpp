// What happens to phis once they are built: arms are folded away, redundant ones go, and the rest become copies.
#include <gtest/gtest.h>

#include "compiler/core/flow/dead_blocks.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/ssa/hoisting.h"
#include "compiler/ssa/leave_ssa.h"
#include "compiler/ssa/redundant_phis.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/generated/generated_programs.h"
#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Each test gets a unit, built by hand or read from tokens, and runs passes on it through
// check_rewrite. An empty string is the verdict of success, so the helpers hand the first
// complaint straight up to the test.
class Phis : public testing::Test, public HandBuiltUnit {
 protected:
  Phis() {
    for (Option option : {Option::SIMPLIFIER, Option::EARLY_UNROLLING, Option::CALL_INLINING}) disable(option);
  }

  // Both sources start as the initial value, because what comes round the loop is seldom built
  // yet. Source 1 belongs to the way in and source 2 to the back edge. A test that carries
  // something replaces source 2 before it ends the loop; left alone, the phi yields the initial
  // value on each turn.
  IrInstruction& loop_phi(LoopHeaderBlock& loop, IrInstruction& initial, Lanes lanes = ALL_LANES) {
    return loop.prepend(unit().new_instruction(Opcode::PHI, lanes, {initial, initial}));
  }

  std::string check_leaving() {
    return check_rewrite([&] { leave_ssa(unit()); });
  }

  int count_copies() const {
    return count_if([](const IrInstruction& i) { return i.has(InstructionFlag::PHI_COPY); });
  }

  // The check goes as far as BUILD_SSA and leaves the unit in SSA form. The judge takes no
  // argument since it works on unit(), and it is skipped when the program has already failed.
  std::string judge_in_ssa_form(int programs, Features features, const std::function<std::string()>& judge) {
    ProgramKnobs knobs;
    knobs.features = features;
    return judge_random(0, programs, knobs, [&](const Tokens& tokens) {
      const std::string verdict = check(tokens, Pass::BUILD_SSA);
      return verdict.empty() ? judge() : verdict;
    });
  }
};

TEST_F(Phis, CopiesOfOneEdgeActAllAtOnce) {
  const struct {
    std::vector<int> takes_from;  // on the back edge, phi n takes the value of this phi
    Lanes lanes;
    // A phi that takes its own value needs no copy. A swap {1, 0} needs a third copy to save one
    // value before it is overwritten, and two separate swaps need 6. The chain {1, 1, 0, 2, 0} has
    // no cycle, so in the right order its four moves are enough.
    int back_edge_copies;
  } cases[] = {
      {{0, 1}, ALL_LANES, 0},        {{1, 0}, ALL_LANES, 3},      {{1, 2, 0}, ALL_LANES, 4},
      {{1, 0, 0}, ALL_LANES, 3},     {{1, 0, 0}, Lanes("xy"), 4}, {{1, 1, 0, 2, 0}, Lanes("xy"), 4},
      {{1, 0, 3, 2}, Lanes("w"), 6},
  };
  for (const auto& c : cases) {
    start_over();
    const int count = static_cast<int>(c.takes_from.size());
    LoopHeaderBlock& loop = begin_loop(5);
    std::vector<IrInstruction*> phis;
    for (int n = 0; n < count; ++n) phis.push_back(&loop_phi(loop, input(n), c.lanes));
    // A phi may take from one made after it, as phi 0 takes from phi 1 in a swap, so the sources
    // are set only once all phis exist.
    for (int n = 0; n < count; ++n) phis[n]->set_source(2, *phis[c.takes_from[n]]);
    end_loop(loop);

    // A phi of xy has no z or w to read, so the swizzle repeats a lane that is defined.
    const Swizzle defined = Swizzle::identity_on(c.lanes).filled_with_first();
    IrInstruction* digest = &input(0);
    // Each phi feeds the output with its own weight. Two phis give (input 0 * input 1 + phi 0) *
    // input 1 + phi 1, so mixing them up changes the result.
    for (IrInstruction* phi : phis) digest = &add(Opcode::MAD, ALL_LANES, {*digest, input(1), {*phi, defined}});
    output(*digest);

    EXPECT_EQ(check_leaving(), "");
    // Every phi takes one copy on the way in, so a swap of two expects 2 + 3 = 5.
    EXPECT_EQ(count_copies(), count + c.back_edge_copies) << listing();
    EXPECT_EQ(unit().statistics.phi_copies, count_copies());
  }
}

TEST_F(Phis, CopiesOfPartsOfOneValueIssueTogether) {
  target().flags.set(TargetFlag::GROUPS_PHI_COPIES);
  LoopHeaderBlock& loop = begin_loop(2);
  IrInstruction& x = loop_phi(loop, input(0), Lanes("x"));
  IrInstruction& y = loop_phi(loop, input(0), Lanes("y"));
  IrInstruction& also_x = loop_phi(loop, input(0), Lanes("x"));
  // With each phi keeping its own value, the back edge needs no copies, and only the three on the
  // way in can be grouped.
  for (IrInstruction* phi : {&x, &y, &also_x}) phi->set_source(2, *phi);
  end_loop(loop);
  output(add(Opcode::MAD, ALL_LANES, {{x, Swizzle("xxxx")}, {y, Swizzle("yyyy")}, {also_x, Swizzle("xxxx")}}));

  EXPECT_EQ(check_leaving(), "");
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.has(InstructionFlag::GROUPED); }), 1) << listing();
}

TEST_F(Phis, ACopyOfWIssuesWithOneThatLeavesItAlone) {
  enable(Option::SEPARATE_W_CHANNEL);
  for (const Lanes first : {Lanes("xy"), Lanes("xw")}) {
    start_over();
    LoopHeaderBlock& loop = begin_loop(2);
    // Prepending puts the phi that is made second in front, so the copy of w comes last.
    IrInstruction &last = loop_phi(loop, input(1), Lanes("w")), &other = loop_phi(loop, input(0), first);
    end_loop(loop);
    output(add(Opcode::ADD, ALL_LANES, {{other, Swizzle("xxxx")}, {last, Swizzle("wwww")}}));
    EXPECT_EQ(check_leaving(), "");
    // Beside a copy of xy the w channel is free, so the two issue together; a copy of xw already
    // uses it.
    EXPECT_EQ(other.producer(1)->has(InstructionFlag::GROUPED), !first.has(W));
  }
}

TEST_F(Phis, AChainThatPassesOneValueOnGoes) {
  for (int limit : {1, CompilerLimits::UNLIMITED}) {
    start_over();
    LoopHeaderBlock& outer = begin_loop(2);
    IrInstruction& carried = loop_phi(outer, input(0));
    LoopHeaderBlock& inner = begin_loop(2);
    IrInstruction& passed = loop_phi(inner, carried);
    // Round the inner loop the value stays as it is, so both phis only ever hold input(0). Once
    // this one is replaced by the outer phi, the outer phi takes itself on its back edge and can
    // go too.
    passed.set_source(2, passed);
    end_loop(inner);
    carried.set_source(2, passed);
    end_loop(outer);
    output(carried);

    // A limit of 1 allows the first of these two removals and leaves one phi.
    shader_compiler().limits.phi_removal_limit = limit;
    EXPECT_EQ(check_rewrite([&] { remove_redundant_phis(unit()); }), "");
    EXPECT_EQ(count(Opcode::PHI), limit == 1 ? 1 : 0);
  }
}

TEST_F(Phis, AKillThatAnArmAlwaysPerformsTestsTheCondition) {
  const struct {
    CompareKind kind;
    bool in_then_arm;
    // A kill in the else arm happens when the comparison fails, so LESS turns into GREATER_EQUAL.
    // In the last case the kill is expected to keep the opcode that it was built with.
    Opcode expected;
  } cases[] = {{CompareKind::GREATER, true, Opcode::KILL_GREATER},
               {CompareKind::LESS, false, Opcode::KILL_GREATER_EQUAL},
               {CompareKind::LESS, true, Opcode::INT_KILL_NOT_EQUAL}};
  for (const auto& c : cases) {
    start_over();
    IfHeaderBlock& header = begin_if(c.kind, {input(0), Swizzle("yyyy")});
    if (!c.in_then_arm) begin_else(header);
    // 1 differs from 0, so the kill strikes whenever its arm is reached.
    IrInstruction& kill = add(Opcode::INT_KILL_NOT_EQUAL, ALL_LANES, {int_literal(unit(), 1), int_literal(unit(), 0)});
    kill.dest.file = RegisterFile::KN;
    if (c.in_then_arm) begin_else(header);
    end_if(header);
    output(input(1));

    EXPECT_EQ(check_rewrite([&] { hoist_by_weight(unit()); }), "");
    EXPECT_EQ(kill.opcode(), c.expected);
  }
}

TEST_F(Phis, RandomProgramsKeepTheirValuesOutOfSsaForm) {
  EXPECT_EQ(judge_in_ssa_form(50, ALL_FEATURES,
                              [&] {
                                const std::string verdict = check_rewrite([&] { remove_redundant_phis(unit()); });
                                return verdict.empty() ? check_leaving() : verdict;
                              }),
            "");
}

// The driver's own vertex programs, whose lights bring loops and ifs. Its pixel programs have no joins.
TEST_F(Phis, FixedFunctionProgramsKeepTheirValuesOutOfSsaForm) {
  for (uint64_t seed = 0; seed < 12; ++seed) {
    Random random(seed);
    const StateDescription state = random_state(random);
    const GeneratedPrograms programs(state);
    // Each seed installs its own function, which refers to that seed's state and programs.
    adjust_environment = [&](Environment& drawn) { drawn = programs.vertex_environment(random_vertex(random, state)); };
    ASSERT_EQ(check(programs.vertex.tokens, Pass::BUILD_SSA), "") << "seed " << seed;
    ASSERT_EQ(check_leaving(), "") << "seed " << seed;
  }
}

// One after another, the ifs get a constant condition and are folded.
TEST_F(Phis, FoldingAnIfKeepsWhatItsTakenArmComputes) {
  const auto fold_all = [&]() -> std::string {
    for (Block& block : unit().blocks()) {
      IfHeaderBlock* const header = block.as<IfHeaderBlock>();
      if (!header || !header->branch->is(Opcode::BRANCH)) continue;
      // The parity of the id gives a repeatable choice, and over many ifs both arms get their
      // turn.
      const bool takes_then_arm = header->branch->id() % 2 == 0;
      // The condition becomes 1 != 0 or 0 != 0, to agree with the arm that is kept. It is set
      // outside check_rewrite, so that only the folding is judged and not the change of condition.
      header->branch->stored_compare = CompareKind::NOT_EQUAL;
      header->branch->set_source(1, float_literal(unit(), takes_then_arm));
      const std::string verdict = check_rewrite([&] { fold_constant_if_region(*header, takes_then_arm); });
      if (!verdict.empty()) return verdict;
    }
    return count(Opcode::BRANCH) == 0 ? "" : "an if is left";
  };
  EXPECT_EQ(judge_in_ssa_form(40, {Feature::IFS, Feature::LOOPS, Feature::JUMPS, Feature::CALLS}, fold_all), "");
}

}  // namespace
}  // namespace tessu::test
