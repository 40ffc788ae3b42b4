// Each rule as an identity between formulas. A row with one formula is a case that the rules must leave alone.
#include <gtest/gtest.h>

#include "tests/compiler/rules/formula_unit.h"

namespace tessu::test {
namespace {

using compiler::Opcode;
using compiler::Option;

// Runs rows of identities through check_identity(). Its complaint is compared with an empty
// string, so a failing row prints its formula with what became of it, and the rows after it still
// run.
class Rules : public testing::Test, public FormulaUnit {
 protected:
  void expect(std::initializer_list<Identity> identities) {
    for (const Identity& identity : identities) EXPECT_EQ(check_identity(identity), "");
  }
};

// These need a target that the Velkor is not.
class VetoedRules : public Rules {
 protected:
  // Runs before the test body, which can then adjust the target's answers or switch a single
  // option off again.
  VetoedRules() { enable_all_rules(); }
};

// A fused product hands its modifiers to its factors: the bars in -|mul(a, -b).yzwx| drop the sign
// of b, and the swizzle goes to both. A saturated product stays, since mad would add before
// clamping. A doubling move counts as a product with 2.
TEST_F(Rules, FuseAdds) {
  // A further addend can sink into a nested product: ab - cd + e becomes ab - (cd - e), which is
  // why e changes its sign there.
  expect({
      {"add(mul(a, b), c)", "mad(a, b, c)"},
      {"add(c, -|mul(a, -b).yzwx|)", "mad(-|a.yzwx|, |b.yzwx|, c)"},
      {"add(mul(a, b).x, c)", "mad(a.x, b.x, c)"},
      {"add(mul/sat(a, b), c)"},
      {"add/pinned(mul(a, b), c)"},
      {"add(mul(a, b), mul(c, mul(a, b)))", "mad(c, mul(a, b), mul(a, b))"},
      {"add(mul_ieee(a, b), c)"},
      {"add(|move/x2(-a)|, b)", "mad(|a|, 2, b)"},
      {"add(move/d2(a), b)"},
      {"scalar_add(mul:w(a, b).w, c.y)", "mad(a.w, b.w, c.y)"},
      {"add(mad(a, b, -mul(c, d)), e)", "move(mad(a, b, -mad(c, d, -e)))"},
      {"add:y(mad:y(a, b, mul:x(c, d).x), e)", "move:y(mad:y(a, b, mad:y(c.x, d.x, e)))"},
      {"add(mad(a, b, mul(c, d)), floor(e))"},
      {"add(move/d2(set_greater(a, b)), move/d2(set_equal(a, c)))", "add/d2(set_greater(a, b), set_equal(a, c))"},
  });
}

// Multiplying out pays when the constant is 1 or -1: (a - 1) * b is ab - b, whereas a + 2 would
// need 2b as well. In floor/d2(a) * -2 the factor undoes the halving and leaves the sign. The last
// pair turns dot(a, a * s) into dot(a, a) * s, but only where s is made from that same dot
// product.
TEST_F(Rules, ExpandProducts) {
  expect({
      {"mul(add(a, -1), b)", "mad(a, b, -b)"},
      {"mul(|b|, -add(1, a))", "mad(|b|, -a, -|b|)"},
      {"mul(add(a, 2), b)"},
      {"mad(a, -1, b)", "add(-a, b)"},
      {"mad/x2(a, 1, 0.5)"},
      {"mad(floor/d2(a), -2, b)", "add(-floor(a), b)"},
      {"mad(floor(a), 2, b)"},
      {"dot3(a, mul(a, rsqrt_v0:w(dot3:x(a, a).x).w))", "mul(dot3:x(a, a).x, rsqrt_v0:w(dot3:x(a, a).x).w)"},
      {"dot3(a, mul(a, rsqrt_v0:w(dot3:x(a, b).x).w))"},
  });
}

// Constants of a chain are folded lane by lane through the swizzles: in the xy row, lane x reads
// the inner y, giving 2 + 10 = 12, and lane y gives 1 + 20 = 21. The row with [4 5 4 5] would need
// [5 6 5 6], which is not among the constants that build() prepares.
TEST_F(Rules, CombineChains) {
  // Long chains are balanced: five terms in a row take four dependent adds, and the new form takes
  // three. A chain of four terms is left as it is. Operands that repeat one channel are gathered
  // in a single-lane instruction, so b.y * 5 is computed once in x and then multiplied with a.
  expect({
      {"add(add(a, 1), 2)", "add(a, 3)"},
      {"add(add(a, 1), [4 5 4 5])"},
      {"add:xy(add(a, [1 2 0 0]).yx, [10 20 0 0])", "add:xy(a.yx, [12 21])"},
      {"add(2, add(add(1, a), b))", "add(add(a, b), 3)"},
      {"scalar_add:y(scalar_add:z(a.y, 1).z, 2)", "scalar_add:y(a, 3)"},
      {"mul(mul(2, a), 3)", "mul(a, 6)"},
      {"add(add(1, 5), 2)", "move(8)"},
      {"add(add(add(1, 5), a), 2)", "add(add:x(5, 3).x, a)"},
      {"max(max(a, 3), 2)", "max(a, 3)"},
      {"mad(mul(mul(a, 2), 3), b, c)", "mad(mul(a, 6), b, c)"},
      {"add(add(add(a, b), c), d)"},
      {"add(add(add(add(a, b), c), d), e)", "add(add(add(a, b), c), add(d, e))"},
      {"min(min(min(min(min(a, b), c), d), e), u)", "min(min(min(a, b), d), min(min(c, e), u))"},
      {"add(add(add(add(a.x, b.y).wzyx, c), d.z), e.w)", "add(add(add:x(a, b.y).x, c), add:x(d.z, e.w).x)"},
      {"mul(mul(a, b.y), 5)", "mul(mul:x(5, b.y).x, a)"},
      {"add(-add(b.y, a), c.z)", "add(add:x(-b.y, c.z).x, -a)"},
      {"mad(|mul(a, b.y)|, u.x, c)", "mad(mul:x(u, |b.y|).x, |a|, c)"},
  });
}

// exp2(n * log2(x)) is x to the power n, so n = 0 gives 1, n = 1 gives x and n = 2 gives x * x.
// Scales count towards n: add/x2 of two logarithms makes 2 * (1 + 1) = 4, hence the product of two
// squares. A power of 3 is left alone.
TEST_F(Rules, RewritePowers) {
  expect({
      {"exp2:x(log2:y(|a.z|).y)", "move:x(|a.z|)"},
      {"exp2:x(mul:w(0, log2:y(|a.z|).y).w)", "move:x(1)"},
      {"exp2:x(mul:w(log2:y(|a.z|).y, 2).w)", "mul:x(|a.z|, |a.z|)"},
      {"exp2:x(move/x2:w(log2:x(|b|, log2:y(|a.z|)).y).w)", "mul:x(|a.z|, |a.z|)"},
      {"exp2/d2:x(add/x2:w(log2:y(|a.z|).y, log2:y(|a.z|).y).w, b)",
       "mul/d2:x(mul:z(|a|, |a|).z, mul:z(|a|, |a|).z, b)"},
      {"exp2:x(mul:w(log2:y(|a.z|).y, 0.5).w)"},
      {"exp2:x(mul:w(log2:y(|a.z|).y, 3).w)"},
      {"exp2:x(log2:xy(|b|, log2:y(|a.z|)).y)", "exp2:x(log2:xy(|b.w|, log2:y(|a.z|)).y)"},
  });
  // The same formula stayed unchanged above. The square root is offered only from here on, so the
  // order of the two lists matters.
  target().capability(Opcode::SQRT).supported = true;
  expect({{"exp2:x(mul:w(log2:y(|a.z|).y, 0.5).w)", "sqrt:x(|a.z|)"}});
}

// Testing a - b against 0 is the same as comparing a with b. With 0 on the left the sum changes
// sides: 0 >= -(a + b) means a >= -b. A saturated sum cannot be negative, so its test does not
// tell how a and b compare, and it stays.
TEST_F(Rules, FoldKills) {
  expect({
      {"kill_greater:x(add(a, -b), 0)", "kill_greater:x(a, b)"},
      {"kill_greater_equal:y(0, -add(a, b).x)", "kill_greater_equal:y(a.x, -b.x)"},
      {"kill_greater_equal:x(add/sat(a, b), 0)"},
      {"int_kill_equal:x(add(|a|, -|a|), 0)", "kill_equal:x(|a|, |a|)"},
  });
}

TEST_F(Rules, SimplifyIntegerSums) {
  // Must be set before the first formula is built, as it decides how the result is converted for
  // the output and which noise is allowed.
  of_integers = true;
  // Signs are carried through the chain: (1 - i) + 2 is 3 - i, and (i - -1) - -2 is i + 3. The
  // high half of a product is not associative, so a chain of int_mul_high keeps its order.
  expect({
      {"int_add(int_subtract(#0, i), j)", "int_subtract(j, i)"},
      {"int_subtract(#0, int_subtract(#0, i))", "move(i)"},
      {"int_subtract(j, int_subtract(#0, i))", "int_add(j, i)"},
      {"int_subtract(#0, int_subtract(i, j))", "int_subtract(j, i)"},
      {"int_subtract(int_add(i, #5), #2)", "int_add(i, #3)"},
      {"int_subtract(int_subtract(i, #-1), #-2)", "int_add(i, #3)"},
      {"int_add(int_subtract(#1, i), #2)", "int_subtract(#3, i)"},
      {"int_subtract(int_add(int_subtract(int_add(i, j), k), #7), i)",
       "int_subtract(int_add(int_add(i, j), #7), int_add(k, i))"},
      {"int_mul(int_mul(i, #2), #3)", "int_mul(i, #6)"},
      {"xor(xor(i, #1), #2)", "xor(i, #3)"},
      {"int_mul_high(int_mul_high(int_mul_high(int_mul_high(i, j), k), i), j)"},
  });
}

// A test yields -1 or 0, so comparing it with -1 gives the test back, and masking it with the bits
// of 1.0 gives 1.0 or 0.0, as set_greater does. The bits 0x3e800000 are 0.25, reached by halving
// the set and halving the sum. Integer tests have no such form here and keep their mask, spelt in
// decimal.
TEST_F(Rules, FoldTests) {
  of_integers = true;
  expect({
      {"int_equal(#-1, int_greater(i, j))", "move(int_greater(i, j))"},
      {"and(test_greater(a, b), #0x3f800000)", "set_greater(a, b)"},
      {"and(int_greater(i, j), #0x3f800000)", "and(int_greater(i, j), #1065353216)"},
      {"int_kill_not_equal:x(test_greater(a, b), #0)", "kill_greater:x(a, b)"},
      {"int_kill_not_equal:x(int_greater_equal(i, j).y, #0)", "int_kill_greater_equal:x(i.y, j.y)"},
      {"add(and(test_greater(a, b), #0x3e800000), and(test_equal(a, c), #0x3e800000))",
       "add/d2(set_greater/d2(a, b), set_equal/d2(a, c))"},
      {"add(and(int_greater(i, j), #0x3e800000), and(test_equal(a, c), #0x3e800000))",
       "add(and(int_greater(i, j), #1048576000), and(test_equal(a, c), #1048576000))"},
  });
}

// Sums of lanes of one value become a dot product with 1, provided that one sign fits them all:
// -(w + z) - x does, -(w + z) + x does not. A factor moves into such a dot product, but not
// through bars, since |x + y| is not |x| + |y|.
TEST_F(VetoedRules, MakeDotProducts) {
  target().answers.accepts_result_modifier = true;
  expect({
      {"add(mul_ieee(a, b), c)", "mad_ieee(a, b, c)"},
      {"add:x(-add:y(a.w, a.z).y, -a.x)", "dot3:x(-a.wzx, 1)"},
      {"add:x(-add:y(a.w, a.z).y, a.x)", "add:x(-add:y(a.w, a.z).y, a)"},
      {"add(c.y, dot3:x(a, b).x)", "dot3_add(a, b, c.y)"},
      {"mul(-dot3/x2:x(a, 1).x, b.y)", "dot3/x2(-a, b.y)"},
      {"mul(|dot4:x(a, 1).x|, b.y)"},
      {"mad:x(a.x, b.z, mul:y(b.w, a.y).y)", "dot2_add:x(a, b.zw, 0)"},
      {"mad:x(a.z, b.z, dot2_add:y(a, b, 0).y)", "dot3:x(a.zxy, b.zxy)"},
      {"mad:x(group_one_minus:x(a).x, b, mul:y(group_one_minus:y(a).y, b).y)",
       "dot2_add:x(group_one_minus:xy(a), b, 0)"},
      {"dot4:y(-|mul(a, b.z)|, c)", "mul:y(dot4:y(-|a|, c), |b.z|)"},
      {"mul(|exp2(a.x)|, exp2(b.y))", "exp2(add:w(a.x, b.y).w)"},
      {"mul(exp2(a.x), -exp2(b.y))", "move(-exp2:w(add:w(a.x, b.y)).w)"},
  });

  // With the source form refused, the lanes have to be put in the order that the fetch form
  // accepts. x + z + w can be written as xzw, but a sum that needs y cannot, so it stays.
  target().answers.accepts_source_swizzle = [](compiler::Swizzle) { return false; };
  target().answers.accepts_fetch_swizzle = [](compiler::Swizzle swizzle) {
    return swizzle == compiler::Swizzle("xzw_");
  };
  expect({{"add:x(add:y(a.w, a.z).y, a.x)", "dot3:x(a.xzw, 1)"}, {"add:x(add:y(a.w, a.z).y, a.y)"}});

  // The form for the sources of grouping instructions is asked first, and for a grouped value it is the only one.
  target().answers.accepts_source_swizzle = [](compiler::Swizzle) { return true; };
  target().answers.accepts_fetch_swizzle = [](compiler::Swizzle swizzle) {
    return swizzle == compiler::Swizzle("xwz_");
  };
  // The first row takes the order xwz although the other form would now accept any. The second
  // needs y, which xwz lacks, and its value is grouped.
  expect({{"add:x(add:y(a.w, a.z).y, a.x)", "dot3:x(a.xwz, 1)"},
          {"add:x(add:y(group_one_minus(a).w, group_one_minus(a).z).y, group_one_minus(a).y)"}});
}

TEST_F(VetoedRules, HalveSumsUnderEverySign) {
  target().traits.is_strict_target = true;  // Or the sum would take the factor as its scale.
  // Halving works when the added b cancels half of itself: -(a + b) / 2 + b is (b - a) / 2. With a
  // factor of 2 there is nothing to halve.
  expect({
      {"mad(add(a, b), -0.5, b)", "add/d2(b, -a)"},
      {"mad(0.5, group_subtract(a, b), b)", "add/d2(a, b)"},
      {"mad(add(a, b), 2, -b)"},
  });
  // Tries the 32 sign patterns. Bits 0, 1 and 3 together give the sign of b in the halved sum and
  // bit 2 that of the added b; the two must differ, which means odd parity of the low four bits.
  // With no signs the result is 0.5a + 1.5b and the mad stays; with bit 0 it is (b - a) / 2. Bit
  // 4, the sign of a, does not matter.
  for (int signs = 0; signs < 32; ++signs) {
    const auto sign = [&](int bit) { return std::string(signs >> bit & 1 ? "-" : ""); };
    build("mad(" + sign(1) + "add(" + sign(4) + "a, " + sign(3) + "b), " + sign(0) + "0.5, " + sign(2) + "b)");
    EXPECT_EQ(simplify_root(), "");
    EXPECT_EQ(count(Opcode::MAD) == 0, __builtin_parity(signs & 0xf) == 1) << signs;
  }
}

// select_greater_equal(x, b, c) picks b where x >= 0, which the other forms are reduced to: a > 0
// is the opposite of -a >= 0, so b and c trade places, and a == 0 is -|a| >= 0. A constant test is
// decided only if its lanes agree, so [1 -1 1 1] stays.
TEST_F(VetoedRules, SimplifySelects) {
  // For a nested select it matters which signs the inner one can yield: 1 or 0 is never negative
  // and decides the outer test for b, while -1 or 1 reverses it.
  expect({
      {"min(max(a.yxwz, 0), 1)", "move/sat(a.yxwz)"},
      {"max(min(a, 1), 0)", "move/sat(a)"},
      {"min(-a, a)", "move(-|a|)"},
      {"max(a, -a)", "move(|a|)"},
      {"select_greater(-2, a, b)", "move(b)"},
      {"select_greater_equal([1 -1 1 1], a, b)"},
      {"select_equal(a, b, c)", "select_greater_equal(-|a|, b, c)"},
      {"select_greater(a, b, c)", "select_greater_equal(-a, c, b)"},
      {"select_greater_equal(-a, a, -a)", "move(-|a|)"},
      {"select_greater_equal(-add(a, -0.5), b, c)", "select_above_half(a, c, b)"},
      {"select_greater_equal(select_greater_equal(a, 1, 0), b, c)", "move(b)"},
      {"select_greater_equal(select_greater_equal(a, -1, 1), b, c)", "select_greater_equal(a, c, b)"},
      {"set_greater(a, b)", "select_greater_equal(add(b, -a), 0, 1)"},
      {"set_greater_equal(a, b)", "select_greater_equal(add(a, -b), 1, 0)"},
      {"set_not_equal(floor(a), floor(b))", "select_greater_equal(-|add(floor(a), -floor(b))|, 0, 1)"},
  });
}

TEST_F(VetoedRules, ShapeBranches) {
  expect({
      {"branch_compare/le(a.y, 0)", "branch_compare/ge(move:w(-a.y).w, 0)"},
      {"branch_compare/lt(0, mad(a, b, c).x)", "branch_compare/lt(mad(-a, b, -c).x, 0)"},
      {"branch_compare/gt(-floor(a).w, 0)", "branch_compare/lt(floor(a).w, 0)"},
      {"branch_compare/ieq(a.x, b.y)"},
      {"branch_compare/gt(a.x, b.x)", "branch_compare/lt(add:x(-a, b).x, 0)"},
      {"branch_compare/ge(a.x, b.y)", "branch_compare/ge(add:w(a.x, -b.y).w, 0)"},
  });
  // Without this the folded compares below, such as b.x >= a.x, would be reshaped into tests
  // against 0 as well.
  disable(Option::CANONICALISE_BRANCH_COMPARE);
  // A compare with a select's result is resolved by trying both values: 1 > 0.5 holds and 0 > 0.5
  // does not, so the select's own test remains. Against 2 neither holds, and a compare of
  // constants is left. Under /x2 the values are 2 and 0, so 1.5 still separates them.
  expect({
      {"branch/eq(set_greater(a, b).x)", "branch_compare/ge(b.x, a.x)"},
      {"branch/ne(set_greater(a, b).y)", "branch_compare/gt(a.y, b.y)"},
      {"branch/ine(test_greater_equal(a, b).y)", "branch_compare/ge(a.y, b.y)"},
      {"branch_compare/gt(select_greater_equal(a, 1, 0).x, 0.5)", "branch_compare/ge(a.x, 0)"},
      {"branch_compare/gt(0.5, select_greater(a, 1, 0).x)", "branch_compare/ge(-a.x, 0)"},
      {"branch_compare/gt(select_greater_equal(a, 1, 0).x, 2)", "branch_compare/gt(1, 2)"},
      {"branch_compare/gt(select_greater_equal/x2(a, 1, 0).x, 1.5)", "branch_compare/ge(a.x, 0)"},
  });
}

// A rule counts itself once in the unit's statistics when it applies, and not at all when it is refused.
TEST_F(VetoedRules, CountWhatApplies) {
  using Statistic = int compiler::UnitStatistics::*;
  using compiler::UnitStatistics;
  // The counter is a pointer to member, so that each row can name the one it is about.
  struct Count {
    const char* formula;
    Statistic statistic;
    int applications;
  };
  const Count counts[] = {
      {"max(min(a, 1), 0)", &UnitStatistics::saturate_folds, 1},
      {"max(min(a, 2), 0)", &UnitStatistics::saturate_folds, 0},
      {"select_greater_equal(select_greater_equal(a, -1, 1), b, c)", &UnitStatistics::select_chain_folds, 1},
      {"add(add(a, 1), 2)", &UnitStatistics::chain_rewrites, 1},
      {"add(add(a, 1), [4 5 4 5])", &UnitStatistics::chain_rewrites, 0},
      {"add(add(add(add(a, b), c), d), e)", &UnitStatistics::chain_rewrites, 1},
      {"mul(mul(a, b.y), 5)", &UnitStatistics::constant_hoists, 1},
      {"add(mul(a, b), c)", &UnitStatistics::mad_fusions, 1},
      {"add(mul/sat(a, b), c)", &UnitStatistics::mad_fusions, 0},
      {"mad(a, -1, b)", &UnitStatistics::identity_folds, 1},
      {"mad/x2(a, 1, 0.5)", &UnitStatistics::identity_folds, 0},
      {"mad(floor/d2(a), -2, b)", &UnitStatistics::scale_pushes, 1},
      {"branch_compare/gt(select_greater_equal(a, 1, 0).x, 0.5)", &UnitStatistics::branch_compare_folds, 1},
  };
  for (const Count& count : counts) {
    // Built directly instead of through check_identity(), which would add noise that can block a
    // rule or trigger another one. Each build starts a new unit, so the counts of earlier rows do
    // not carry over.
    build(count.formula);
    EXPECT_EQ(simplify_root(), "") << count.formula;
    EXPECT_EQ(unit().statistics.*count.statistic, count.applications) << count.formula;
  }
}

}  // namespace
}  // namespace tessu::test
