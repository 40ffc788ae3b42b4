// The two passes that trade lanes for instructions: vector packing, and the regrouping of broadcast operands.
#include "compiler/backend/schedule/prepare/scalar_chains.h"
#include "compiler/opt/liveness/narrow_channels.h"
#include "compiler/opt/packing/pack_vectors.h"
#include "tests/compiler/combine/written_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

using Packing = WrittenUnit;

TEST_F(Packing, NarrowInstructionsShareOne) {
  // Narrowing comes first: a lane that nothing reads would otherwise count as taken, and packing
  // needs free lanes.
  const Rewrite narrow_and_pack = [](ShaderUnit& unit) {
    narrow_channels(unit);
    pack_vectors(unit);
  };
  // Four lanes have to hold all the results. In the third program q.x is a.z * b.z, which p.z has
  // already computed, so only q.y needs a new lane and one mul is enough. In the program with a.w
  // nothing coincides, and five lanes do not fit. Reading all of a partial write keeps the lanes
  // it merged over occupied, which refuses the fifth program. Operands that differ in value or
  // modifier keep instructions apart, and so do the two arms of an if.
  expect_outcomes(
      narrow_and_pack,
      {
          {"p = add.x a, b; q = add.y a, b; out p.x; out q.y", "add.xy"},
          {"p = mul.x a.z, -b; q = mul.x a.w, -b; r = max p.x, q.x; out r", "mul.xy max"},
          {"p = mul.xyz a, b; q = mul.xy a.zw, b.zw; out p.xyzz; out q.xyxy", "mul"},
          {"p = mul.x a, b over c; q = mul.y a.z, b over p; out q", "mul.xy+"},
          {"p = mul.x a, b over c; q = mul.x a.y, b; out p; out q.x", nullptr},
          {"p = mul.x a, b; q = mul.x a.y, b; r = max.y c, d over q; out p.x; out r.xyxy", "mul.xy max.y+"},
          {"p = mul.y a, b over c; q = mul.x a.z, b; r = max.y c, d over q; out p.xyxy; out r.xyxy", "mul.yz+ max.x+"},
          {"p = mul.xyz a, b; q = mul.xy a.w, b; out p.xyzz; out q.xyxy", nullptr},
          {"p = mul.x a, b; q = mul.y a, |b|; out p.x; out q.y", nullptr},
          {"p = mul.x a, b; q = mul.y a, c; out p.x; out q.y", nullptr},
          {"if c.x; p = mul.x a, b; else; q = mul.x a.y, b; endif; r = phi.x p, q; out r.x", nullptr},
      });

  enable(Option::SEPARATE_W_CHANNEL);
  expect_outcomes(pack_vectors, {{"p = add.x a, b; q = add.w a, b; out p.x; out q.w", nullptr}});
}

// Nothing reads q, yet p cannot take its work: p stands in an arm, and q's other lanes come from after the if.
TEST_F(Packing, AValueThatNothingReadsIsNotDoneBeforeWhatItMergesWith) {
  // A mul that had taken over the work of q would show as mul.xy. The values that nothing reads, q
  // and s, are gone from the outcome.
  expect_outcomes(pack_vectors, {{"if c.x; p = mul.x a, b; u = add.x p, c; else; t = floor.x c; endif; r = phi.x u, t;"
                                  "s = floor.z d; q = mul.y a, b over s; out r.x",
                                  "mul.x add.x floor.x phi.x"}});
}

TEST_F(Packing, AGatherIsMadeWhenEnoughPairsWantIt) {
  target().answers.encodable_constants = {0.0f};
  // Each pair has its own combination of operation and modifier, so it can merge with no other
  // pair; the tables give nine, which is the most that pairs may be. One instruction for a pair
  // needs a.zw and b.y in one register. The gather that puts them there is an add, so the lambda
  // counts the instructions with a single source that read an add.
  const auto gathers_for = [&](int pairs, const std::string& rest) {
    const char* const operations[] = {"floor", "fraction", "truncate"};
    const char* const modifiers[] = {"", "_sat", "_x2"};
    std::string program = "s = dot4 a, b";
    for (int i = 0; i < pairs; ++i) {
      const std::string operation = std::string(operations[i % 3]) + modifiers[i / 3];
      program += "; p = " + operation + ".xy a.zw; q = " + operation + ".x b.y; s = dot2_add p.xy, q.x, s";
    }
    write(program + rest + "; out s");
    EXPECT_EQ(check_rewrite([&] { pack_vectors(unit()); }), "");
    return count_if([](const IrInstruction& i) {
      return i.source_count() == 1 && i.producer(1) && i.producer(1)->is(Opcode::ADD);
    });
  };
  EXPECT_EQ(gathers_for(7, ""), 0);
  EXPECT_EQ(gathers_for(8, ""), 8);
  // Once it is there, it also serves a pair that wants only some of its channels.
  EXPECT_EQ(gathers_for(8, "; p = floor_d2.x a.w; q = floor_d2.x b.y; s = dot2_add p.x, q.x, s"), 9);
  // All nine users share one gather.
  EXPECT_EQ(count(Opcode::ADD), 1);
}

TEST_F(Packing, GathersWhatTwoPartialWritesHandOn) {
  target().answers.encodable_constants = {0.0f};
  std::string program = "s = dot4 a, b";
  // The reads p.xz and q.yw also want z from c and w from d, so a joined floor.xy has to merge
  // over a value that holds both. One gather of c and d supplies that to the pairs.
  for (int i = 0; i < 3; ++i) program += "; p = floor.x a over c; q = floor.y a over d; s = dot2_add p.xz, q.yw, s";
  write(program + "; out s");
  narrow_channels(unit());
  EXPECT_EQ(check_rewrite([&] { pack_vectors(unit()); }), "");
  EXPECT_EQ(count(Opcode::ADD), 1);
  EXPECT_LT(count(Opcode::FLOOR), 6);
}

TEST_F(Packing, StopsAfterTwentyFourMerges) {
  std::string program = "s = dot4 a, b";
  // All thirty are the same floor, so each merge removes one, and the limit alone decides how many
  // are left.
  for (int i = 0; i < 30; ++i) program += "; p = floor.x a; s = dot2_add p.x, b, s";
  write(program + "; out s");
  EXPECT_EQ(check_rewrite([&] { pack_vectors(unit()); }), "");
  EXPECT_EQ(count(Opcode::FLOOR), 30 - 24);
}

using ScalarChains = WrittenUnit;

TEST_F(ScalarChains, BroadcastsMeetInOneLane) {
  // Independent work, so that the block waits for the vector unit.
  const auto expect = [&](const std::string& chain, const std::string& outcome) {
    std::string program = chain + "; out r", rest;
    for (int i = 0; i < 3; ++i) {
      program += "; u = dot4 a, b; v = dot4 a, c; w = dot4 a, d; x = dot2_add u, v, w; out x";
      rest += " dot4 dot4 dot4 dot2_add";
    }
    // The added work has to come out unchanged and in order, so the expected list repeats it after
    // the chain.
    expect_outcomes(reassociate_scalar_chains, {{program.c_str(), (outcome + rest).c_str()}});
  };
  // The product a * b.x * c.y * d.z is regrouped as a * (b.x * c.y * d.z): two muls in lane w and
  // one full mul, which keeps the clamp because it comes last. Signs and absolute values pass
  // through a product, so they do not break the chain.
  expect("p = mul a, b.x; q = mul |p|, -c.y; r = mul_sat d.z, -q", "mul.w mul.w mul_sat");
  expect("p = add a, b.x; q = add -p, c.y; r = add q, d", "add.w add add");
  expect("p = add a, b.x; q = add c.y, d; s = add p, -q; t = add s, a.w; r = add t, 0.5", "add add.w add.w add.w add");
  // The absolute value of a sum cannot be split between its terms, so this chain ends there. In
  // the next one p has a second reader and must keep its value.
  expect("p = add a, b.x; r = add |p|, c.y", "add add");
  expect("p = mul a, b.x; q = mul p, c.y; r = max p, q", "mul mul max");
  expect("p = mul_x2 a, b.x; r = mul p, c.y", "mul_x2 mul");
  // A multiply-add ends a chain of multiplies, and keeps its addend.
  expect("p = mul a, b.x; r = mad p, c.y, d", "mul.w mad");
  expect("p = mul a, b.x; q = mul -p, c; r = mad |q|, d.y, a", "mul mul.w mad");
  expect("p = add a, b.x; r = mad p, c.y, d", "add mad");
  allow_output_scales();
  // The scales stay in their places along the regrouped chain, and the total is 8 * 2 / 2 = 8 as
  // before.
  expect("p = mul_x8 a, b.x; q = mul_x2 p, c.y; r = mul_d2 q, d.z", "mul_x8.w mul_x2.w mul_d2");

  // Without the other work the same kind of chain is left alone.
  expect_outcomes(reassociate_scalar_chains, {{"p = mul a, b.x; q = mul p, c.y; r = mul q, d.z; out r", nullptr}});
}

}  // namespace
}  // namespace tessu::test
