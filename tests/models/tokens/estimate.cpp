#include "tests/models/tokens/estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessu::test {
namespace {

constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

// What two evaluations of one operation may differ by, relative to its operands: each rounds by half of this.
constexpr double ROUNDING = std::numeric_limits<float>::epsilon();
constexpr double FUNCTION_ROUNDING = 3 * ROUNDING;

// Beyond this, regrouping a product could overflow.
constexpr double LARGEST_SAFE = 1e12;

// How far a value must keep from a step or a singular point.
double clearance(double error) {
  constexpr double LEAST = 1e-5;
  return error == 0 ? 0 : 2 * error + LEAST;
}

// Sums of such numbers are exact in any order.
bool is_round(Estimate a) {
  constexpr float LIMIT = 64;
  return a.error == 0 && std::fabs(a.value) <= LIMIT && std::trunc(a.value * LIMIT) == a.value * LIMIT;
}

Estimate derived(double value, double error, Estimate a, Estimate b = 0) {
  return a.defined && b.defined ? Estimate::within(value, error) : Estimate::undefined();
}

// For a function that rises or falls steadily, and gives no number outside its domain.
template <typename Function>
Estimate monotonic(Estimate a, Function function) {
  // An operand that may be anything leaves the result anything, even at an infinity where the function levels off.
  if (std::isinf(a.error)) return derived(function(a.value), UNBOUNDED, a);
  const double x = a.value;
  const double value = function(x);
  const bool in_domain = std::isfinite(function(x - clearance(a.error)));
  const double spread = std::max(std::fabs(function(x - a.error) - value), std::fabs(function(x + a.error) - value));
  return derived(value, in_domain ? spread + FUNCTION_ROUNDING * std::fabs(value) : UNBOUNDED, a);
}

template <typename Function>
Estimate stepped(Estimate a, Function function) {
  const double reach = clearance(a.error);
  return derived(function(a.value), function(a.value - reach) == function(a.value + reach) ? 0 : UNBOUNDED, a);
}

Estimate wave(double value, Estimate angle) {
  return derived(value, angle.error + FUNCTION_ROUNDING * (1 + std::fabs(angle.value)), angle);
}

bool holds(float a, Relation relation, float b) {
  switch (relation) {
    case Relation::NOT_EQUAL: return a != b;
    case Relation::EQUAL: return a == b;
    case Relation::GREATER: return a > b;
    case Relation::GREATER_EQUAL: return a >= b;
    case Relation::LESS_EQUAL: return a <= b;
    case Relation::LESS: return a < b;
  }
  return false;
}

}  // namespace

Estimate Estimate::within(double value, double error) {
  Estimate made(static_cast<float>(value));
  const bool safe = std::fabs(value) <= LARGEST_SAFE && error <= LARGEST_SAFE;
  made.error = safe ? static_cast<float>(error) : UNBOUNDED;
  return made;
}

Estimate Estimate::undefined() {
  Estimate made = within(0, UNBOUNDED);
  made.defined = false;
  return made;
}

Verdict compare(Estimate a, Relation relation, Estimate b) {
  const double reach = clearance(a.error + b.error);
  const bool certain = reach == 0 || std::fabs(double{a.value} - b.value) > reach;
  return {holds(a.value, relation, b.value), certain, a.defined && b.defined};
}

Estimate choose(Verdict verdict, Estimate if_true, Estimate if_false) {
  if (!verdict.defined) return Estimate::undefined();
  const Estimate chosen = verdict.holds ? if_true : if_false;
  if (verdict.certain || !chosen.defined) return chosen;
  return Estimate::within(chosen.value, std::fabs(if_true.value - if_false.value) + if_true.error + if_false.error);
}

Estimate operator-(Estimate a) {
  a.value = -a.value;
  return a;
}

// The rounding goes by the operands and not by the sum, so that it covers every grouping of a longer sum.
Estimate operator+(Estimate a, Estimate b) {
  const double rounding = is_round(a) && is_round(b) ? 0 : ROUNDING * (std::fabs(a.value) + std::fabs(b.value));
  Estimate sum = derived(a.value + b.value, rounding + a.error + b.error, a, b);
  sum.cancelled = sum.value == 0 && a.value != 0;
  return sum;
}

Estimate operator-(Estimate a, Estimate b) { return a + -b; }

Estimate operator*(Estimate a, Estimate b) {
  // (1 - 1) * x may be computed as x - x, which is no number once x has overflowed.
  const auto spoils = [](Estimate zero, Estimate other) {
    return zero.cancelled && std::fabs(other.value) > LARGEST_SAFE;
  };
  if (a.is_exactly(0) || b.is_exactly(0)) return Estimate::within(0, spoils(a, b) || spoils(b, a) ? UNBOUNDED : 0);
  const double product = a.value == 0 || b.value == 0 ? 0 : double{a.value} * b.value;
  const double rounding = is_round(a) && is_round(b) ? 0 : ROUNDING * std::fabs(product);
  const double inherited = std::fabs(a.value) * b.error + std::fabs(b.value) * a.error + a.error * b.error;
  return derived(product, rounding + inherited, a, b);
}

Estimate operator/(Estimate a, Estimate b) { return a * reciprocal(b); }

Estimate abs(Estimate a) {
  a.value = std::fabs(a.value);
  return a;
}

Estimate sign(Estimate a) {
  return choose(compare(a, Relation::GREATER, 0), 1, choose(compare(a, Relation::LESS, 0), -1, 0));
}

Estimate min(Estimate a, Estimate b) { return -max(-a, -b); }

Estimate max(Estimate a, Estimate b) {
  const Verdict first = compare(a, Relation::GREATER_EQUAL, b);
  if (first.certain) return first.holds ? a : b;
  return derived(first.holds ? a.value : b.value, std::max(a.error, b.error), a, b);
}

Estimate saturate(Estimate a) { return min(max(a, 0), 1); }

Estimate floor(Estimate a) {
  return stepped(a, [](double x) { return std::floor(x); });
}

Estimate trunc(Estimate a) {
  return stepped(a, [](double x) { return std::trunc(x); });
}

Estimate fraction(Estimate a) { return a - floor(a); }

Estimate reciprocal(Estimate a) {
  const Estimate size = monotonic(abs(a), [](double x) { return x > 0 ? 1 / x : UNBOUNDED; });
  return std::signbit(a.value) ? -size : size;
}

Estimate sqrt(Estimate a) {
  return monotonic(a, [](double x) { return std::sqrt(x); });
}

Estimate exp2(Estimate a) {
  return monotonic(a, [](double x) { return std::exp2(x); });
}

Estimate log2(Estimate a) {
  return monotonic(a, [](double x) { return std::log2(x); });
}

Estimate sin(Estimate a) { return wave(std::sin(double{a.value}), a); }
Estimate cos(Estimate a) { return wave(std::cos(double{a.value}), a); }

Estimate blurred(Estimate a) { return derived(a.value, a.error + ROUNDING * (1 + std::fabs(a.value)), a); }

}  // namespace tessu::test
