// Folded results as exact bits, which must be the same on every host.
#include "compiler/core/opcodes/folding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "compiler/core/ir/constants.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/fold_in_place.h"
#include "compiler/core/rewrite/lane_folding.h"
#include "tests/models/ir/hand_built_unit.h"
#include "tests/models/ir/printer.h"

namespace tessu::test {
namespace {

using namespace compiler;
using Op = Opcode;

// A float, or the bits of an integer.
struct Bits {
  // The conversions are implicit, so the type of a number in a table decides its bits: 1.0f is
  // stored as 0x3f800000, but 1 as 0x00000001 and -1 as 0xffffffff.
  Bits(float value) : word(bits_of(value)) {}
  Bits(int value) : word(value) {}
  Bits(unsigned value) : word(value) {}

  uint32_t word;
};

// The expected result comes before the sources, so a row reads like an assignment.
struct Fold {
  Opcode opcode;
  // Empty when the folder must refuse, which is different from a result of 0.
  std::optional<Bits> result;
  // Sources that a row leaves out are passed as zero words.
  Bits s1, s2 = 0, s3 = 0;
};

constexpr std::nullopt_t DECLINES = std::nullopt;
constexpr unsigned QUIET_NAN = 0x7fc00000, NEGATIVE_NAN = 0xffc00000;
constexpr unsigned PI = 0x40490fdb, HALF_PI = 0x3fc90fdb;
constexpr unsigned LEAST = 0x80000000, GREATEST = 0x7fffffff;

// Compares words rather than floats, so 0.0 and -0.0 are told apart, and a NaN would have to match
// bit for bit.
void expect_folds(std::initializer_list<Fold> folds) {
  for (const Fold& fold : folds) {
    const std::optional<uint32_t> expected = fold.result ? std::optional(fold.result->word) : std::nullopt;
    EXPECT_EQ(fold_component(fold.opcode, fold.s1.word, fold.s2.word, fold.s3.word), expected)
        << name_of(fold.opcode) << std::hex << " of " << fold.s1.word << ", " << fold.s2.word;
  }
}

TEST(Folding, FloatArithmetic) {
  // MUL and MAD take zero times infinity as 0 and turn -0 * 5 into +0, while MUL_IEEE keeps the
  // sign. On equal zeros the MAX row returns its first source and the MIN row its second. In the
  // row with a rounded product, (1 + 2^-23) squared rounds to 1 + 2^-22, so the sum is exactly 0,
  // whereas a fused operation would leave 2^-46.
  expect_folds({
      {Op::ADD, 0x3e99999a, 0.1f, 0.2f},
      {Op::ADD, 16777216.0f, 16777216.0f, 1.0f},
      {Op::MUL, 0.0f, 0.0f, INFINITY},
      {Op::MUL, 0.0f, -0.0f, 5.0f},
      {Op::MUL_IEEE, -0.0f, -0.0f, 5.0f},
      {Op::MAD, 3.0f, INFINITY, 0.0f, 3.0f},
      {Op::MAD, 0.0f, 0x3f800001, 0x3f800001, 0xbf800002},  // The product is rounded before the sum.
      {Op::FLOOR, -3.0f, -2.5f},
      {Op::FRACTION, 0.75f, -2.25f},
      {Op::TRUNCATE, -2.0f, -2.5f},
      {Op::TRUNCATE, -0.0f, -0.5f},
      {Op::MAX, -0.0f, -0.0f, 0.0f},
      {Op::MAX, 1.0f, QUIET_NAN, 1.0f},
      {Op::MIN, 0.0f, -0.0f, 0.0f},
      {Op::MAX_IEEE, 1.0f, 1.0f, QUIET_NAN},
      {Op::MIN_IEEE, 1.0f, 1.0f, QUIET_NAN},
      {Op::MAD_IEEE, DECLINES, 1.0f, 1.0f, 1.0f},
  });
  // A NaN may have many bit patterns, so this one is kept out of the table. If the fold were
  // declined, value_or would supply 0, which is no NaN, and the test would fail.
  EXPECT_TRUE(std::isnan(float_of(fold_component(Op::SCALAR_MUL, 0, bits_of(INFINITY)).value_or(0))));
}

TEST(Folding, Functions) {
  // Inputs such as the logarithm of 0 or the root of a negative number are declined, but
  // RECIPROCAL_V0 has a result for -0. Sine and cosine give exact zeros at PI and HALF_PI,
  // although those floats are only near the true angles.
  expect_folds({
      {Op::EXP2, 0x3fb504f3, 0.5f},
      {Op::EXP2, 1.0f, 0.0f},
      {Op::LOG2, 0.0f, 1.0f},
      {Op::LOG2, 0x40549a78, 10.0f},
      {Op::LOG2, DECLINES, 0.0f},
      {Op::LOG2_V0, DECLINES, -1.0f},
      {Op::RECIPROCAL, 0x3eaaaaab, 3.0f},
      {Op::RECIPROCAL, DECLINES, 0.0f},
      {Op::RECIPROCAL_V0, -INFINITY, -0.0f},
      {Op::RSQRT, 0x3f3504f3, 2.0f},
      {Op::RSQRT, DECLINES, -0.0f},
      {Op::RSQRT_V1, DECLINES, QUIET_NAN},
      {Op::SQRT, 0x3fddb3d7, 3.0f},
      {Op::SQRT, DECLINES, -4.0f},
      {Op::SINE, 0x3f576aa4, 1.0f},
      {Op::SINE, -0.0f, -0.0f},
      {Op::SINE, 0.0f, PI},
      {Op::SINE, -1.0f, HALF_PI | SIGN_BIT},
      {Op::COSINE, 0x3f0a5140, 1.0f},
      {Op::COSINE, -1.0f, PI},
      {Op::COSINE, 0.0f, HALF_PI},
  });
}

TEST(Folding, Conversions) {
  // The three conversions to int differ at halves: -2.5 becomes -2, -2 and -3, and with rounding
  // 2.5 becomes 3, as floor(x + 0.5) gives. Values out of range stop at the nearest limit. What a
  // NaN becomes depends on the opcode, so the rows cannot share one rule.
  expect_folds({
      {Op::FLOAT_TO_INT, -2, -2.5f},
      {Op::FLOAT_TO_INT, 0, QUIET_NAN},
      {Op::FLOAT_TO_INT, GREATEST, 2147483648.0f},
      {Op::FLOAT_TO_INT, LEAST, -3.0e9f},
      {Op::FLOAT_TO_INT_ROUND, -2, -2.5f},
      {Op::FLOAT_TO_INT_ROUND, 3, 2.5f},
      {Op::FLOAT_TO_INT_ROUND, LEAST, NEGATIVE_NAN},
      {Op::FLOAT_TO_INT_FLOOR, -3, -2.5f},
      {Op::FLOAT_TO_INT_FLOOR, GREATEST, QUIET_NAN},
      {Op::FLOAT_TO_UINT, 0, -1.0f},
      {Op::FLOAT_TO_UINT, 3000000000u, 3.0e9f},
      {Op::FLOAT_TO_UINT, -1, 5.0e9f},
      {Op::INT_TO_FLOAT, -1.0f, -1},
      {Op::UINT_TO_FLOAT, 4294967296.0f, -1},
  });
}

TEST(Folding, Integers) {
  // Sums wrap. Shift counts are not reduced modulo 32: 1 shifted left by 32 is 0, though a count
  // of 256 acts as 0. As unsigned numbers, -2 * 3 is 4294967294 * 3, whose high word is 2, while
  // the signed product -6 has the high word -1. The direct divisions by zero give a word of ones.
  expect_folds({
      {Op::INT_ADD, LEAST, GREATEST, 1},
      {Op::INT_SUBTRACT, -1, 2, 3},
      {Op::INT_MAD, -5, -2, 3, 1},
      {Op::INT_MUL_HIGH, -1, -2, 3},
      {Op::UINT_MUL_HIGH, 2, -2, 3},
      {Op::SIGNED_MAX, 1, -1, 1},
      {Op::UNSIGNED_MAX, -1, -1, 1},
      {Op::SHIFT_LEFT, 0, 1, 32},
      {Op::SHIFT_LEFT, 7, 7, 256},
      {Op::SHIFT_RIGHT, 1, LEAST, 31},
      {Op::SHIFT_RIGHT, 0, -1, 33},
      {Op::SHIFT_RIGHT_ARITHMETIC, -1, LEAST, 40},
      {Op::UINT_DIVIDE, GREATEST, -1, 2},
      {Op::UINT_DIVIDE_DIRECT, -1, 7, 0},
      {Op::UINT_REMAINDER, 1, 7, 3},
      {Op::UINT_REMAINDER_DIRECT, -1, 7, 0},
  });
}

TEST(Folding, ComparesAndSelects) {
  // SET opcodes give 1.0f where TEST opcodes give a word of ones. The zeros are equal as floats
  // but not as integers, and the bits of -0.0 are a negative integer, so INT_SELECT_GREATER_EQUAL
  // takes its last source. A NaN also selects the last source.
  expect_folds({
      {Op::SET_EQUAL, 1.0f, 0.0f, -0.0f},
      {Op::SCALAR_SET_EQUAL, 1.0f, 2.0f, 2.0f},
      {Op::SET_GREATER_EQUAL, 1.0f, 2.0f, 2.0f},
      {Op::SET_GREATER, 0, 2.0f, 2.0f},
      {Op::SET_GREATER_EQUAL, 0, QUIET_NAN, QUIET_NAN},
      {Op::SET_NOT_EQUAL, 1.0f, QUIET_NAN, QUIET_NAN},
      {Op::SCALAR_SET_GREATER, 1.0f, -1.0f, -2.0f},
      {Op::TEST_GREATER, -1, -1.0f, -2.0f},
      {Op::TEST_EQUAL, -1, 0.0f, -0.0f},
      {Op::INT_EQUAL, 0, 0.0f, -0.0f},
      {Op::INT_GREATER_ALT, 0, LEAST, 1},
      {Op::SELECT_EQUAL, 2, -0.0f, 2, 3},
      {Op::SELECT_GREATER_EQUAL, 3, QUIET_NAN, 2, 3},
      {Op::INT_SELECT_GREATER_EQUAL, 3, -0.0f, 2, 3},
  });
}

// Some scalar compares are made with fewer than two sources, and then have nothing to compare with.
TEST(Folding, ACompareWithoutItsSecondSourceIsNotFolded) {
  HandBuiltUnit test;
  const IrOperand one = float_literal(test.unit(), 1);
  // Folds lane X with a callback that supplies the bits of a source lane, or nothing where that
  // lane is not constant.
  const auto folded = [](const IrInstruction& compare) {
    return fold_lane(compare, X, [](const IrOperand& operand, int lane) {
      const std::optional<LiteralKey> constant = source_constant(operand, lane);
      return constant ? std::optional(constant->bits) : std::nullopt;
    });
  };
  // With both sources present 1 > 1 folds to 0.0f, which shows that the refusals below come from
  // the missing source and not from the callback.
  EXPECT_EQ(folded(test.add(Op::SCALAR_SET_GREATER, Lanes("x"), {one, one})), bits_of(0.0f));
  EXPECT_EQ(folded(test.add(Op::SCALAR_SET_GREATER_EQUAL, Lanes("x"), {one})), std::nullopt);
  EXPECT_EQ(folded(test.add(Op::SCALAR_SET_EQUAL, Lanes("x"), {one})), std::nullopt);
}

ChannelValues floats(float x, float y, float z, float w) { return {bits_of(x), bits_of(y), bits_of(z), bits_of(w)}; }

TEST(Folding, DotProductsAndLighting) {
  // The lanes multiply to 0, 3, 8 and 15, with 0 * infinity taken as 0, which gives 11 for three
  // lanes and 26 for four. DOT2_ADD takes the first two and lane z of the third source: 0 + 3 + 30
  // = 33. DOT4_IEEE makes a NaN of the first lane.
  const ChannelValues a = floats(0, 1, 2, 3), b = floats(INFINITY, 3, 4, 5);
  EXPECT_EQ(fold_reduction(Op::DOT3, a, b), bits_of(11.0f));
  EXPECT_EQ(fold_reduction(Op::DOT4, a, b), bits_of(26.0f));
  EXPECT_EQ(fold_reduction(Op::DOT2_ADD, a, b, floats(10, 20, 30, 40)), bits_of(33.0f));
  EXPECT_TRUE(std::isnan(float_of(fold_reduction(Op::DOT4_IEEE, a, b).value_or(0))));
  EXPECT_EQ(fold_reduction(Op::DOT3_IEEE, a, b), std::nullopt);
  // From the left: the first 1 is lost in the large term, and the last is not.
  EXPECT_EQ(fold_reduction(Op::DOT4, floats(1e8f, 1, -1e8f, 1), floats(1, 1, 1, 1)), bits_of(1.0f));

  // Lane Z is 0.25 squared here, and 0 once the first number is negative. An exponent of -200
  // gives the same result as -128.
  EXPECT_EQ(fold_lighting(Z, 0.5f, 0.25f, 2.0f), bits_of(0.0625f));
  EXPECT_EQ(fold_lighting(Z, -0.5f, 0.25f, 2.0f), bits_of(0.0f));
  EXPECT_EQ(fold_lighting(Z, 0.5f, 0.5f, -200.0f), fold_lighting(Z, 0.5f, 0.5f, -128.0f));
}

TEST(Folding, InPlace) {
  HandBuiltUnit test;
  const IrOperand a = float_literal(test.unit(), 1, -2, 3, 4), b = float_literal(test.unit(), 10, 20, 30, 40);
  // Lane y is -|-2| + 20 = 18, and the scale of 1 set below doubles it to 36, so the fold has to
  // honour the source modifiers and the output scale.
  IrInstruction& sum = test.add(Op::ADD, Lanes("y"), {-a.abs(), b});
  // One source is an input, so this cannot be folded. It takes lane y from the sum through its
  // merge source, so the folded sum must still provide that lane.
  IrInstruction& product = test.add(Op::MUL, Lanes("xz"), {test.input(0), b});
  sum.output_scale = 1;
  product.set_merge_source(sum);
  test.output({product, Swizzle("xyzy")});

  EXPECT_EQ(test.check_rewrite([&] {
    EXPECT_TRUE(fold_in_place(sum));
    EXPECT_FALSE(fold_in_place(product));
  }),
            "");
  EXPECT_TRUE(sum.is(Op::MOVE));
  // Only lane y was written, so the new literal must define that lane and leave the other three
  // open.
  EXPECT_EQ(sum.producer(1)->literal().defined.count(), 1);
}

}  // namespace
}  // namespace tessu::test
