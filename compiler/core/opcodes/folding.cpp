/*
 * Computes an opcode's result from the bits of constant sources, one lane at a time or as the
 * single value of a dot product. fold_component offers the opcode to five helpers in turn: float
 * arithmetic, compares, selections, conversions and integer arithmetic. A helper answers nothing
 * for an opcode it does not list, which passes the opcode on to the next. Values travel as
 * uint32_t and are reinterpreted as floats where an operation needs them. Nothing is kept between
 * calls.
 */
#include "compiler/core/opcodes/folding.h"

#include <cmath>

#include "compiler/core/support/range.h"

namespace tessu::compiler {
namespace {

using Op = Opcode;

constexpr uint32_t ALL_ONES = 0xffffffff;
constexpr uint32_t WORD_BITS = 32;
constexpr uint32_t SHIFT_COUNT_MASK = 0xff;
// Both powers of two are exact as floats, but 2^31 - 1 and 2^32 - 1 are not, so the conversions
// test with >= against these.
constexpr float TWO_TO_THE_31 = 2147483648.0f;
constexpr float TWO_TO_THE_32 = 4294967296.0f;
constexpr float PI = 3.14159274f;
constexpr float HALF_PI = PI / 2;
constexpr float MAX_SPECULAR_POWER = 128.0f;

// The parameter's type selects the double overload of std::sin, std::log and the like.
float in_double(double (*function)(double), float x) { return static_cast<float>(function(x)); }

// 0 * x = 0, even for an infinity or a NaN.
float zero_rule_product(float x, float y) { return x == 0.0f || y == 0.0f ? 0.0f : x * y; }

// A compare with a NaN is false, so both of these then return y: larger(NaN, 2) is 2, but
// larger(2, NaN) is NaN.
float larger(float x, float y) { return x >= y ? x : y; }
float smaller(float x, float y) { return x < y ? x : y; }

// When both are NaN the first test returns y, itself a NaN, so pick never sees one.
float ignoring_nan(float (*pick)(float, float), float x, float y) {
  if (std::isnan(x)) return y;
  return std::isnan(y) ? x : pick(x, y);
}

// Zero and everything with the sign bit set stay unfolded. The factor and the natural logarithm
// are each rounded to single precision before they are multiplied, so std::log2 in their place
// could change the last bits.
std::optional<float> logarithm(float x) {
  if (std::signbit(x) || x == 0.0f) return {};
  return static_cast<float>(1.0 / std::log(2.0)) * in_double(std::log, x);
}

// The floats nearest to the quarter turns stand for the quarter turns themselves.
float sine(float x) {
  // This float lies slightly above pi, so std::sin would give about -8.7e-8 for it.
  if (std::fabs(x) == PI) return 0.0f;
  return std::fabs(x) == HALF_PI ? std::copysign(1.0f, x) : in_double(std::sin, x);
}

float cosine(float x) {
  if (std::fabs(x) == PI) return -1.0f;
  return std::fabs(x) == HALF_PI ? 0.0f : in_double(std::cos, x);
}

std::optional<float> unless(bool undefined, float value) { return undefined ? std::nullopt : std::optional(value); }

std::optional<float> fold_float(Opcode opcode, float x, float y, float z) {
  const double wide = x;
  switch (opcode) {
    case Op::ADD:
    case Op::SCALAR_ADD: return x + y;
    case Op::MUL: return zero_rule_product(x, y);
    case Op::SCALAR_MUL:
    case Op::MUL_IEEE: return x * y;
    case Op::MAD: return zero_rule_product(x, y) + z;
    case Op::FLOOR: return std::floor(x);
    case Op::FRACTION: return static_cast<float>(wide - std::floor(wide));
    case Op::TRUNCATE: return std::trunc(x);
    case Op::MAX: return larger(x, y);
    case Op::MIN: return smaller(x, y);
    case Op::MAX_IEEE: return ignoring_nan(larger, x, y);
    case Op::MIN_IEEE: return ignoring_nan(smaller, x, y);
    case Op::EXP2: return static_cast<float>(std::pow(2.0, wide));
    case Op::LOG2_V0:
    case Op::LOG2: return logarithm(x);
    case Op::RECIPROCAL_V0:
    case Op::RECIPROCAL_V1:
    case Op::RECIPROCAL: return unless(bits_of(x) == 0, 1.0f / x);
    case Op::RSQRT_V0:
    case Op::RSQRT_V1:
    // The negated compare also turns away a NaN, which x <= 0 would let through.
    case Op::RSQRT: return unless(!(x > 0.0f), static_cast<float>(1.0 / std::sqrt(wide)));
    case Op::SQRT: return unless(std::signbit(x), in_double(std::sqrt, x));
    case Op::SINE: return sine(x);
    case Op::COSINE: return cosine(x);
    default: return {};
  }
}

uint32_t saturated_int(float whole) {
  // The cast below is undefined outside the range of int32_t, so such values saturate first: 3e9
  // gives ~SIGN_BIT and -3e9 gives SIGN_BIT. A NaN goes by its sign.
  if (std::isnan(whole) || std::fabs(whole) >= TWO_TO_THE_31) return std::signbit(whole) ? SIGN_BIT : ~SIGN_BIT;
  return static_cast<uint32_t>(static_cast<int32_t>(whole));
}

uint32_t saturated_uint(float x) {
  if (std::signbit(x) || std::isnan(x)) return 0;
  // The largest float below 2^32 is 4294967040, so whatever fails this test fits the cast.
  return x >= TWO_TO_THE_32 ? ALL_ONES : static_cast<uint32_t>(x);
}

std::optional<uint32_t> fold_conversion(Opcode opcode, uint32_t bits) {
  const float x = float_of(bits);
  switch (opcode) {
    case Op::FLOAT_TO_INT: return std::isnan(x) ? 0 : saturated_int(x);
    // Arithmetic need not keep the sign of a NaN.
    case Op::FLOAT_TO_INT_ROUND: return saturated_int(std::isnan(x) ? x : std::floor(x + 0.5f));
    case Op::FLOAT_TO_INT_FLOOR: return saturated_int(std::isnan(x) ? x : std::floor(x));
    case Op::FLOAT_TO_UINT: return saturated_uint(x);
    case Op::INT_TO_FLOAT: return bits_of(static_cast<float>(static_cast<int32_t>(bits)));
    case Op::UINT_TO_FLOAT: return bits_of(static_cast<float>(bits));
    default: return {};
  }
}

uint32_t high_word(uint64_t product) { return static_cast<uint32_t>(product >> WORD_BITS); }

// Sums and products are taken unsigned, so that overflow wraps instead of being undefined. The low
// 32 bits of a product are the same for signed and unsigned factors.
std::optional<uint32_t> fold_integer(Opcode opcode, uint32_t a, uint32_t b, uint32_t c) {
  const auto i = static_cast<int32_t>(a), j = static_cast<int32_t>(b);
  // Only the low eight bits count: 0x101 shifts by 1. C++ leaves shifts by 32 or more undefined,
  // so the logical shifts then give 0 and the arithmetic one stops at 31, which fills the word
  // with the sign.
  const uint32_t count = b & SHIFT_COUNT_MASK;
  switch (opcode) {
    case Op::INT_ADD: return a + b;
    case Op::INT_SUBTRACT: return a - b;
    case Op::INT_MUL:
    case Op::UINT_MUL: return a * b;
    // Widening i first keeps the whole signed product: -1 * 2 is -2 in 64 bits, and its high word
    // is all ones.
    case Op::INT_MUL_HIGH: return high_word(int64_t{i} * j);
    case Op::UINT_MUL_HIGH: return high_word(uint64_t{a} * b);
    case Op::INT_MAD: return a * b + c;
    case Op::AND: return a & b;
    case Op::OR: return a | b;
    case Op::XOR: return a ^ b;
    case Op::NOT: return ~a;
    case Op::SIGNED_MAX: return max(i, j);
    case Op::SIGNED_MIN: return min(i, j);
    case Op::UNSIGNED_MAX: return max(a, b);
    case Op::UNSIGNED_MIN: return min(a, b);
    case Op::SHIFT_RIGHT_ARITHMETIC: return i >> min(count, WORD_BITS - 1);
    case Op::SHIFT_RIGHT:
    case Op::SHIFT_RIGHT_ALT: return count < WORD_BITS ? a >> count : 0;
    case Op::SHIFT_LEFT: return count < WORD_BITS ? a << count : 0;
    case Op::UINT_DIVIDE:
    case Op::UINT_DIVIDE_DIRECT: return b == 0 ? ALL_ONES : a / b;
    case Op::UINT_REMAINDER:
    case Op::UINT_REMAINDER_DIRECT: return b == 0 ? ALL_ONES : a % b;
    default: return {};
  }
}

std::optional<bool> fold_relation(Opcode opcode, uint32_t a, uint32_t b) {
  const float x = float_of(a), y = float_of(b);
  const auto i = static_cast<int32_t>(a), j = static_cast<int32_t>(b);
  switch (opcode) {
    case Op::SET_EQUAL:
    case Op::SCALAR_SET_EQUAL:
    case Op::TEST_EQUAL: return x == y;
    case Op::SET_NOT_EQUAL:
    case Op::SCALAR_SET_NOT_EQUAL:
    case Op::TEST_NOT_EQUAL: return x != y;
    case Op::SET_GREATER:
    case Op::SCALAR_SET_GREATER:
    case Op::TEST_GREATER: return x > y;
    case Op::SET_GREATER_EQUAL:
    case Op::SCALAR_SET_GREATER_EQUAL:
    case Op::TEST_GREATER_EQUAL: return x >= y;
    case Op::INT_EQUAL: return i == j;
    case Op::INT_NOT_EQUAL: return i != j;
    case Op::INT_GREATER:
    case Op::INT_GREATER_ALT: return i > j;
    case Op::INT_GREATER_EQUAL:
    case Op::INT_GREATER_EQUAL_ALT: return i >= j;
    default: return {};
  }
}

// These hand on the bits of a source, whatever they stand for.
std::optional<uint32_t> fold_choice(Opcode opcode, uint32_t a, uint32_t b, uint32_t c) {
  switch (opcode) {
    case Op::MOVE: return a;
    // -0 counts as zero here, but not in INT_SELECT_EQUAL, which tests the bits. A NaN fails all
    // three float tests and so picks c.
    case Op::SELECT_EQUAL: return float_of(a) == 0.0f ? b : c;
    case Op::SELECT_GREATER: return float_of(a) > 0.0f ? b : c;
    case Op::SELECT_GREATER_EQUAL: return float_of(a) >= 0.0f ? b : c;
    case Op::INT_SELECT_EQUAL: return a == 0 ? b : c;
    case Op::INT_SELECT_GREATER: return static_cast<int32_t>(a) > 0 ? b : c;
    case Op::INT_SELECT_GREATER_EQUAL: return static_cast<int32_t>(a) >= 0 ? b : c;
    default: return {};
  }
}

// y must be above zero, which fold_lighting checks, because the power is formed as 2^(w * log2 y).
// With y = 0.5 and w = 3 that is 2^-3 = 0.125; a w of 500 counts as 128.
float specular_term(float y, float w) {
  const double power = min(max(w, -MAX_SPECULAR_POWER), MAX_SPECULAR_POWER);
  return static_cast<float>(std::pow(2.0, power * std::log(double{y}) / std::log(2.0)));
}

}  // namespace

std::optional<uint32_t> fold_component(Opcode opcode, uint32_t s1, uint32_t s2, uint32_t s3) {
  if (const auto number = fold_float(opcode, float_of(s1), float_of(s2), float_of(s3))) return bits_of(*number);
  // The condition asks whether there is an answer, not what it is: a compare that does not hold
  // still returns here, with 0.
  if (const auto holds = fold_relation(opcode, s1, s2)) return compare_result_constant(opcode, *holds);
  if (const auto chosen = fold_choice(opcode, s1, s2, s3)) return chosen;
  if (const auto converted = fold_conversion(opcode, s1)) return converted;
  return fold_integer(opcode, s1, s2, s3);
}

std::optional<uint32_t> fold_reduction(Opcode opcode, const ChannelValues& a, const ChannelValues& b,
                                       const ChannelValues& c) {
  // With lanes (infinity, 1) and (0, 2), the IEEE forms sum to NaN and the others to 2.
  const bool ieee = is_one_of(opcode, Op::DOT2_ADD_IEEE, Op::DOT4_IEEE);
  const auto term = [&](int lane) {
    return ieee ? float_of(a[lane]) * float_of(b[lane]) : zero_rule_product(float_of(a[lane]), float_of(b[lane]));
  };
  switch (opcode) {
    case Op::DOT2_ADD:
    case Op::DOT2_ADD_IEEE: return bits_of(term(X) + term(Y) + float_of(c[Z]));
    case Op::DOT3: return bits_of(term(X) + term(Y) + term(Z));
    case Op::DOT4:
    case Op::DOT4_IEEE: return bits_of(term(X) + term(Y) + term(Z) + term(W));
    default: return {};
  }
}

uint32_t fold_lighting(int lane, float x, float y, float w) {
  // A NaN in x fails the compare and gives 0.
  if (lane == Y) return bits_of(x > 0.0f ? x : 0.0f);
  if (lane == Z) return bits_of(x > 0.0f && y > 0.0f ? specular_term(y, w) : 0.0f);
  return bits_of(1.0f);
}

uint32_t compare_result_constant(Opcode compare, bool holds) {
  // These ranges rest on the numbering in opcodes.def: an opcode numbered between their ends is
  // taken for a compare that yields 1.0.
  const bool yields_float = (compare >= Op::SET_EQUAL && compare <= Op::SET_NOT_EQUAL) ||
                            (compare >= Op::SCALAR_SET_EQUAL && compare <= Op::SCALAR_SET_NOT_EQUAL);
  // 0.0f and the integer 0 have the same bits, so one return serves both kinds.
  if (!holds) return 0;
  return yields_float ? bits_of(1.0f) : ALL_ONES;
}

}  // namespace tessu::compiler
