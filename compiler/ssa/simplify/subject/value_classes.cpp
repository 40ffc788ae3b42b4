/*
 * Does arithmetic on classes of values instead of values, by table lookup. A constant enters
 * through classify_sign or classify_unit; modifiers, output scale and saturate map one class to
 * another, and combine() joins the classes of two operands. decide_compare() then uses the sign
 * classes to settle comparisons whose operands are not constant. The sign and unit tables are
 * independent of each other, and in both UNKNOWN promises nothing, so it is the answer wherever no
 * narrower class is certain.
 */
#include "compiler/ssa/simplify/subject/value_classes.h"

namespace tessu::compiler {
namespace {

// Every table is indexed by the classes in the order of their numbers, which is that of these short names.
namespace sign {

// This must equal the number of sign classes. Adding or reordering one means changing every table
// here, rows and columns alike.
constexpr int COUNT = 7;
constexpr SignClass ANY = SignClass::UNKNOWN, LT0 = SignClass::NEGATIVE, LE0 = SignClass::NOT_POSITIVE,
                    EQ0 = SignClass::ZERO, NE0 = SignClass::NOT_ZERO, GE0 = SignClass::NOT_NEGATIVE,
                    GT0 = SignClass::POSITIVE;

// clang-format off
constexpr SignClass ABSOLUTE[COUNT]     = {GE0, GT0, GE0, EQ0, ANY, GE0, GT0};
// An entry may be wider than necessary, as UNKNOWN is for NOT_ZERO here, but must not be narrower
// than the truth, since comparisons are decided on it.
constexpr SignClass NEGATED[COUNT]      = {ANY, GT0, GE0, EQ0, ANY, LE0, LT0};
// Clamping to the range from 0 to 1 sends every negative value to zero, so NEGATIVE becomes ZERO,
// and even UNKNOWN comes out as NOT_NEGATIVE.
constexpr SignClass SATURATED[COUNT]    = {GE0, EQ0, GE0, EQ0, GE0, GE0, GT0};
// No class stands for the empty set, so ZERO, which contradicts the exclusion, becomes NOT_ZERO.
constexpr SignClass WITHOUT_ZERO[COUNT] = {NE0, LT0, LT0, NE0, NE0, GT0, GT0};

// By Combination.
constexpr SignClass COMBINED[][COUNT][COUNT] = {
    {{ANY, ANY, ANY, ANY, ANY, ANY, ANY},  // a + b
     {ANY, LT0, LT0, LT0, ANY, ANY, ANY},
     {ANY, LT0, LE0, LE0, ANY, ANY, ANY},
     {ANY, LT0, LE0, EQ0, NE0, GE0, GT0},
     {ANY, ANY, ANY, NE0, ANY, ANY, ANY},
     {ANY, ANY, ANY, GE0, ANY, GE0, GT0},
     {ANY, ANY, ANY, GT0, ANY, GT0, GT0}},

    {{ANY, ANY, ANY, ANY, ANY, ANY, ANY},  // a * b
     {ANY, GT0, GE0, EQ0, ANY, LE0, LT0},
     {ANY, GE0, GE0, EQ0, ANY, LE0, LE0},
     {ANY, EQ0, EQ0, EQ0, ANY, EQ0, EQ0},
     {ANY, ANY, ANY, EQ0, ANY, ANY, ANY},
     {ANY, LE0, LE0, EQ0, ANY, GE0, GE0},
     {ANY, LT0, LE0, EQ0, ANY, GE0, GT0}},

    {{ANY, ANY, ANY, ANY, ANY, ANY, ANY},  // max(a, b)
     {ANY, LT0, LE0, EQ0, ANY, GE0, GT0},
     {ANY, LE0, LE0, EQ0, ANY, GE0, GT0},
     {ANY, EQ0, EQ0, EQ0, ANY, GE0, GT0},
     {ANY, ANY, ANY, ANY, ANY, ANY, ANY},
     {ANY, GE0, GE0, GE0, ANY, GE0, GT0},
     {ANY, GT0, GT0, GT0, ANY, GT0, GT0}},

    {{ANY, ANY, ANY, ANY, ANY, ANY, ANY},  // min(a, b)
     {ANY, LT0, LT0, LT0, ANY, LT0, LT0},
     {ANY, LT0, LE0, LE0, ANY, LE0, LE0},
     {ANY, LT0, LE0, EQ0, ANY, EQ0, EQ0},
     {ANY, ANY, ANY, ANY, ANY, ANY, ANY},
     {ANY, LT0, LE0, EQ0, ANY, GE0, GE0},
     {ANY, LT0, LE0, EQ0, ANY, GE0, GT0}},

    {{ANY, ANY, ANY, ANY, ANY, ANY, ANY},  // a or b
     {ANY, LT0, LE0, LE0, ANY, ANY, ANY},
     {ANY, LE0, LE0, LE0, ANY, ANY, ANY},
     {ANY, LE0, LE0, EQ0, ANY, GE0, GE0},
     {ANY, ANY, ANY, ANY, ANY, ANY, ANY},
     {ANY, ANY, ANY, GE0, ANY, GE0, GE0},
     {ANY, ANY, ANY, GE0, ANY, GE0, GT0}},
};
// clang-format on

// Whether the class has members of that sign: -1, 0 or 1.
bool admits(SignClass values, int signum) {
  // UNKNOWN admits all three signs, and NOT_ZERO admits both -1 and 1.
  if (signum == 0) return is_one_of(values, ANY, LE0, EQ0, GE0);
  return signum < 0 ? is_one_of(values, ANY, LT0, LE0, NE0) : is_one_of(values, ANY, NE0, GE0, GT0);
}

}  // namespace sign

namespace unit {

// As with the signs, the tables below depend on both the number and the order of the classes.
constexpr int COUNT = 6;
constexpr UnitClass ANY = UnitClass::UNKNOWN, ONE = UnitClass::ONE, NIL = UnitClass::ZERO, NEG = UnitClass::MINUS_ONE,
                    TOP = UnitClass::ZERO_TO_ONE, LOW = UnitClass::MINUS_ONE_TO_ZERO;

// clang-format off
constexpr UnitClass ABSOLUTE[COUNT]  = {ANY, ONE, NIL, ONE, TOP, TOP};
// The ranges trade places, as do 1 and -1, while zero stays.
constexpr UnitClass NEGATED[COUNT]   = {ANY, NEG, NIL, ONE, LOW, TOP};
constexpr UnitClass SATURATED[COUNT] = {TOP, ONE, NIL, NIL, TOP, NIL};
// For scales above zero. Doubling takes 1 to 2 and may take 0.75 to 1.5, so only zero keeps its
// class.
constexpr UnitClass ENLARGED[COUNT]  = {ANY, ANY, NIL, ANY, ANY, ANY};
// For scales below zero. Halving takes 1 to 0.5, which is no longer ONE but lies within
// ZERO_TO_ONE; the ranges shrink within themselves.
constexpr UnitClass REDUCED[COUNT]   = {ANY, TOP, NIL, LOW, TOP, LOW};

// By Combination.
constexpr UnitClass COMBINED[][COUNT][COUNT] = {
    {{ANY, ANY, ANY, ANY, ANY, ANY},  // a + b
     {ANY, ANY, ONE, NIL, ANY, TOP},
     {ANY, ONE, NIL, NEG, TOP, LOW},
     {ANY, NIL, NEG, ANY, LOW, ANY},
     {ANY, ANY, TOP, LOW, ANY, ANY},
     {ANY, TOP, LOW, ANY, ANY, ANY}},

    {{ANY, ANY, NIL, ANY, ANY, ANY},  // a * b
     {ANY, ONE, NIL, ANY, TOP, LOW},
     {NIL, NIL, NIL, NIL, NIL, NIL},
     {ANY, ANY, NIL, ANY, ANY, ANY},
     {ANY, TOP, NIL, ANY, ANY, ANY},
     {ANY, LOW, NIL, ANY, ANY, ANY}},

    {{ANY, ANY, ANY, ANY, ANY, ANY},  // max(a, b)
     {ANY, ONE, ONE, ONE, ONE, ONE},
     {ANY, ONE, NIL, NIL, TOP, TOP},
     {ANY, ONE, NIL, NEG, TOP, LOW},
     {ANY, ONE, TOP, TOP, TOP, TOP},
     {ANY, ONE, NIL, LOW, TOP, LOW}},

    {{ANY, ANY, ANY, ANY, ANY, ANY},  // min(a, b)
     {ANY, ONE, NIL, NEG, TOP, LOW},
     {ANY, NIL, NIL, NEG, NIL, LOW},
     {ANY, NEG, NEG, NEG, NEG, NEG},
     {ANY, TOP, NIL, NEG, TOP, LOW},
     {ANY, LOW, LOW, NEG, LOW, LOW}},

    {{ANY, ANY, ANY, ANY, ANY, ANY},  // a or b
     {ANY, ONE, TOP, ANY, TOP, ANY},
     {ANY, TOP, NIL, LOW, TOP, LOW},
     {ANY, ANY, LOW, NEG, ANY, LOW},
     {ANY, TOP, TOP, ANY, TOP, ANY},
     {ANY, ANY, LOW, LOW, ANY, LOW}},
};
// clang-format on

}  // namespace unit

template <typename Number>
SignClass sign_of(Number value) {
  // -0.0 compares equal to 0 and counts as ZERO. A NaN fails all three tests and ends up UNKNOWN.
  if (value == 0) return SignClass::ZERO;
  if (value < 0) return SignClass::NEGATIVE;
  return value > 0 ? SignClass::POSITIVE : SignClass::UNKNOWN;
}

template <typename Class>
Class under_modifiers(Class values, const IrOperand& source, const Class* absolute, const Class* negated) {
  // The absolute value comes before the negation, so that both together mean -|x|: NEGATIVE turns
  // into POSITIVE and then back into NEGATIVE.
  if (source.absolute) values = absolute[number_of(values)];
  return source.negate ? negated[number_of(values)] : values;
}

}  // namespace

SignClass classify_sign(float value) { return sign_of(value); }
SignClass classify_sign(int32_t value) { return sign_of(value); }

UnitClass classify_unit(float value) {
  if (value == 0.0f) return UnitClass::ZERO;
  if (value == 1.0f) return UnitClass::ONE;
  if (value == -1.0f) return UnitClass::MINUS_ONE;
  // The ends have been dealt with above, so the bounds are strict here. The class itself includes
  // them: a choice between ONE and ZERO is also ZERO_TO_ONE.
  if (value > 0.0f && value < 1.0f) return UnitClass::ZERO_TO_ONE;
  return value > -1.0f && value < 0.0f ? UnitClass::MINUS_ONE_TO_ZERO : UnitClass::UNKNOWN;
}

SignClass combine(Combination how, SignClass a, SignClass b) {
  // Combination picks the table, so the tables must stand in the order of its enumerators; a picks
  // the row and b the column. The SUM of NEGATIVE and NOT_POSITIVE is NEGATIVE.
  return sign::COMBINED[number_of(how)][number_of(a)][number_of(b)];
}

UnitClass combine(Combination how, UnitClass a, UnitClass b) {
  // Read in the same way: the SUM of ONE and MINUS_ONE_TO_ZERO lies between 0 and 1, hence
  // ZERO_TO_ONE.
  return unit::COMBINED[number_of(how)][number_of(a)][number_of(b)];
}

SignClass modified(SignClass sign, const IrOperand& source) {
  return under_modifiers(sign, source, sign::ABSOLUTE, sign::NEGATED);
}

UnitClass modified(UnitClass unit, const IrOperand& source) {
  return under_modifiers(unit, source, unit::ABSOLUTE, unit::NEGATED);
}

UnitClass scaled(UnitClass unit, int output_scale) {
  if (output_scale == 0) return unit;
  return (output_scale > 0 ? unit::ENLARGED : unit::REDUCED)[number_of(unit)];
}

SignClass saturated(SignClass sign) { return sign::SATURATED[number_of(sign)]; }
UnitClass saturated(UnitClass unit) { return unit::SATURATED[number_of(unit)]; }
SignClass without_zero(SignClass sign) { return sign::WITHOUT_ZERO[number_of(sign)]; }

std::optional<bool> decide_compare(SignClass a, CompareKind kind, SignClass b) {
  // An UNKNOWN value may be a NaN, which the trial values below do not represent.
  if (a == SignClass::UNKNOWN || b == SignClass::UNKNOWN || kind == CompareKind::NONE) return {};
  std::optional<bool> outcome;
  // Tries -1, 0 and 1 for each side as representatives of their signs, and has an answer only if
  // all admitted pairs agree. NOT_POSITIVE > NOT_NEGATIVE tries -1 and 0 against 0 and 1, fails
  // each time and is decided as false. With >= the pair of zeros holds and the others do not, so
  // nothing is decided.
  for (int left : from_to(-1, 1)) {
    for (int right : from_to(-1, 1)) {
      if (!sign::admits(a, left) || !sign::admits(b, right)) continue;
      // Two values on the same side of zero may stand in any order.
      if (left == right && left != 0) return {};
      const bool holds = evaluate_compare(kind, left, right);
      // The first pair has no earlier outcome to differ from, so value_or compares it with itself
      // and lets it through.
      if (outcome.value_or(holds) != holds) return {};
      outcome = holds;
    }
  }
  return outcome;
}

}  // namespace tessu::compiler
