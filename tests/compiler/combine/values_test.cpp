// The early walk, which shares what is computed twice, and the services that the rules of the opcodes use.
#include "compiler/opt/combine/chains.h"
#include "compiler/opt/combine/operand_matching.h"
#include "compiler/opt/combine/walks/walks.h"
#include "tests/compiler/combine/written_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

using Values = WrittenUnit;

TEST_F(Values, ScalingBecomesAnOutputScale) {
  // Without output scales only those forms go that need none: (-a - a) / 2 is -a, and 2 * 0.5 *
  // |a| is |a|. A plain a + a would need an x2.
  expect_outcomes(combine_walk_values, {
                                           {"p = add a, a; out p", nullptr},
                                           {"p = add_d2 -a, -a; out p", "move"},
                                           {"p = mul_x2 0.5, |a|; out p", "move"},
                                       });

  allow_output_scales();
  // A power of two moves out of the operands into the scale: a * -0.25 is -a with d4, and a * -2 -
  // 1 is twice a * -1 - 0.5. A factor of 3 is no such power, and x4 on top of a factor of 4 would
  // be x16, beyond the largest scale. A pinned add is not rewritten.
  expect_outcomes(combine_walk_values, {
                                           {"p = add_sat.xy -a.wz, -a.wz over b; out p", "move_x2_sat.xy+"},
                                           {"p = mul a, -0.25; out p", "move_d4"},
                                           {"p = mad a, -2, -1; out p", "mad_x2"},
                                           {"p = add a, -a; out p", nullptr},
                                           {"p = mul a, 3; out p", nullptr},
                                           {"p = mul_x4 a, 4; out p", nullptr},
                                           {"p = add_pin a, a; out p", nullptr},
                                       });
}

TEST_F(Values, EqualPairsAreComputedOnce) {
  // Operands may be swapped, and the two adds may stand in different arms: one add then serves
  // both, and a phi of two equal values goes away with them. A value computed in a loop also
  // serves a reader after it. A different modifier, clamp or merged value makes two results
  // different, even if the operation is the same.
  expect_outcomes(combine_walk_values,
                  {
                      {"p = mul a.yxzw, -b; q = mul -b, a.yxzw; out p; out q", "mul"},
                      {"if c.x; p = add a, b; else; q = add b, a; endif; r = phi p, q; out r", "add"},
                      {"loop; p = add a, b; if p.x; else; endif; endloop; q = add a, b; out q", "add"},
                      {"loop; h = phi a, b; if c.x; p = add h, c; else; q = add c, h; endif; r = phi p, q; if r.x; "
                       "else; endif; endloop; out a",
                       "phi add"},
                      {"loop; h = phi a, b; endloop; p = mul h, c; q = mul c, h; out p; out q", "phi mul"},
                      {"p = add a, b; q = add a, |b|; out p; out q", nullptr},
                      {"p = add a, b; q = add_sat a, b; out p; out q", nullptr},
                      {"p = add.x a, b over c; q = add.x a, b over d; out p; out q", nullptr},
                  });

  write("p = add a, b; q = add_pin a, b; out p; out q");
  combine_walk_values(unit());
  // Either of the two may survive, but the one that does has to carry the pin, even if it was
  // written without one.
  EXPECT_TRUE((value("p").is_live() ? value("p") : value("q")).is_pinned());
}

TEST_F(Values, ChainsAreRegroupedAroundACommonPair) {
  expect_outcomes(
      combine_walk_values,
      {
          {"p = add a, b; q = add p, c; r = add a, d; s = add r, b; out q; out s", "add add add"},
          {"p = add a, b; q = add p, c; r = add -a.yxzw, d; s = add_sat b, -r.yxzw; out q; out s; out p",
           "add add add_sat"},
          {"p = mul a, -b; q = mul p, c; r = mul -a, d; s = mul -r, b; out q; out s", "mul mul mul"},
          {"p = add a, c; q = add p, b; r = add a, d; s = add.xy r, b; out q; out s.xyxy", "add add add.xy"},
          {"p = mul -a, c; q = mul -p, b; r = mul a, d; s = mul r, -b; out q; out s", "mul mul mul"},
          {"p = add |a|, b; q = add p, c; r = add a, d; s = add r, b; out q; out s", nullptr},
          {"p = add a, b; q = add p, c; r = add a, d; s = add |r|, b; out q; out s", nullptr},
          {"p = add a, b; q = add p, c; r = add_pin a, d; s = add_pin r, b; out q; out s", nullptr},
          // The pair cannot rise above the value that it merges over, which comes too late for the other chain.
          {"r = add a, d; s = add.x r, b; t = max c, d; p = add.x a, b over t; q = add p, c; out q; out s.x", nullptr},
      });
}

TEST_F(Values, EqualFetchesOfOneBlockAreMadeOnce) {
  // The fetches join their lanes, and a move hands zw to the reader of q. The coordinates have to
  // match in their swizzle too, and a block boundary between the two keeps both.
  expect_outcomes(combine_walk_values,
                  {
                      {"p = sample.x a; q = sample.zw a; out q.zwzw; out p.x", "sample.xzw move.zw"},
                      {"p = sample.x a; q = sample.y a.yxzw; out p.x; out q.y", nullptr},
                      {"p = sample.x a; if b.x; else; endif; q = sample.y a; out p.x; out q.y", nullptr},
                  });

  write("p = sample a; q = sample a; out p; out q");
  // The two lines of text are equal, so one fetch is given another filter setting by hand. That
  // difference alone has to keep them apart.
  value("q").edit_fetch().control.anisotropic_filter = 0;
  combine_walk_values(unit());
  EXPECT_EQ(summary(), "sample sample");
}

// A chain runs through unclamped operations of its own kind in one block, each read without a
// modifier. In the first program r, t, q and p make 4, while the branch through s is shorter. With
// branches of equal length the first source wins. In a subtraction only the first source is
// followed, so the last program counts r, t and p, although the way through s and q would be
// longer.
TEST_F(Values, ChainsAreMeasuredAlongTheirLongestBranch) {
  const struct {
    const char* program;
    int length;
    const char* deepest;
  } cases[] = {
      {"p = add a, b; q = add c, p; s = add a, d; t = add s, q; r = add t, d", 4, "p"},
      {"p = add a, b; q = add c, d; r = add p, q", 2, "p"},
      {"p = add_sat a, b; q = add p, c; r = add d, q", 2, "q"},
      {"p = add a, b; r = add -p, c", 1, "r"},
      {"p = add a, b; if a.x; else; endif; r = add p, c", 1, "r"},
      {"p = int_add a, b; q = int_add a, c; s = int_add q, c; t = int_subtract p, s; r = int_add d, t", 3, "p"},
  };
  for (const auto& test : cases) {
    write(test.program);
    IrInstruction* link = &value("r");
    const Chain chain = link->is(Opcode::ADD) ? chain_depth(*link) : mixed_chain_depth(*link);
    EXPECT_EQ(chain.length, test.length) << test.program;
    // Following the source that is evaluated first, one step fewer than the length, has to end at
    // the deepest link.
    for (int step = 1; step < chain.length; ++step) link = link->producer(first_evaluated_source(*link));
    EXPECT_TRUE(link == chain.deepest && link == &value(test.deepest)) << test.program;
  }
}

TEST_F(Values, TwoProductsOfTheSameValuesLineUp) {
  const auto match = [&](const char* program) {
    write(program);
    return match_commutative_sources(value("p"), value("q"));
  };
  const char* const crossed = "p = mul.x a.x, b.z; q = mul.y b.w, a.y";
  // The sources are crossed: p has a first and q has b first. They line up as a.xy and b.zw, with
  // p in lane x and q in lane y, and same_order is false.
  std::optional<MergedSources> merged = match(crossed);
  EXPECT_TRUE(merged && merged->first == Swizzle("xy__") && merged->second == Swizzle("zw__") && !merged->same_order);

  // m writes only x, so m.y is a.y, and the match makes p read a itself. In the next program n
  // passes on m.x, which the max has computed, so it does not lead back to a.
  EXPECT_TRUE(match("m = max.x c, d over a; p = mul.x m.y, b; q = mul.x a, b"));
  EXPECT_EQ(value("p").producer(1), &value("a"));
  EXPECT_FALSE(match("m = max.x c, d over a; n = min.y c, d over m; p = mul.x n.x, b; q = mul.x a, b"));
  EXPECT_FALSE(match("p = mul.x a, b; q = mul.x -a, b"));
  EXPECT_TRUE(match("g = group_one_minus.x a; h = group_one_minus.y a; p = mul.x g, b; q = mul.y h, b"));

  // This target refuses a swizzle that has x in its first lane. The match then exchanges the lanes
  // of the two products, which gives a.yx and b.wz.
  target().answers.accepts_source_swizzle = [](Swizzle swizzle) { return swizzle[X] != X; };
  merged = match(crossed);
  EXPECT_TRUE(merged && merged->first == Swizzle("yx__") && merged->second == Swizzle("wz__"));
}

// Knows 1 - x as a group, where the program has written it as an add.
class GroupingTarget : public TestTarget {
 public:
  using TestTarget::TestTarget;

  // Only the second source of the add is read, so the programs have to write 1 - x as add 1, -x;
  // negating -x gives back x for the group. Without commit the group is returned for comparison
  // and the program stays as it was. With commit it is inserted after the add, and the reader is
  // switched over to it.
  IrInstruction* accepts_swizzle_merge(IrInstruction& reader, int source, bool commit) override {
    IrInstruction& add = *reader.producer(source);
    if (!add.is(Opcode::ADD)) return nullptr;
    IrInstruction& group = add.unit().new_instruction(Opcode::GROUP_ONE_MINUS, add.dest.mask, {-add.source(2)});
    if (commit) reader.set_producer(source, &insert_after(add, group));
    return &group;
  }
};

TEST_F(Values, TheTargetMayFindAGroupThatStandsForASource) {
  const std::string group = "g = group_one_minus.x a; p = mul.x g, b; ";
  write(group + "h = add.y 1, -a; q = mul.y h, b");
  // The usual target offers no group for the add, so g and h do not match.
  EXPECT_FALSE(match_commutative_sources(value("p"), value("q")));

  use_target<GroupingTarget>();
  write(group + "h = add.y 1, -c; q = mul.y h, b");
  EXPECT_FALSE(match_commutative_sources(value("p"), value("q")));
  // A group was on offer here, but it is made from c and not from a. The refusal has to leave q
  // reading its add.
  EXPECT_EQ(value("q").producer(1), &value("h"));
  write(group + "h = add.y 1, -a; q = mul.y h, b");
  // The products are handed over in the opposite order this time, so the add to be replaced
  // belongs to the first argument.
  EXPECT_TRUE(match_commutative_sources(value("q"), value("p")));
  EXPECT_TRUE(value("q").producer(1)->is(Opcode::GROUP_ONE_MINUS));
}

}  // namespace
}  // namespace tessu::test
