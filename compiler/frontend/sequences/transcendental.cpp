/*
 * Expands input instructions for reciprocals, normalising, exponentials, logarithms and
 * trigonometry into short runs of IR instructions. The sequences read their sources and control
 * from the Expansion, emit helper values through it and end by writing the result there. Functions
 * of one number read lane W of their source by way of argument. Where the control selects the
 * behaviour at zero, it indexes an opcode table through choose. Arc cosine and arc sine share one
 * polynomial for the magnitude and restore the sign afterwards.
 */
#include "compiler/core/registers/literal_pool.h"
#include "compiler/frontend/sequences/canned_sequences.h"

namespace tessu::compiler::sequences {
namespace {

constexpr float PI = 3.141593f;
constexpr float HALF_PI = 1.570796f;
constexpr float TWO_PI = 6.283185f;
constexpr float TURNS_PER_RADIAN = 0.1591549f;
constexpr float LOG2_OF_E = 1.442695f;
constexpr float LN_OF_2 = 0.6931472f;
constexpr float LOWEST_FLOAT = -3.402823e+38f;

// Each in the order of il::AtZero.
constexpr Opcode RECIPROCALS[] = {Opcode::RECIPROCAL_V0, Opcode::RECIPROCAL_V1, Opcode::RECIPROCAL, Opcode::RECIPROCAL};
constexpr Opcode INVERSE_ROOTS[] = {Opcode::RSQRT_V0, Opcode::RSQRT_V1, Opcode::RSQRT, Opcode::RSQRT};
// One opcode serves the last three zero rules, but the table still needs an entry for each, since
// the control is the index.
constexpr Opcode LOGARITHMS[] = {Opcode::LOG2_V0, Opcode::LOG2, Opcode::LOG2, Opcode::LOG2};

IrOperand argument(const Expansion& e, int i = 0) { return splat(e.source(i), W); }

// acos(|x|) = sqrt(1 - |x|) p(|x|), for a cubic p.
IrOperand arc_cosine_of_magnitude(Expansion& e) {
  // Clamping to 0..1 keeps 1 - |x| from going negative, where the root below has no real value.
  const IrOperand x = e.scalar(Opcode::MAX, {e.scalar(Opcode::MIN, {argument(e).abs(), 1.0f}), 0.0f});
  // Horner's scheme, highest power first. For |x| = 0.75 the three steps give 0.0602, -0.1670 and
  // 1.4455; times the root of 0.25 that makes 0.7228.
  IrOperand p = e.scalar(Opcode::MAD, {-0.0187293f, x, 0.07426099f});
  p = e.scalar(Opcode::MAD, {p, x, -0.2121144f});
  p = e.scalar(Opcode::MAD, {p, x, 1.570729f});
  // Both forms make 0 of 0, and so the root is right there too.
  const IrOperand inverse_root = e.scalar(Opcode::RSQRT_V1, {e.scalar(Opcode::ADD, {1.0f, -x})});
  return e.scalar(Opcode::MUL, {e.scalar(Opcode::RECIPROCAL_V1, {inverse_root}), p});
}

}  // namespace

void reciprocal(Expansion& e) { e.write(e.choose(RECIPROCALS, e.control), {argument(e)}); }

void reciprocal_sqrt(Expansion& e) { e.write(e.choose(INVERSE_ROOTS, e.control), {argument(e)}); }

void divide(Expansion& e) {
  const IrOperand inverse = e.code.temporary();
  for (int lane : ALL_LANES) {
    // One reciprocal for each lane: a divisor (2, 4, 8, 1) becomes (0.5, 0.25, 0.125, 1) before
    // the single multiplication.
    e.code.emit(e.choose(RECIPROCALS, e.control), into(inverse, lane), {splat(e.source(1), lane)});
  }
  e.write(Opcode::MUL, {e.source(0), inverse});
}

// The product keeps its rule for zero in every mode, so that a vector of length 0 stays one.
void normalise(Expansion& e) {
  const IrOperand a = e.source(0);
  const IrOperand square =
      e.compute(il::NormaliseControl::FourLanes::get(e.control) ? Opcode::DOT4 : Opcode::DOT3, {a, a});
  const Opcode inverse_root = e.choose(INVERSE_ROOTS, il::NormaliseControl::WhenZero::get(e.control));
  // For a = (3, 0, 4) the square is 25 and its inverse root 0.2, giving (0.6, 0, 0.8). Lane W is
  // scaled too, even when DOT3 left it out of the length.
  e.result().write(e.code.make(Opcode::MUL, {}, {splat(e.compute(inverse_root, {splat(square, X)}), W), a}));
}

// e^x = 2^(x log2 e), with EXP2 reading lane W of the product.
void exp(Expansion& e) { e.write(Opcode::EXP2, {splat(e.compute(Opcode::MUL, {e.source(0), LOG2_OF_E}), W)}); }

void exp2_parts(Expansion& e) {
  // The result is written in four steps, so x is copied first and stays readable even if the
  // destination is its own register.
  const IrOperand x = e.code.copy(argument(e));
  // x minus its fraction is x rounded down. For x = 2.5 the lanes become 2^2 = 4, 0.5, 2^2.5 =
  // 5.657 and 1.
  const IrOperand whole = e.compute(Opcode::ADD, {x, -e.compute(Opcode::FRACTION, {x})});
  e.write(Opcode::EXP2, {splat(whole, X)}, Lanes("x"));
  e.write(Opcode::SCALAR_FRACTION, {splat(x, W)}, Lanes("y"));
  e.write(Opcode::EXP2, {splat(x, W)}, Lanes("z"));
  e.write(Opcode::MOVE, {1.0f}, Lanes("w"));
}

void log(Expansion& e) {
  const IrOperand x = argument(e);
  const IrOperand magnitude = e.scalar(Opcode::SELECT_GREATER, {x, x, -x});
  const IrOperand ln = e.scalar(Opcode::MUL, {e.scalar(e.choose(LOGARITHMS, e.control), {magnitude}), LN_OF_2});
  // The select tests x against 0, so a zero argument gives the lowest float whichever logarithm
  // was chosen. For x = -8 the magnitude is 8 and the result 3 * 0.6931 = 2.079.
  e.write(Opcode::SELECT_EQUAL, {x, LOWEST_FLOAT, ln});
}

void log2(Expansion& e) { e.write(e.choose(LOGARITHMS, e.control), {argument(e)}); }

void log2_parts(Expansion& e) {
  const IrOperand x = argument(e);
  const IrOperand logarithm = e.scalar(e.choose(LOGARITHMS, e.control), {x});
  // Rounds the logarithm down. For x = 12 it is 3.585, the exponent 3 and the mantissa 12 / 8 =
  // 1.5, so the parts are (3, 1.5, 3.585, 1).
  const IrOperand exponent = e.scalar(Opcode::ADD, {logarithm, -e.scalar(Opcode::FRACTION, {logarithm})});
  const IrOperand mantissa =
      e.scalar(Opcode::MUL, {e.scalar(Opcode::RECIPROCAL, {e.scalar(Opcode::EXP2, {exponent})}), x});

  // Starting from 1 in all lanes settles W, which no later step writes.
  const IrOperand parts = e.code.copy(1.0f);
  e.code.move(into(parts, X), exponent);
  // An x that is not above 0 gets the mantissa 1.
  e.code.emit(Opcode::SELECT_GREATER, into(parts, Y), {x, mantissa, 1.0f});
  e.code.move(into(parts, Z), logarithm);
  e.write(Opcode::MOVE, {parts});
}

void power(Expansion& e) {
  // x^y = 2^(y log2 x): for 3 squared, 2 * 1.585 = 3.17 and 2^3.17 = 9.
  const IrOperand logarithm = e.code.compute_lane(W, Opcode::LOG2_V0, {argument(e)});
  e.write(Opcode::EXP2, {e.scalar(Opcode::MUL, {argument(e, 1), logarithm})});
}

// The four constants share one register.
void reduce_angle(Expansion& e) {
  const IrOperand k = float_literal(e.unit, PI, TWO_PI, TURNS_PER_RADIAN, 0.5f);
  // Adding half a turn before taking the fraction centres the result, which runs from -PI up to
  // PI. An angle of 7 is 1.114 turns, the fraction of 1.614 is 0.614, and 0.614 * TWO_PI - PI is
  // about 0.717.
  const IrOperand turn = e.compute(Opcode::FRACTION, {e.compute(Opcode::MAD, {e.source(0), splat(k, Z), splat(k, W)})});
  e.write(Opcode::MAD, {turn, splat(k, Y), -splat(k, X)});
}

void cosine_sine(Expansion& e) {
  // The sine is emitted after lane x of the result is written, so both read a copy of the angle.
  const IrOperand angle = splat(e.code.copy(e.source(0)), W);
  e.write(Opcode::COSINE, {angle}, Lanes("x"));
  e.write(Opcode::SINE, {angle}, Lanes("y"));
}

void tangent(Expansion& e) {
  const IrOperand x = argument(e);
  e.write(Opcode::MUL, {e.scalar(Opcode::SINE, {x}), e.scalar(Opcode::RECIPROCAL, {e.scalar(Opcode::COSINE, {x})})});
}

void arc_cosine(Expansion& e) {
  const IrOperand angle = arc_cosine_of_magnitude(e);
  // acos(-x) = PI - acos(x): for -0.75 this is 3.1416 - 0.7228 = 2.4188.
  e.write(Opcode::SELECT_GREATER_EQUAL, {argument(e), angle, e.scalar(Opcode::ADD, {PI, -angle})});
}

void arc_sine(Expansion& e) {
  // asin(|x|) is HALF_PI - acos(|x|); the select then negates it for negative x, as the function
  // is odd.
  const IrOperand angle = e.scalar(Opcode::ADD, {-arc_cosine_of_magnitude(e), HALF_PI});
  e.write(Opcode::SELECT_GREATER_EQUAL, {argument(e), angle, -angle});
}

// x (1 + a x^2) / (1 + b x^2 + c x^4)
void arc_tangent(Expansion& e) {
  // The quotient is meant for -1..1, so a larger argument gets the value at the nearer end: 5
  // gives 1.43158 / 1.82276 = 0.7854, the same as 1.
  const IrOperand x = e.scalar(Opcode::MAX, {e.scalar(Opcode::MIN, {argument(e), 1.0f}), -1.0f});
  const IrOperand square = e.scalar(Opcode::MUL, {x, x});
  const IrOperand numerator = e.scalar(Opcode::MUL, {x.abs(), e.scalar(Opcode::MAD, {0.4315797f, square, 1.0f})});
  const IrOperand denominator =
      e.scalar(Opcode::MAD, {square, e.scalar(Opcode::MAD, {0.05831938f, square, 0.7644395f}), 1.0f});
  const IrOperand angle = e.scalar(Opcode::MUL, {numerator, e.scalar(Opcode::RECIPROCAL, {denominator})});
  // The numerator used |x|, so the sign comes back here.
  e.write(Opcode::SELECT_GREATER, {x, angle, -angle});
}

}  // namespace tessu::compiler::sequences
