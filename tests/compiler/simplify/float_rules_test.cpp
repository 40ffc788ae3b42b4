// Folding, and the identities of sums, products, extremes, compares and selects.
#include "tests/compiler/simplify/simplifier_fixture.h"

namespace tessu::test {
namespace {

using namespace compiler;
using Op = Opcode;

// A table row gives a program body, an opcode and how many instructions of that opcode should be
// left. A row with 0 demands a rewrite, while many of the rows with 1 sit beside a similar row to
// show where the rule has to stop. Keep such pairs together when changing a rule.
class FloatRules : public SimplifierFixture {
 protected:
  FloatRules() { allow_output_scales(); }

  int saturates() const {
    return count_if([](const IrInstruction& i) { return i.saturate; });
  }
};

TEST_F(FloatRules, FoldConstantsIntoLiteralsThatTheProgramHas) {
  // Folding depends on the final value having a literal in the program. The product of c9.y with
  // itself has none and stays a MUL, yet once c9.y is subtracted from it again the ADD is gone.
  expect_counts({
      {"mul r0#, c9.x, c9.y", Op::MUL, 0},
      {"mul r0#, c9.x, -c9.x", Op::MUL, 0},
      {"mul r0#, c9.x, c9.x", Op::MUL, 0},
      {"mul r0#, c9.y, c9.y", Op::MUL, 1},
      {"mul r1, c9.y, c9.y; add r0#, r1, -c9.y", Op::ADD, 0},
      {"add_sat r0#, c9, c9.wzyx", Op::ADD, 0},
      {"dot3 r0#, c8, c9", Op::DOT3, 0},
      {"rcp r0#, c8", Op::RECIPROCAL, 0},
      {"lighting r0, c8.wyyy", Op::LIGHTING, 0},
      {"lighting_sat r0, c9.xxxx", Op::LIGHTING, 0},
      {"lighting r0.xw, t0", Op::LIGHTING, 0},
  });
}

TEST_F(FloatRules, FoldLightingOfThreeSources) {
  target().traits.lighting_takes_one_source = false;
  expect_counts({
      {"lighting r0, c8.ywxy", Op::LIGHTING, 0},
      {"lighting r0, c8.wzxy", Op::LIGHTING, 0},
      {"mov r1, c8.y; mov r1.y, t0; lighting r0.xyw, r1", Op::LIGHTING, 0},
      {"mov r1, c8.y; mov r1.y, |t0|; lighting r0, r1", Op::LIGHTING, 1},
  });
}

TEST_F(FloatRules, Sums) {
  // The last row stays because t0 - |t0| is zero only where t0 is not negative: for t0 = -2 it is
  // -4.
  expect_counts({
      {"add$ r0#, X, -X", Op::ADD, 0},
      {"add$ r0#, -X, c8.x", Op::ADD, 0},
      {"add$ r0#, -c8.x, X", Op::ADD, 0},
      {"add$ r0#, -X, -X", Op::ADD, 0},
      {"add r0, t0, -|t0|", Op::ADD, 1},
  });
}

TEST_F(FloatRules, Products) {
  // The two MAD rows with constant factors differ only in whether the product exists as a literal,
  // as in the folding test above. The last row counts MUL rather than MAD, so that a multiply left
  // behind when the zero addend is dropped would show.
  expect_counts({
      {"mul$ r0#, X, c8.x", Op::MUL, 0},
      {"mul$ r0#, -X, -c8.y", Op::MUL, 0},
      {"mul$ r0#, -X, c8.z", Op::MUL, 0},
      {"mul$ r0#, X, c9.w", Op::MUL, 0},
      {"mul$ r0#, -X, c8.w", Op::MUL, 0},
      {"mul$ r0#, -X, -c9.y", Op::MUL, 1},
      {"mad$ r0#, t1, -c8.x, -X", Op::MAD, 0},
      {"mad$ r0#, -X, t1, c8.x", Op::MAD, 0},
      {"mad$ r0#, X, c8.y, -t1", Op::MAD, 0},
      {"mad$ r0#, c8.z, -X, t1", Op::MAD, 0},
      {"mad$ r0#, c9.x, -c9.y, X", Op::MAD, 0},
      {"mad$ r0#, c9.y, c9.y, X", Op::MAD, 1},
      {"mad$ r0#, X, c9.x, c8.x", Op::MUL, 0},
  });
}

TEST_F(FloatRules, Extremes) {
  // A dot product of a value with itself is a sum of squares and cannot be below c8.x, which is
  // zero, so that max goes away. The last row stays because the sign of |t0| does not settle every
  // lane of c8.
  expect_counts({
      {"max$ r0#, -X, -X", Op::MAX, 0},
      {"max$ r0#, -X, X", Op::MAX, 0},
      {"min$ r0#, X, -X", Op::MIN, 0},
      {"max$ r0#, |t0|, c8.xzzx", Op::MAX, 0},
      {"fract r1, X; min$ r0#, -r1, |t1|", Op::MIN, 0},
      {"dot3 r1, X, X; max r0#, r1, c8.x", Op::MAX, 0},
      {"dot3 r1, X, -X; max r0#, r1, c8.x", Op::MAX, 1},
      {"max r0, |t0|, c8", Op::MAX, 1},
  });
  // Without compare folding, the max of t0 and -t0 has to stay. The min of r1 and -r1 still goes,
  // because r1 is a square and its sign alone picks -r1.
  target().traits.allows_compare_folding = false;
  expect_counts({{"max r0, t0, -t0", Op::MAX, 1}, {"mul r1, c9, c9; min r0, r1, -r1", Op::MIN, 0}});
}

TEST_F(FloatRules, DotProducts) {
  expect_counts({
      {"dot4$ r0#, -X, c8.xxyx", Op::DOT4, 0},
      {"dot3$ r0#, c8.xwxy, -X", Op::DOT3, 0},
      {"dot4$ r0#, X, c8.wzyx", Op::DOT4, 0},
      {"dot4$ r0#, X, c9.w", Op::DOT4, 1},
  });
  expect_values("dot4 r0, t0, c9.w");
  // The table only shows that the DOT4 stays. This shows that its constant factor has become the
  // instruction's own scale, and it reads the unit compiled by the line above.
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.is(Op::DOT4) && i.output_scale == 2; }), 1);

  // Expanded, the first product needs no addend, so four lanes leave three MADs and three lanes
  // leave two. DOT2_ADD has two products and an addend, hence two MADs.
  enable(Option::EXPAND_DOT_PRODUCTS);
  expect_counts({
      {"dot4$ r0#, X, -r0", Op::MAD, 3},
      {"dot3$ r0#, X, r0", Op::MAD, 2},
      {"dot2add$ r0#, X, r0, -t0", Op::MAD, 2},
      {"dot3$ r0#, X, c8.ywxx", Op::MAD, 0},
  });
}

TEST_F(FloatRules, ComparesAndSelects) {
  // The selects between t0 and -t0 amount to |t0| or -|t0|. For t0 = -3, select_ge t0, t0, -t0
  // takes the last source and gives 3, and select_gt -t0, t0, -t0 takes t0 and gives -3. A set_gt
  // of |t0| against zero stays, since t0 may itself be zero.
  expect_counts({
      {"set_ge$ r0#, X, X", Op::SET_GREATER_EQUAL, 0},
      {"set_gt$ r0#, X, X", Op::SET_GREATER, 0},
      {"set_gt$ r0#, |t0|, c8.z", Op::SET_GREATER, 0},
      {"set_gt r0, |t0|, c8.x", Op::SET_GREATER, 1},
      {"select_ge$ r0#, |t1|, -X, t1", Op::SELECT_GREATER_EQUAL, 0},
      {"select_gt$ r0#, -|t1|, t1, -X", Op::SELECT_GREATER, 0},
      {"select_ge r0, c9, t0, t1", Op::SELECT_GREATER_EQUAL, 1},
      {"select_eq$ r0#, t1, -X, -X", Op::SELECT_EQUAL, 0},
      {"select_ge$ r0#, t0, t0, -t0", Op::SELECT_GREATER_EQUAL, 0},
      {"select_ge$ r0#, -t0, -t0, t0", Op::SELECT_GREATER_EQUAL, 0},
      {"select_gt$ r0#, -t0, t0, -t0", Op::SELECT_GREATER, 0},
      {"select_eq r0, t0, t0, -t0", Op::SELECT_EQUAL, 1},
      // -0 is no less than 0.
      {"select_ge$ r0#, -c8.x, t0, t1", Op::SELECT_GREATER_EQUAL, 0},
      {"set_gt r0, |t0|, -c8.x", Op::SET_GREATER, 1},
  });
}

// The front end writes a scale as a multiply, so these get theirs by hand.
TEST_F(FloatRules, HonourTheInstructionsOwnScale) {
  const struct {
    const char* body;
    Opcode opcode;
    // Counts doublings, or halvings when negative. The scale that a rewrite brings is added to it,
    // and the sum has to fit: t0 + t0 is one doubling, so with 2 it makes 3 and the ADD goes, but
    // with 3 it would make 4 and the ADD stays.
    int8_t scale;
    int left;
  } cases[] = {
      {"add r0, c9.x, c8.y", Op::ADD, 1, 0},
      {"add r0, c8.w, c8.w", Op::ADD, -2, 0},
      {"add r0, t0, t0", Op::ADD, 2, 0},
      {"add r0, t0, t0", Op::ADD, 3, 1},
      {"mul r0, t0, c9.w", Op::MUL, 1, 0},
      {"mul r0, t0, c9.w", Op::MUL, 2, 1},
      {"mad_sat r0, t0, c8.z, t1", Op::MAD, -1, 0},
      {"mad r1, t0, c8, c9; add r0, t0, r1.x", Op::MAD, -1, 1},
      {"dot3 r0, t0, c8.xwx", Op::DOT3, 3, 0},
      {"dot3 r0, t0, c8.xwx", Op::DOT3, -3, 1},
      {"lighting r0, c8.y", Op::LIGHTING, -1, 0},
      {"set_ge r0, t0, t0", Op::SET_GREATER_EQUAL, 1, 0},
      {"set_ge r0, |t0|, c8.z", Op::SET_GREATER_EQUAL, -1, 0},
      {"set_ge r1, t0, t0.xxxx; add r0, t0, r1.x", Op::SET_GREATER_EQUAL, 1, 1},
      {"fract r1, t0; mov_sat r0, r1", Op::FRACTION, 1, 1},
      {"fract r1, t0; max r1, r1, c8.y; add_sat r0, r1, c8.z", Op::MAX, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    expect_kept(c.body, c.opcode, [&](IrInstruction& instruction) { instruction.output_scale = c.scale; });
    EXPECT_EQ(count(c.opcode), c.left) << listing();
  }
}

TEST_F(FloatRules, SignsAreClaimedOnlyWhereTheyHold) {
  // In the second row only lane x of r1 is known not to be negative, the others still hold t0, so
  // the compare stays. In the third, a product that is at most 0 is added to a negative constant,
  // so the compare with zero is decided.
  expect_counts({
      {"mov_sat r1, -|t0|; add r2, r1, c8.y; rsq r2, r2; set_gt r0, r2, c8.x", Op::SET_GREATER, 0},
      {"mov r1, t0; mov r1.x, |t1|; set_ge r0, r1, c8.x", Op::SET_GREATER_EQUAL, 1},
      {"mad r1, |t0|, -|t1|, c8.z; set_ge r0, r1, c8.x", Op::SET_GREATER_EQUAL, 0},
  });
  // The reciprocal of zero is not zero.
  ASSERT_EQ(compile_until(Pass::BUILD_SSA, assemble(program_of("rcp r1, c8.x; set_eq r0, r1, c8.x"))), ErrorCode::NONE);
  EXPECT_EQ(count(Op::SET_EQUAL), 1);
}

TEST_F(FloatRules, DropASaturateThatClampsNothing) {
  // A fraction lies in [0, 1) and needs no clamp, but its negation does: 2.75 gives 0.75, and
  // -0.75 must become 0. In the row with min_sat the two moves still clamp, and only the third
  // saturate is redundant.
  const std::pair<const char*, int> cases[] = {
      {"fract r1, t0; mov_sat r0, r1", 0},
      {"fract r1, t0; mov_sat r0, -r1", 1},
      {"fract r1, t0; add_sat r0, c8.y, -r1", 0},
      {"mov_sat r1, t0; mov_sat r2, t1; min_sat r0, r1, r2", 2},
      {"mul_sat r0, c8.w, c8.w", 0},
  };
  for (const auto& [body, left] : cases) {
    expect_values(body);
    EXPECT_EQ(saturates(), left) << listing();
  }
}

TEST_F(FloatRules, SingleChannelsAreNotedOrSplitOff) {
  expect_counts({
      {"mul r1, t0, c8; add r0, t1, r1.x", Op::ADD, 0},
      {"add r1, t0, c8; add r0, t0.x, -r1.x", Op::ADD, 1},
      {"mul r0, t0, c8", Op::MUL, 1},
  });
  // Until here a multiply by c8 stays whole although its lane x is zero. From here on the lanes
  // may be handled apart, and the option remains on for the rest of the test.
  enable(Option::CHANNEL_SPLITTING);
  expect_counts({
      {"mul$ r0#, r0.wzyx, c8", Op::MUL, 0},
      {"mad$ r0#, r0.yzwx, c8.xyzx, X", Op::MAD, 0},
      {"select_ge$ r0#, c9, X, r0.wzyx", Op::SELECT_GREATER_EQUAL, 0},
      {"mov r1, c8; mov r1.w, t0; floor r0, r1", Op::FLOOR, 1},
  });
  // Three lanes of the floor read constants, so only the lane that comes from t0 may still be
  // computed.
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.is(Op::FLOOR) && i.written_lanes() == Lanes("w"); }), 1);

  enable(Option::SEPARATE_W_CHANNEL);
  expect_counts({{"add$ r0.xw, r0.wzyx, X", Op::ADD, 2}, {"add r0.xyz, t0, t1", Op::ADD, 1}});
}

TEST_F(FloatRules, AStrictTargetKeepsWhatANanWouldChange) {
  // For a NaN, t0 - t0 is not 0 and t0 >= t0 is false, so these rewrites are off. The MAD still
  // goes, because in its multiplication zero times anything is zero.
  target().traits.is_strict_target = true;
  expect_counts({
      {"add r0, t0, -t0", Op::ADD, 1},
      {"add r0, t0, c8.x", Op::ADD, 1},
      {"set_ge r0, t0, t0", Op::SET_GREATER_EQUAL, 1},
      {"max r0, |t0|, c8.z", Op::MAX, 1},
      {"mad r0, t0, c8.x, t1", Op::MAD, 0},
  });
  // The same body with MAD_IEEE has to stay, because there zero times a NaN is a NaN.
  expect_kept("mad r0, t0, c8.x, t1", Op::MAD, [](IrInstruction& mad) { mad.change_opcode(Op::MAD_IEEE); });
  EXPECT_EQ(count(Op::MAD_IEEE), 1);
}

TEST_F(FloatRules, AScalarSumReadsItsOwnLanes) {
  // The outcomes fit a sum of lane w of the first source and lane x of the second. Row one is then
  // t0.y + c8.x, which is t0.y, and row three is t0.y - t0.y. The last row is t0.w - t0.x, which
  // must not be taken for zero.
  for (const auto& [body, left] : {std::pair("add r0, t0.yxzy, c8", 0), std::pair("add r0, t0, c8.yxxx", 1),
                                   std::pair("add r0.yz, t0.xxxy, -t0.yzzz", 0), std::pair("add r0, t0, -t0", 1)}) {
    expect_kept(body, Op::ADD, [](IrInstruction& add) { add.change_opcode(Op::SCALAR_ADD); });
    EXPECT_EQ(count(Op::SCALAR_ADD), left) << listing();
  }
}

}  // namespace
}  // namespace tessu::test
