/*
 * Computes what one opcode yields from its source lanes, without keeping any state. compute()
 * first refuses a control field without meaning, then asks four groups of opcodes in turn: one
 * result for every lane, a vector, a result from matrix rows, and lane by lane. Each group answers
 * nothing for opcodes outside it, and so does compute() when all four do. Callers apply modified()
 * to the sources beforehand and consult result_width() before storing, since lanes past that width
 * carry no result.
 */
#include "tests/models/tokens/operations.h"

#include "compiler/include/il/controls.h"

namespace tessu::test {
namespace {

using il::Opcode;

enum Lane { X, Y, Z, W };

// The language defines its functions with constants of this precision.
constexpr float PI = 3.141593f;
constexpr float HALF_PI = 1.570796f;
constexpr float TWO_PI = 6.283185f;
constexpr float TURNS_PER_RADIAN = 0.1591549f;
constexpr float LOG2_OF_E = 1.442695f;
constexpr float LOG_OF_2 = 0.6931472f;

Estimates splat(Estimate value) { return {value, value, value, value}; }

Estimate dot(const Estimates& a, const Estimates& b, int lanes) {
  Estimate sum = a[X] * b[X];
  for (int lane = Y; lane < lanes; ++lane) sum = sum + a[lane] * b[lane];
  return sum;
}

Estimates scaled(const Estimates& a, Estimate factor) {
  return {a[X] * factor, a[Y] * factor, a[Z] * factor, a[W] * factor};
}

Estimates difference(const Estimates& a, const Estimates& b) {
  return {a[X] - b[X], a[Y] - b[Y], a[Z] - b[Z], a[W] - b[W]};
}

Estimate minor_of(const Estimates& a, const Estimates& b, Lane i, Lane j) { return a[i] * b[j] - a[j] * b[i]; }

// Expands along the first row: each of its lanes multiplies the 3x3 determinant of the other rows
// without that column, with signs +, -, +, -. Needs four rows; the identity gives 1 * 1 and three
// zero terms.
Estimate determinant(const std::vector<Estimates>& rows) {
  const auto cofactor = [&](Lane i, Lane j, Lane k) {
    return rows[1][i] * minor_of(rows[2], rows[3], j, k) - rows[1][j] * minor_of(rows[2], rows[3], i, k) +
           rows[1][k] * minor_of(rows[2], rows[3], i, j);
  };
  return dot(rows[0], {cofactor(Y, Z, W), -cofactor(X, Z, W), cofactor(X, Y, W), -cofactor(X, Y, Z)}, 4);
}

Estimates matrix_product(const std::vector<Estimates>& sources, int lanes) {
  Estimates product;
  // Entry 0 is the vector and each later row fills one lane, so sources may hold at most five
  // entries. Three rows fill x, y and z, and result_width() keeps the unset w from being stored.
  for (size_t row = 1; row < sources.size(); ++row) product[row - 1] = dot(sources[0], sources[row], lanes);
  return product;
}

// Approximates the arc cosine of |a| by a polynomial times sqrt(1 - x). Clamping x to 1 keeps the
// root's argument from going negative. The result is 1.570729 at 0 and 0 at 1.
Estimate arc_cosine_of_size(Estimate a) {
  const Estimate x = min(abs(a), 1);
  return sqrt(1 - x) * ((-0.0187293f * x + 0.07426099f) * x * x - 0.2121144f * x + 1.570729f);
}

Estimate arc_cosine(Estimate a) {
  const Estimate angle = arc_cosine_of_size(a);
  // The rule acos(-x) = pi - acos(x) covers negative inputs: -1 has size 1, angle 0 and result
  // 3.141593.
  return choose(compare(a, Relation::GREATER_EQUAL, 0), angle, PI - angle);
}

Estimate arc_sine(Estimate a) {
  const Estimate angle = HALF_PI - arc_cosine_of_size(a);
  return choose(compare(a, Relation::GREATER_EQUAL, 0), angle, -angle);
}

Estimate arc_tangent(Estimate a) {
  const Estimate x = max(min(a, 1), -1);
  const Estimate square = x * x;
  return x * (0.4315797f * square + 1) / ((0.05831938f * square + 0.7644395f) * square + 1);
}

Estimate modulo(Estimate a, Estimate b) {
  // An exactly zero divisor returns a before any division takes place. Otherwise the truncated
  // quotient gives the result the sign of a: -7 and 3 give -7 - (-2 * 3) = -1.
  if (b.is_exactly(0)) return a;
  return choose(compare(b, Relation::EQUAL, 0), a, a - trunc(a / b) * b);
}

// Zero is a singular point of the logarithm, but every evaluation agrees on its clearly positive powers.
Estimate power(Estimate base, Estimate exponent) {
  const Verdict positive = compare(exponent, Relation::GREATER, 1e-3f);
  if (base.is_exactly(0) && positive.holds && positive.certain) return 0;
  return exp2(exponent * log2(base));
}

Estimates lighting(const Estimates& a) {
  constexpr float LARGEST_EXPONENT = 128;
  const Estimate highlight = power(a[Y], min(max(a[W], -LARGEST_EXPONENT), LARGEST_EXPONENT));
  // The highlight counts only if both a[X] and a[Y] are positive. (0.5, 0.5, 0, 2) gives (1, 0.5,
  // 0.25, 1), and with a[X] = -1 it gives (1, 0, 0, 1).
  const Estimate if_lit = choose(compare(a[Y], Relation::GREATER, 0), highlight, 0);
  return {1, max(a[X], 0), choose(compare(a[X], Relation::GREATER, 0), if_lit, 0), 1};
}

Estimates log2_parts(Estimate a) {
  const Estimate logarithm = log2(a);
  const Estimate exponent = blurred(floor(logarithm));
  return {exponent, a / exp2(exponent), logarithm, 1};
}

Estimates reflection(const Estimates& a, const Estimates& normal, uint32_t control) {
  // Scaling a by the normal's squared length replaces a division when the normal is not of unit
  // length. For a = (1, -1, 0, 0) and normal (0, 2, 0, 0) the result is (4, -4, 0, 0) - (0, -8, 0,
  // 0) = (4, 4, 0, 0), the mirrored vector times 4.
  const bool scales = il::ReflectControl::ScaledByNormal::get(control);
  return difference(scales ? scaled(a, dot(normal, normal, 4)) : a, scaled(normal, 2 * dot(a, normal, 4)));
}

// The lane holds the integer's bits.
Estimate to_integer(Estimate a) {
  // INT32_MAX becomes 2147483648 as a float, one more than an int32_t can hold, so this clamp
  // alone is not enough and the wider integer is capped again below.
  Estimate whole = trunc(max(min(a, static_cast<float>(INT32_MAX)), INT32_MIN));
  const int64_t number = static_cast<int64_t>(whole.value);
  whole.value = float_of(static_cast<uint32_t>(number > INT32_MAX ? INT32_MAX : number));
  return whole;
}

Relation value_relation(uint32_t control) {
  // The order has to follow the numbering of the control field. control_has_meaning() must have
  // passed first, or the index could run past the table.
  constexpr Relation RELATIONS[il::COMPARE_COUNT] = {Relation::NOT_EQUAL, Relation::EQUAL,      Relation::GREATER_EQUAL,
                                                     Relation::GREATER,   Relation::LESS_EQUAL, Relation::LESS};
  return RELATIONS[number_of(il::CompareControl::Compare::get(control))];
}

bool control_has_meaning(Opcode opcode, uint32_t control) {
  const bool has_relation = number_of(il::CompareControl::Compare::get(control)) < il::COMPARE_COUNT;
  switch (opcode) {
    case Opcode::SET_COMPARE: return has_relation;
    case Opcode::SELECT:
      return has_relation && number_of(il::CompareControl::Against::get(control)) < il::THRESHOLD_COUNT;
    default: return !takes_zero_mode(opcode) || control < il::AT_ZERO_COUNT;
  }
}

// The opcodes that treat each lane by itself.
std::optional<Estimate> compute_lane(Opcode opcode, uint32_t control, Estimate a, Estimate b, Estimate c) {
  switch (opcode) {
    case Opcode::MOVE:
    case Opcode::MOVE_ALIAS:
    case Opcode::MOVE_COLOUR:
    case Opcode::MOVE_EXPANDED:
    case Opcode::MOVE_MARKED: return a;
    // Control 0 rounds down and any other value to the nearest: 1.7 gives 1 or 2, and -2.5 gives
    // -3 or -2.
    case Opcode::MOVE_ADDRESS: return floor(control == 0 ? a : a + 0.5f);
    case Opcode::MOVE_IF_NONZERO: return choose(compare(a, Relation::NOT_EQUAL, 0), b, c);
    case Opcode::SELECT:
      return choose(compare(a, value_relation(control), value_of(il::CompareControl::Against::get(control))), b, c);
    case Opcode::SET_COMPARE: return choose(compare(a, value_relation(control), b), 1, 0);
    case Opcode::ADD: return a + b;
    case Opcode::SUBTRACT: return a - b;
    case Opcode::MULTIPLY: return a * b;
    case Opcode::MULTIPLY_ADD: return a * b + c;
    case Opcode::DIVIDE: return a / b;
    case Opcode::MODULO: return modulo(a, b);
    case Opcode::BLEND: return (b - c) * a + c;
    case Opcode::MINIMUM: return min(a, b);
    case Opcode::MAXIMUM: return max(a, b);
    // The upper bound is applied last, so c wins when the bounds cross.
    case Opcode::CLAMP: return min(max(a, b), c);
    case Opcode::ABSOLUTE: return abs(a);
    case Opcode::SIGN: return sign(a);
    case Opcode::FLOOR: return floor(a);
    case Opcode::CEILING: return blurred(-floor(-a));
    case Opcode::ROUND: return blurred(floor(a + 0.5f));
    case Opcode::TRUNCATE: return trunc(a);
    case Opcode::FRACTION: return fraction(a);
    case Opcode::FLOAT_TO_INTEGER: return to_integer(a);
    // Wraps the angle into -pi up to pi. For 4.712389 the turns are 0.75, adding 0.5 leaves the
    // fraction 0.25, and 1.570796 - 3.141593 is about -1.5708.
    case Opcode::REDUCE_ANGLE: return fraction(a * TURNS_PER_RADIAN + 0.5f) * TWO_PI - PI;

    // A run is one pixel among neighbours that are all alike.
    case Opcode::DERIVATIVE_X:
    case Opcode::DERIVATIVE_Y:
    case Opcode::DERIVATIVE_WIDTH: return 0;
    default: return std::nullopt;
  }
}

// The opcodes that give every lane the same result.
std::optional<Estimate> compute_scalar(Opcode opcode, const Estimates& a, const Estimates& b, const Estimates& c) {
  switch (opcode) {
    // One-lane inputs are taken from w, so the source's selectors decide which register lane
    // arrives there.
    case Opcode::RECIPROCAL: return reciprocal(a[W]);
    case Opcode::RECIPROCAL_SQRT: return reciprocal(sqrt(a[W]));
    case Opcode::SQRT: return sqrt(a[W]);
    case Opcode::POWER: return power(a[W], b[W]);
    case Opcode::EXP: return exp2(a[W] * LOG2_OF_E);
    case Opcode::EXP2: return exp2(a[W]);
    case Opcode::LOG: return log2(abs(a[W])) * LOG_OF_2;
    case Opcode::LOG2: return log2(a[W]);
    case Opcode::SINE: return sin(a[W]);
    case Opcode::COSINE: return cos(a[W]);
    case Opcode::TANGENT: return sin(a[W]) / cos(a[W]);
    case Opcode::ARC_SINE: return arc_sine(a[W]);
    case Opcode::ARC_COSINE: return arc_cosine(a[W]);
    case Opcode::ARC_TANGENT: return arc_tangent(a[W]);
    case Opcode::DOT2_ADD: return dot(a, b, 2) + c[Z];
    case Opcode::DOT3: return dot(a, b, 3);
    case Opcode::DOT4: return dot(a, b, 4);
    case Opcode::LENGTH: return sqrt(dot(a, a, 4));
    case Opcode::DISTANCE: return sqrt(dot(difference(a, b), difference(a, b), 4));
    default: return std::nullopt;
  }
}

std::optional<Estimates> compute_vector(Opcode opcode, uint32_t control, const Estimates& a, const Estimates& b,
                                        const Estimates& c) {
  switch (opcode) {
    case Opcode::CROSS: return Estimates{minor_of(a, b, Y, Z), minor_of(a, b, Z, X), minor_of(a, b, X, Y)};
    case Opcode::DISTANCE_VECTOR: return Estimates{1, a[Y] * b[Y], a[Z], b[W]};
    // For 2.5 this is about (4, 0.5, 5.657, 1); the first lane times 2 to the power of the second
    // is the third.
    case Opcode::EXP2_PARTS: return Estimates{exp2(blurred(floor(a[W]))), fraction(a[W]), exp2(a[W]), 1};
    case Opcode::LOG2_PARTS: return log2_parts(a[W]);
    case Opcode::COSINE_SINE:
    case Opcode::COSINE_SINE_ALIAS: return Estimates{cos(a[W]), sin(a[W])};
    case Opcode::LIGHTING: return lighting(a);
    case Opcode::REFLECT: return reflection(a, b, control);
    case Opcode::FACE_FORWARD: return scaled(c, choose(compare(dot(a, b, 4), Relation::GREATER_EQUAL, 0), -1, 1));
    case Opcode::NORMALISE:
      // The length may come from three lanes, but all four are scaled by it: (3, 4, 0, 10) then
      // becomes (0.6, 0.8, 0, 2).
      return scaled(a, reciprocal(sqrt(dot(a, a, il::NormaliseControl::FourLanes::get(control) ? 4 : 3))));
    default: return std::nullopt;
  }
}

std::optional<Estimates> compute_from_rows(Opcode opcode, const std::vector<Estimates>& sources) {
  switch (opcode) {
    case Opcode::DETERMINANT: return splat(determinant(sources));
    case Opcode::MATRIX_4X4:
    case Opcode::MATRIX_4X3: return matrix_product(sources, 4);
    case Opcode::MATRIX_3X4:
    case Opcode::MATRIX_3X3:
    case Opcode::MATRIX_3X2: return matrix_product(sources, 3);
    default: return std::nullopt;
  }
}

}  // namespace

// The steps run in a fixed order because they do not commute: selection, complement, bias,
// doubling and sign in each lane, then the division, then absolute, negate and saturate. Bias with
// doubling maps 0.75 to (0.75 - 0.5) * 2 = 0.5, and absolute with negate gives -|v|.
std::optional<Estimates> modified(const Estimates& lanes, const il::SourceModifier& modifier) {
  Estimates result;
  for (int lane = X; lane <= W; ++lane) {
    if (modifier.selectors[lane] > il::Selector::ONE) return std::nullopt;
    const Estimate choices[] = {lanes[X], lanes[Y], lanes[Z], lanes[W], 0, 1};
    Estimate value = choices[number_of(modifier.selectors[lane])];
    if (modifier.complement) value = 1 - value;
    if (modifier.bias) value = value - 0.5f;
    if (modifier.times_two) value = value * 2;
    result[lane] = modifier.sign ? sign(value) : value;
  }
  // The divisor's number is also its lane. Number 2 divides x and y by z, and z itself stays as it
  // is, intact for each division; 0 or a value past W divides nothing.
  const int divisor = modifier.divisor <= il::Divisor::W ? number_of(modifier.divisor) : 0;
  for (int lane = X; lane < divisor; ++lane) result[lane] = result[lane] / result[divisor];
  for (int lane = X; lane <= W; ++lane) {
    if (modifier.absolute) result[lane] = abs(result[lane]);
    if (modifier.negate[lane]) result[lane] = -result[lane];
    if (modifier.saturate) result[lane] = saturate(result[lane]);
  }
  return result;
}

std::optional<Relation> branch_relation(uint32_t control) {
  switch (il::BranchControl::Compare::get(control)) {
    case il::BranchCompare::NOT_EQUAL: return Relation::NOT_EQUAL;
    case il::BranchCompare::EQUAL: return Relation::EQUAL;
    case il::BranchCompare::GREATER: return Relation::GREATER;
    case il::BranchCompare::GREATER_EQUAL: return Relation::GREATER_EQUAL;
    case il::BranchCompare::LESS_EQUAL: return Relation::LESS_EQUAL;
    case il::BranchCompare::LESS: return Relation::LESS;
  }
  return std::nullopt;
}

bool takes_zero_mode(Opcode opcode) {
  return opcode == Opcode::DIVIDE || opcode == Opcode::RECIPROCAL || opcode == Opcode::RECIPROCAL_SQRT ||
         opcode == Opcode::LOG || opcode == Opcode::LOG2 || opcode == Opcode::LOG2_PARTS;
}

int result_width(Opcode opcode) {
  switch (opcode) {
    case Opcode::COSINE_SINE:
    case Opcode::COSINE_SINE_ALIAS:
    case Opcode::MATRIX_3X2: return 2;
    case Opcode::CROSS:
    case Opcode::MATRIX_4X3:
    case Opcode::MATRIX_3X3: return 3;
    default: return il::LANE_COUNT;
  }
}

std::optional<Estimates> compute(Opcode opcode, uint32_t control, const std::vector<Estimates>& sources) {
  if (!control_has_meaning(opcode, control)) return std::nullopt;
  // Missing sources become default estimates, so opcodes with fewer than three can share the same
  // helpers. Matrix rows past the third are reached through the full list.
  const auto source = [&](size_t i) { return i < sources.size() ? sources[i] : Estimates{}; };
  const Estimates a = source(0), b = source(1), c = source(2);

  if (const auto scalar = compute_scalar(opcode, a, b, c)) return splat(*scalar);
  if (const auto vector = compute_vector(opcode, control, a, b, c)) return vector;
  if (const auto vector = compute_from_rows(opcode, sources)) return vector;
  Estimates result;
  for (int lane = X; lane <= W; ++lane) {
    const auto value = compute_lane(opcode, control, a[lane], b[lane], c[lane]);
    if (!value) return std::nullopt;
    result[lane] = *value;
  }
  return result;
}

}  // namespace tessu::test
