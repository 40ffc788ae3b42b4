// Arithmetic on values that know how uncertain they are.
//
// A compiler may fold in double precision, regroup sums and products, or divide by multiplying, so correct evaluations
// differ a little. `error` bounds that difference. It is 0 for what all evaluations get exactly (inputs, constants,
// saturated values, sums of small round numbers), and infinite once a singular point or a step lies within reach.
#pragma once

namespace tessu::test {

struct Estimate {
  float value = 0;
  float error = 0;
  bool defined = true;
  bool cancelled = false;  // A zero that is the difference of equal numbers.

  constexpr Estimate(float exact = 0) : value(exact) {}  // Implicit, so that formulas can hold plain numbers.
  static Estimate within(double value, double error);
  static Estimate undefined();

  bool is_exactly(float number) const { return error == 0 && value == number; }
};

enum class Relation { NOT_EQUAL, EQUAL, GREATER, GREATER_EQUAL, LESS_EQUAL, LESS };

struct Verdict {
  bool holds = false;
  bool certain = false;  // Every correct evaluation finds the same.
  bool defined = true;
};

Verdict compare(Estimate a, Relation relation, Estimate b);
Estimate choose(Verdict verdict, Estimate if_true, Estimate if_false);

Estimate operator-(Estimate a);
Estimate operator+(Estimate a, Estimate b);
Estimate operator-(Estimate a, Estimate b);
Estimate operator*(Estimate a, Estimate b);  // Zero times anything is zero.
Estimate operator/(Estimate a, Estimate b);

Estimate abs(Estimate a);
Estimate sign(Estimate a);
Estimate min(Estimate a, Estimate b);
Estimate max(Estimate a, Estimate b);
Estimate saturate(Estimate a);

Estimate floor(Estimate a);
Estimate trunc(Estimate a);
Estimate fraction(Estimate a);

Estimate reciprocal(Estimate a);
Estimate sqrt(Estimate a);
Estimate exp2(Estimate a);
Estimate log2(Estimate a);
Estimate sin(Estimate a);
Estimate cos(Estimate a);

// No longer exact: for a round number that may be reached by way of numbers that are not.
Estimate blurred(Estimate a);

}  // namespace tessu::test
