/*
 * Computes the result of a single vector or scalar operation, without any state. Each number
 * travels as a Scalar with a flag that tells whether it is defined, and the operators here combine
 * both, so the two compute functions can be written as plain formulas. Effects are not carried
 * out: predicate, kill and address operations only return the value on which the caller acts.
 */
#include "platform/host/paintwren/microcode/arithmetic.h"

#include <cmath>
#include <functional>
#include <limits>

namespace tessu::host::gpu {
namespace {

constexpr Scalar ZERO{0, true};
constexpr Scalar ONE{1, true};

// With NaN on either side these comparisons are false, except NOT_EQUAL, which is true.
constexpr std::equal_to<float> EQUAL;
constexpr std::not_equal_to<float> NOT_EQUAL;
constexpr std::greater<float> GREATER;
constexpr std::greater_equal<float> GREATER_EQUAL;

Scalar operator+(Scalar a, Scalar b) { return {a.number + b.number, a.defined && b.defined}; }
Scalar operator-(Scalar a, Scalar b) { return {a.number - b.number, a.defined && b.defined}; }
Scalar operator*(Scalar a, Scalar b) {
  // Only a zero that is defined counts. It makes the result defined even if the other operand is
  // not, and replaces the NaN that 0 times infinity would give. The result is +0 whatever the
  // signs.
  if ((a.defined && a.number == 0) || (b.defined && b.number == 0)) return ZERO;
  return {a.number * b.number, a.defined && b.defined};
}

// If either operand is NaN the comparison fails and b is returned, so the order matters:
// maximum(NaN, 1) is 1, but maximum(1, NaN) is NaN. The same holds for minimum.
Scalar maximum(Scalar a, Scalar b) { return {a.number >= b.number ? a.number : b.number, a.defined && b.defined}; }
Scalar minimum(Scalar a, Scalar b) { return {a.number < b.number ? a.number : b.number, a.defined && b.defined}; }

// The functions are worked out in double precision and rounded once.
template <typename Function>
Scalar apply(Scalar a, Function function) {
  return {static_cast<float>(function(static_cast<double>(a.number))), a.defined};
}

// Measured from the floor, so the fraction of -0.25 is 0.75.
Scalar fraction(Scalar a) {
  return apply(a, [](double x) { return x - std::floor(x); });
}
// Truncating or flooring a float is exact, so neither needs the detour through double.
Scalar truncate(Scalar a) { return {std::trunc(a.number), a.defined}; }
Scalar round_down(Scalar a) { return {std::floor(a.number), a.defined}; }
// Ties go up: 2.5 gives 3 and -2.5 gives -2.
Scalar round_to_nearest(Scalar a) { return round_down(a + Scalar{0.5F, true}); }

template <typename Compare>
Scalar set_if(Compare compare, Scalar a, Scalar b) {
  return {compare(a.number, b.number) ? 1.0F : 0.0F, a.defined && b.defined};
}

template <typename Compare>
Scalar select(Compare compare, Scalar condition, Scalar if_true, Scalar if_false) {
  // The branch not chosen may be undefined without harm, but an undefined condition spoils the
  // result.
  const Scalar chosen = compare(condition.number, 0) ? if_true : if_false;
  return {chosen.number, chosen.defined && condition.defined};
}

// The predicate value counts the levels of nesting between here and the innermost one that runs.
template <typename Compare>
Scalar push(Compare compare, Scalar depth, Scalar condition) {
  // At depth 0 the condition decides: 0 if it holds, 1 if not. At depth 2 the result is 3 whatever
  // the condition, which may then even be undefined, because select looks only at the chosen
  // branch.
  return select(EQUAL, depth, select(compare, condition, ZERO, ONE), depth + ONE);
}
// Swaps 0 and 1 and leaves deeper levels alone, since an else inside a block that does not run
// must not start it.
Scalar invert(Scalar depth) { return select(EQUAL, depth, ONE, select(EQUAL, depth - ONE, ZERO, depth)); }
// Stops at 0, so a pop at the outermost level changes nothing.
Scalar pop(Scalar depth) { return maximum(depth - ONE, ZERO); }

// The exponent of a specular highlight: the logarithm times the power, or so low that the highlight is 0.
Scalar multiply_if_lit(Scalar power, Scalar diffuse, Scalar logarithm) {
  constexpr Scalar UNLIT{std::numeric_limits<float>::lowest(), true};
  // The logarithm of 0 is minus infinity and must not reach the product: a power of 0 would turn
  // it into 0, whose exponential is 1, a full highlight. NaN fails the comparison too and ends up
  // unlit.
  const Scalar exponent = logarithm.number > UNLIT.number ? power * logarithm : Scalar{UNLIT.number, logarithm.defined};
  return select(GREATER, diffuse, exponent, UNLIT);
}

template <typename Function>
Value each_lane(Function function) {
  // The defined mask is built up lane by lane, so one undefined lane does not affect the others.
  Value result;
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    const Scalar scalar = function(lane);
    result.lanes[lane] = scalar.number;
    if (scalar.defined) result.defined |= lane_bit(lane);
  }
  return result;
}

template <typename Compare>
Value set_each(Compare compare, const Value& a, const Value& b) {
  return each_lane([&](int lane) { return set_if(compare, a[lane], b[lane]); });
}

template <typename Compare>
Value select_each(Compare compare, const Value& a, const Value& b, const Value& c) {
  return each_lane([&](int lane) { return select(compare, a[lane], b[lane], c[lane]); });
}

template <typename Compare>
Value set_if_any(Compare compare, const Value& a, const Value& b) {
  // The largest of four results that are 0 or 1 is 1 as soon as one lane passes. It counts as
  // defined only if all lanes of both operands are.
  const Value each = set_each(compare, a, b);
  return Value::splat(maximum(maximum(each[X], each[Y]), maximum(each[Z], each[W])));
}

// From a direction given as (z, z, x, y) to (t, s, twice the major axis, face), the faces being +x, -x, +y, -y, +z, -z.
Value cube(const Value& a) {
  // Z and W hold x and y, and X holds z; the copy of z in Y is not read. The direction (1, 2, -4)
  // gives (-2, -1, -8, 5). Dividing s and t by the size of the third lane brings them into
  // -0.5..0.5; that lane keeps the sign of the axis.
  const float x = a.lanes[Z];
  const float y = a.lanes[W];
  const float z = a.lanes[X];
  const Lanes defined = a[X].defined && a[Z].defined && a[W].defined ? ALL_LANES : NO_LANES;
  // On a tie z goes before y, and y before x. A direction of all zeros therefore lands on face 4
  // with an axis of 0.
  if (std::abs(z) >= std::abs(x) && std::abs(z) >= std::abs(y)) {
    return {z >= 0 ? Float4{-y, x, 2 * z, 4} : Float4{-y, -x, 2 * z, 5}, defined};
  }
  if (std::abs(y) >= std::abs(x)) return {y >= 0 ? Float4{z, x, 2 * y, 2} : Float4{-z, x, 2 * y, 3}, defined};
  return {x >= 0 ? Float4{-y, -z, 2 * x, 0} : Float4{-y, z, 2 * x, 1}, defined};
}

}  // namespace

Value compute(VectorOpcode opcode, const Value& a, const Value& b, const Value& c) {
  using Op = VectorOpcode;
  // There is no default, so a compiler can warn when a new opcode lacks a case. A value outside
  // the enumeration falls through to the empty result at the end.
  switch (opcode) {
    case Op::ADD: return each_lane([&](int lane) { return a[lane] + b[lane]; });
    case Op::MULTIPLY: return each_lane([&](int lane) { return a[lane] * b[lane]; });
    case Op::MULTIPLY_ADD: return each_lane([&](int lane) { return a[lane] * b[lane] + c[lane]; });
    case Op::MAXIMUM: return each_lane([&](int lane) { return maximum(a[lane], b[lane]); });
    case Op::MINIMUM: return each_lane([&](int lane) { return minimum(a[lane], b[lane]); });
    case Op::FRACTION: return each_lane([&](int lane) { return fraction(a[lane]); });
    case Op::TRUNCATE: return each_lane([&](int lane) { return truncate(a[lane]); });
    case Op::FLOOR: return each_lane([&](int lane) { return round_down(a[lane]); });
    case Op::SET_EQUAL: return set_each(EQUAL, a, b);
    case Op::SET_GREATER: return set_each(GREATER, a, b);
    case Op::SET_GREATER_EQUAL: return set_each(GREATER_EQUAL, a, b);
    case Op::SET_NOT_EQUAL: return set_each(NOT_EQUAL, a, b);
    case Op::SELECT_EQUAL: return select_each(EQUAL, a, b, c);
    case Op::SELECT_GREATER_EQUAL: return select_each(GREATER_EQUAL, a, b, c);
    case Op::SELECT_GREATER: return select_each(GREATER, a, b, c);
    // Each product follows the zero rule, so a defined 0 masks an undefined lane: (1, 2, 3,
    // undefined) with (1, 1, 1, 0) gives a defined 6.
    case Op::DOT4: return Value::splat(a[X] * b[X] + a[Y] * b[Y] + a[Z] * b[Z] + a[W] * b[W]);
    case Op::DOT3: return Value::splat(a[X] * b[X] + a[Y] * b[Y] + a[Z] * b[Z]);
    case Op::DOT2_ADD: return Value::splat(a[X] * b[X] + a[Y] * b[Y] + c[X]);
    case Op::CUBE: return cube(a);
    // The W lanes carry the operands, the depth in a and the condition in b, and all lanes receive
    // the new depth.
    case Op::PUSH_EQUAL: return Value::splat(push(EQUAL, a[W], b[W]));
    case Op::PUSH_NOT_EQUAL: return Value::splat(push(NOT_EQUAL, a[W], b[W]));
    case Op::PUSH_GREATER: return Value::splat(push(GREATER, a[W], b[W]));
    case Op::PUSH_GREATER_EQUAL: return Value::splat(push(GREATER_EQUAL, a[W], b[W]));
    case Op::KILL_EQUAL: return set_if_any(EQUAL, a, b);
    case Op::KILL_GREATER: return set_if_any(GREATER, a, b);
    case Op::KILL_GREATER_EQUAL: return set_if_any(GREATER_EQUAL, a, b);
    case Op::KILL_NOT_EQUAL: return set_if_any(NOT_EQUAL, a, b);
    case Op::ADDRESS_ROUND: return Value::splat(round_to_nearest(a[W]));
  }
  return {};
}

Scalar compute(ScalarOpcode opcode, Scalar first, Scalar second, Scalar previous) {
  using Op = ScalarOpcode;
  switch (opcode) {
    case Op::ADD:
    case Op::CONSTANT_ADD_EVEN:
    case Op::CONSTANT_ADD_ODD: return first + second;
    case Op::SUBTRACT:
    case Op::CONSTANT_SUBTRACT_EVEN:
    case Op::CONSTANT_SUBTRACT_ODD: return first - second;
    case Op::MULTIPLY:
    case Op::CONSTANT_MULTIPLY_EVEN:
    case Op::CONSTANT_MULTIPLY_ODD: return first * second;
    // `previous` matters only to this case and the three after it, and its defined flag carries
    // into them like that of an operand.
    case Op::ADD_PREVIOUS: return first + previous;
    case Op::SUBTRACT_PREVIOUS: return first - previous;
    case Op::MULTIPLY_PREVIOUS: return first * previous;
    case Op::MULTIPLY_PREVIOUS_IF_LIT: return multiply_if_lit(first, second, previous);
    case Op::MAXIMUM: return maximum(first, second);
    case Op::MINIMUM: return minimum(first, second);
    // Setting and killing share a formula; only the opcode tells the caller whether a 1 also
    // discards the pixel.
    case Op::SET_EQUAL:
    case Op::KILL_EQUAL: return set_if(EQUAL, first, ZERO);
    case Op::SET_GREATER:
    case Op::KILL_GREATER: return set_if(GREATER, first, ZERO);
    case Op::SET_GREATER_EQUAL:
    case Op::KILL_GREATER_EQUAL: return set_if(GREATER_EQUAL, first, ZERO);
    case Op::SET_NOT_EQUAL:
    case Op::KILL_NOT_EQUAL: return set_if(NOT_EQUAL, first, ZERO);
    case Op::FRACTION: return fraction(first);
    case Op::TRUNCATE: return truncate(first);
    case Op::FLOOR:
    case Op::ADDRESS_FLOOR: return round_down(first);
    case Op::ADDRESS_ROUND: return round_to_nearest(first);
    case Op::EXP2: return apply(first, [](double x) { return std::exp2(x); });
    // Minus infinity for 0 and NaN below it. multiply_if_lit relies on catching both.
    case Op::LOG2_0:
    case Op::LOG2_1: return apply(first, [](double x) { return std::log2(x); });
    case Op::RECIPROCAL_0:
    case Op::RECIPROCAL_1:
    case Op::RECIPROCAL_2: return {1 / first.number, first.defined};
    // Root and division are both done in double, so the float result is rounded once rather than
    // twice.
    case Op::RECIPROCAL_ROOT_0:
    case Op::RECIPROCAL_ROOT_1:
    case Op::RECIPROCAL_ROOT_2: return apply(first, [](double x) { return 1 / std::sqrt(x); });
    case Op::SQUARE_ROOT: return {std::sqrt(first.number), first.defined};
    case Op::SINE: return apply(first, [](double x) { return std::sin(x); });
    case Op::COSINE: return apply(first, [](double x) { return std::cos(x); });
    // Starts from depth 0, so the result is 0 if the comparison holds and 1 if not, with no regard
    // to an outer level.
    case Op::PREDICATE_EQUAL: return push(EQUAL, ZERO, first);
    case Op::PREDICATE_NOT_EQUAL: return push(NOT_EQUAL, ZERO, first);
    case Op::PREDICATE_GREATER: return push(GREATER, ZERO, first);
    case Op::PREDICATE_GREATER_EQUAL: return push(GREATER_EQUAL, ZERO, first);
    case Op::PREDICATE_INVERT: return invert(first);
    case Op::PREDICATE_POP: return pop(first);
    case Op::PREDICATE_RESTORE: return first;
  }
  return {};
}

}  // namespace tessu::host::gpu
