/*
 * Computes an instruction's four result channels from its sources, working on raw 32-bit patterns
 * that may be undefined. The opcodes that mix lanes, lighting and the reductions, are tried first,
 * and the rest run lane by lane through compute_lane. That function settles which undefined
 * sources matter, then numeric_lane reads the bits as floats or as integers. Lighting and the
 * reductions are built from the same lane arithmetic through apply, so its rules for zeros and
 * undefined channels hold there too. An empty optional means an undefined channel in some helpers
 * and an opcode they do not handle in others.
 */
#include "tests/models/ir/arithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compiler/core/operands/literal.h"

namespace tessu::test {
namespace {

using compiler::Opcode;
using compiler::OpcodeInfo;
using compiler::W;
using compiler::X;
using compiler::Y;
using compiler::Z;

constexpr uint32_t ALL_ONES = ~0u;

// Zero wins over everything here: 0 times infinity or NaN is 0, where the IEEE product would be
// NaN. The result is +0 even when a factor is -0.
float product(float a, float b) { return a == 0 || b == 0 ? 0 : a * b; }

// NaN becomes 0 and values out of range stop at the nearest limit: 3e9 gives 2147483647 as
// int32_t, and -1 gives 0 as uint32_t.
template <typename Integer>
uint32_t saturating_cast(double value) {
  if (std::isnan(value)) return 0;
  // The clamp has to come before the cast, since casting a value out of range is undefined
  // behaviour. A double holds both limits exactly, which a float would not. The cast then drops
  // the fraction towards zero.
  return static_cast<Integer>(
      std::clamp<double>(value, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

// Nothing for an opcode that is not handled as float arithmetic, which sends numeric_lane on to
// integer_lane. The comparisons return a bool that converts to 1.0 or 0.0, not to a mask.
std::optional<float> float_lane(Opcode opcode, float a, float b, float c) {
  switch (opcode) {
    case Opcode::ADD:
    case Opcode::SCALAR_ADD:
    case Opcode::GROUP_ADD: return a + b;
    case Opcode::SCALAR_SUBTRACT:
    case Opcode::GROUP_SUBTRACT: return a - b;
    case Opcode::MUL:
    case Opcode::SCALAR_MUL: return product(a, b);
    case Opcode::MUL_IEEE: return a * b;
    case Opcode::MAD:
    case Opcode::SCALAR_MAD: return product(a, b) + c;
    case Opcode::MAD_IEEE: return a * b + c;
    case Opcode::GROUP_ONE_MINUS: return 1 - a;
    case Opcode::GROUP_ONE_MINUS_TWICE: return 1 - 2 * a;
    case Opcode::FLOOR:
    case Opcode::SCALAR_FLOOR: return std::floor(a);
    case Opcode::FRACTION:
    case Opcode::SCALAR_FRACTION: return a - std::floor(a);
    case Opcode::TRUNCATE:
    case Opcode::SCALAR_TRUNCATE: return std::trunc(a);
    case Opcode::MAX:
    // With a NaN on either side the comparison fails and b is returned, so the order of the
    // sources matters. The IEEE forms below return the operand that is a number instead.
    case Opcode::SCALAR_MAX: return a >= b ? a : b;
    case Opcode::MIN:
    case Opcode::SCALAR_MIN: return a < b ? a : b;
    case Opcode::MAX_IEEE: return std::fmax(a, b);
    case Opcode::MIN_IEEE: return std::fmin(a, b);
    case Opcode::EXP2: return std::exp2(a);
    case Opcode::LOG2:
    case Opcode::LOG2_V0: return std::log2(a);
    case Opcode::RECIPROCAL:
    case Opcode::RECIPROCAL_V0:
    case Opcode::RECIPROCAL_V1: return 1 / a;
    case Opcode::RSQRT:
    case Opcode::RSQRT_V0:
    case Opcode::RSQRT_V1: return 1 / std::sqrt(a);
    case Opcode::SQRT: return std::sqrt(a);
    case Opcode::SINE: return std::sin(a);
    case Opcode::COSINE: return std::cos(a);
    case Opcode::SET_EQUAL:
    case Opcode::SCALAR_SET_EQUAL: return a == b;
    case Opcode::SET_NOT_EQUAL:
    case Opcode::SCALAR_SET_NOT_EQUAL: return a != b;
    case Opcode::SET_GREATER:
    case Opcode::SCALAR_SET_GREATER: return a > b;
    case Opcode::SET_GREATER_EQUAL:
    case Opcode::SCALAR_SET_GREATER_EQUAL: return a >= b;
    default: return std::nullopt;
  }
}

// The arguments are unsigned so that sums and products wrap without undefined behaviour; their low
// 32 bits are the same for signed operands. Nothing for an unknown opcode.
Channel integer_lane(Opcode opcode, uint32_t a, uint32_t b, uint32_t c) {
  const auto signed_a = static_cast<int32_t>(a), signed_b = static_cast<int32_t>(b);
  const double real = float_of(a);
  // Shifts look at the low eight bits alone: a count of 40 shifts everything out, while 256
  // becomes 0 and leaves the value as it is.
  const uint32_t count = b & 0xff;
  switch (opcode) {
    case Opcode::MOVE:
    case Opcode::SCALAR_MOVE:
    case Opcode::SUBR_COPY: return a;
    case Opcode::INT_ADD: return a + b;
    case Opcode::INT_SUBTRACT: return a - b;
    case Opcode::INT_MUL:
    case Opcode::UINT_MUL: return a * b;
    case Opcode::INT_MAD: return a * b + c;
    // Widening one factor first keeps the whole product. For -1 times 1 the high half is all ones
    // here, but 0 in the unsigned form below.
    case Opcode::INT_MUL_HIGH: return static_cast<uint32_t>(int64_t{signed_a} * signed_b >> 32);
    case Opcode::UINT_MUL_HIGH: return static_cast<uint32_t>(uint64_t{a} * b >> 32);
    // 2^32 / a, rounded down: 3 gives 0x55555555. For 1 the quotient would need 33 bits and for 0
    // there is none, so both give all ones.
    case Opcode::UINT_RECIPROCAL: return a <= 1 ? ALL_ONES : static_cast<uint32_t>((uint64_t{1} << 32) / a);
    case Opcode::UINT_DIVIDE:
    case Opcode::UINT_DIVIDE_DIRECT: return b == 0 ? ALL_ONES : a / b;
    case Opcode::UINT_REMAINDER:
    case Opcode::UINT_REMAINDER_DIRECT: return b == 0 ? ALL_ONES : a % b;
    case Opcode::AND: return a & b;
    case Opcode::OR: return a | b;
    case Opcode::XOR: return a ^ b;
    case Opcode::NOT: return ~a;
    case Opcode::SIGNED_MAX: return std::max(signed_a, signed_b);
    case Opcode::SIGNED_MIN: return std::min(signed_a, signed_b);
    case Opcode::UNSIGNED_MAX: return std::max(a, b);
    case Opcode::UNSIGNED_MIN: return std::min(a, b);
    case Opcode::SHIFT_LEFT: return count >= 32 ? 0 : a << count;
    case Opcode::SHIFT_RIGHT:
    case Opcode::SHIFT_RIGHT_ALT: return count >= 32 ? 0 : a >> count;
    case Opcode::SHIFT_RIGHT_ARITHMETIC: return signed_a >> std::min(count, 31u);
    case Opcode::FLOAT_TO_INT: return saturating_cast<int32_t>(real);
    case Opcode::FLOAT_TO_INT_FLOOR: return saturating_cast<int32_t>(std::floor(real));
    // Halves round upwards, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    case Opcode::FLOAT_TO_INT_ROUND: return saturating_cast<int32_t>(std::floor(float_of(a) + 0.5f));
    case Opcode::FLOAT_TO_UINT: return saturating_cast<uint32_t>(real);
    case Opcode::INT_TO_FLOAT: return bits_of(static_cast<float>(signed_a));
    case Opcode::UINT_TO_FLOAT: return bits_of(static_cast<float>(a));
    default: return std::nullopt;
  }
}

// The result is empty only because of the opcode, never because of the operands, which lets
// compute probe an opcode with zeros.
Channel numeric_lane(const OpcodeInfo& info, uint32_t a, uint32_t b, uint32_t c) {
  if (info.is_integer_compare()) {
    // This relies on the float tests lying side by side in the enum. They read their operands as
    // floats but still answer with a mask, like the integer tests.
    const bool of_floats = info.opcode >= Opcode::TEST_EQUAL && info.opcode <= Opcode::TEST_NOT_EQUAL;
    const bool holds = of_floats
                           ? evaluate_compare(info.compare_kind, float_of(a), float_of(b))
                           : evaluate_compare(info.compare_kind, static_cast<int32_t>(a), static_cast<int32_t>(b));
    return holds ? ALL_ONES : 0;
  }
  const std::optional<float> result = float_lane(info.opcode, float_of(a), float_of(b), float_of(c));
  return result ? bits_of(*result) : integer_lane(info.opcode, a, b, c);
}

// Whether a select takes its second source; nothing for any other opcode.
std::optional<bool> selects_second(const OpcodeInfo& info, uint32_t condition) {
  // A NaN condition fails every float test below except the one for not equal.
  const float real = float_of(condition);
  switch (info.opcode) {
    case Opcode::SELECT_EQUAL:
    case Opcode::SCALAR_SELECT_EQUAL:
    case Opcode::MOVE_IF_EQUAL: return real == 0;
    case Opcode::SELECT_GREATER:
    case Opcode::SCALAR_SELECT_GREATER:
    case Opcode::MOVE_IF_GREATER: return real > 0;
    case Opcode::SELECT_GREATER_EQUAL:
    case Opcode::SCALAR_SELECT_GREATER_EQUAL:
    case Opcode::MOVE_IF_GREATER_EQUAL: return real >= 0;
    case Opcode::MOVE_IF_NOT_EQUAL: return real != 0;
    case Opcode::SELECT_ABOVE_HALF: return real > 0.5f;
    case Opcode::INT_SELECT_EQUAL:
    case Opcode::INT_SELECT_GREATER:
    case Opcode::INT_SELECT_GREATER_EQUAL:
      return evaluate_compare(info.compare_kind, static_cast<int32_t>(condition), 0);
    default: return std::nullopt;
  }
}

bool is_zero(Channel channel) { return channel && compiler::is_signed_zero(*channel); }

// Decides how far undefined channels spread before any arithmetic is done. A select needs its
// condition and the source it takes; the other source may be undefined.
Channel compute_lane(const OpcodeInfo& info, Channel a, Channel b, Channel c) {
  if (selects_second(info, 0)) return !a ? a : *selects_second(info, *a) ? b : c;
  // Zero times an undefined channel is still zero, so both factors are made defined. For MAD the
  // result then depends on c alone.
  if (compiler::is_one_of(info.opcode, Opcode::MUL, Opcode::SCALAR_MUL, Opcode::MAD) && (is_zero(a) || is_zero(b)))
    a = b = 0;
  // The quotient and remainder do not use the third source, so an undefined one must not spoil
  // them.
  if (compiler::is_one_of(info.opcode, Opcode::UINT_DIVIDE, Opcode::UINT_REMAINDER)) c = 0;
  return a && b && c ? numeric_lane(info, *a, *b, *c) : std::nullopt;
}

// Just the opcode is filled in, so this does not suit an opcode that needs its compare_kind. The
// unused c defaults to a defined 0, as an empty one would make the result undefined.
Channel apply(Opcode opcode, Channel a, Channel b, Channel c = 0) {
  OpcodeInfo info;
  info.opcode = opcode;
  return compute_lane(info, a, b, c);
}

// Adds from X upwards, one product at a time, because float rounding depends on the order.
Channel dot(Opcode multiply, const Value& a, const Value& b, int width) {
  Channel sum = apply(multiply, a[X], b[X]);
  for (int lane = Y; lane < width; ++lane) sum = apply(Opcode::ADD, sum, apply(multiply, a[lane], b[lane]));
  return sum;
}

// The outer optional is empty for an opcode that is no reduction, the inner one for an undefined
// sum. The sources are indexed unchecked: two for a dot product, three with an addend, eight for a
// sum of products.
std::optional<Channel> reduce(Opcode opcode, const std::vector<Value>& s) {
  switch (opcode) {
    case Opcode::DOT3: return dot(Opcode::MUL, s[0], s[1], 3);
    case Opcode::DOT4: return dot(Opcode::MUL, s[0], s[1], 4);
    case Opcode::DOT3_IEEE: return dot(Opcode::MUL_IEEE, s[0], s[1], 3);
    case Opcode::DOT4_IEEE: return dot(Opcode::MUL_IEEE, s[0], s[1], 4);
    case Opcode::DOT2_ADD: return apply(Opcode::ADD, dot(Opcode::MUL, s[0], s[1], 2), s[2][Z]);
    case Opcode::DOT2_ADD_IEEE: return apply(Opcode::ADD, dot(Opcode::MUL_IEEE, s[0], s[1], 2), s[2][Z]);
    case Opcode::DOT3_ADD: return apply(Opcode::ADD, dot(Opcode::MUL, s[0], s[1], 3), s[2][W]);
    case Opcode::SUM_OF_PRODUCTS:
    case Opcode::SUM_OF_PRODUCTS_ALT:
      // Product k takes lane k of sources 2k and 2k + 1, so the Y product is s[2].y * s[3].y.
      return dot(Opcode::MUL, {s[0][X], s[2][Y], s[4][Z], s[6][W]}, {s[1][X], s[3][Y], s[5][Z], s[7][W]}, 4);
    default: return std::nullopt;
  }
}

// (1, max(x, 0), x > 0 and y > 0 ? y^w : 0, 1)
Value lighting(const Value& s) {
  const Channel one = bits_of(1.0f);
  // y^w as exp2(w * log2(y)): for y = 0.5 and w = 2 that is exp2(-2) = 0.25. With w = 0 the
  // product is 0 even when the logarithm is minus infinity, so the power is 1.
  const Channel power =
      apply(Opcode::EXP2, apply(Opcode::MUL, apply(Opcode::LOG2, apply(Opcode::MAX, s[Y], 0), 0), s[W]), 0);
  const Channel highlight = apply(Opcode::SELECT_GREATER, s[Y], power, 0);
  return {one, apply(Opcode::MAX, s[X], 0), apply(Opcode::SELECT_GREATER, s[X], highlight, 0), one};
}

}  // namespace

std::optional<Value> compute(const OpcodeInfo& info, const std::vector<Value>& sources) {
  if (info.opcode == Opcode::LIGHTING) {
    // Separate sources each give their X channel, as x, y and w. The third channel stays
    // undefined, which is harmless because lighting does not read it.
    return lighting(sources.size() == 1 ? sources[0] : Value{sources[0][X], sources[1][X], {}, sources[2][X]});
  }
  if (const std::optional<Channel> sum = reduce(info.opcode, sources)) return Value{*sum, *sum, *sum, *sum};
  // Zeros serve as a probe for whether the opcode is known at all, so that an unknown one is not
  // mistaken for four undefined channels.
  if (!selects_second(info, 0) && !numeric_lane(info, 0, 0, 0)) return std::nullopt;

  Value result;
  for (int lane : compiler::ALL_LANES) {
    // On the scalar unit every result lane reads the same channels: W of the first source, X of
    // the second and Z of the third. A source that is absent counts as a defined 0.
    const auto operand = [&](size_t k, int scalar_lane) -> Channel {
      return k < sources.size() ? sources[k][info.runs_on_scalar_unit() ? scalar_lane : lane] : 0;
    };
    result[lane] = compute_lane(info, operand(0, W), operand(1, X), operand(2, Z));
  }
  return result;
}

}  // namespace tessu::test
