/*
 * Emits the instructions that turn a cube-map direction into a face and a point on it, and on
 * request carries gradients over to that point. expand_cube_coordinates emits CUBE first and keeps
 * its result in a register of its own, because the coordinate register is then overwritten.
 * project_gradients works from that saved result and its reciprocal, so it can run after the
 * overwrite.
 */
#include "compiler/frontend/expansions/cube_coordinates.h"

namespace tessu::compiler {
namespace {

// A minor component over twice the major one lies between -0.5 and 0.5, so s and t run from 1 to
// 2. The direction (4, 2, 1) falls on face 0 and gives s = -1/8 + 1.5 = 1.375 and t = -2/8 + 1.5 =
// 1.25.
constexpr float FACE_CENTRE = 1.5f;

// Faces 0 to 2 lie along the positive axes, and 3 to 5 along the negative ones.
constexpr int AXIS_COUNT = 3;
constexpr int POSITIVE_Y_FACE = 1;
constexpr int NEGATIVE_Z_FACE = 5;

// The scale is a power of two applied to the result: -1 halves it, 1 doubles it.
IrOperand scaled(CodeBuilder& code, int output_scale, Opcode opcode, Terms sources) {
  const IrOperand result = code.temporary();
  code.emit(opcode, into(result, X), sources).output_scale = static_cast<int8_t>(output_scale);
  return splat(result, X);
}

// By the quotient rule:  d(minor / major) = (major d minor - minor d major) / major^2
void project_gradients(CodeBuilder& code, const IrOperand& cube, const IrOperand& inverse, Sources gradients) {
  const auto choose = [&](const Term& zero, const Term& if_so, const Term& if_not) {
    return code.scalar(Opcode::INT_SELECT_EQUAL, {zero, if_so, if_not});
  };
  const IrOperand face = splat(cube, W);
  const IrOperand major = scaled(code, -1, Opcode::MOVE, {splat(cube, Z)});
  // Doubling accounts for the 2 in the divisor of (s, t): a major component of 4 has inverse 1/8,
  // and 2/64 = 1 / (2 * 4^2).
  const IrOperand inverse_square = scaled(code, 1, Opcode::MUL_IEEE, {inverse, inverse});

  const IrOperand negative = code.scalar(Opcode::INT_SUBTRACT, {face, AXIS_COUNT});
  // Folds the face to its axis: face 4 gives negative = 1, hence axis 1; face 1 gives -2 and stays
  // 1.
  const IrOperand axis = code.scalar(Opcode::INT_SELECT_GREATER_EQUAL, {negative, negative, face});
  const IrOperand along_y = code.scalar(Opcode::INT_EQUAL, {axis, Y});
  // Nonzero means flipped: s runs against its axis on faces 0 and 5, t on all faces but 1.
  const IrOperand s_flipped = choose(face, -1, code.scalar(Opcode::INT_EQUAL, {face, NEGATIVE_Z_FACE}));
  const IrOperand t_flipped = code.scalar(Opcode::INT_NOT_EQUAL, {face, POSITIVE_Y_FACE});

  for (const IrOperand& g : gradients) {
    IrOperand d_major = choose(along_y, choose(axis, splat(g, X), splat(g, Z)), splat(g, Y));
    d_major = code.scalar(Opcode::INT_SELECT_GREATER_EQUAL, {negative, -d_major, d_major});
    const IrOperand ds = choose(axis, splat(g, Z), splat(g, X));
    const IrOperand dt = choose(along_y, splat(g, Y), splat(g, Z));

    const IrOperand d_minor = code.temporary();
    code.emit(Opcode::INT_SELECT_EQUAL, into(d_minor, X), {s_flipped, ds, -ds});
    code.emit(Opcode::INT_SELECT_EQUAL, into(d_minor, Y), {t_flipped, dt, -dt});
    const Lanes st("xy");
    const IrOperand first = code.compute(Opcode::MUL_IEEE, {d_minor, major}, st);
    const IrOperand numerator = code.compute(Opcode::MAD_IEEE, {-swizzle(cube, "yxxy"), d_major, first}, st);
    // The gradient register is overwritten last, since d_major, ds and dt read its lanes.
    code.emit(Opcode::MUL_IEEE, into(g, st), {numerator, inverse_square});
  }
}

}  // namespace

void expand_cube_coordinates(CodeBuilder& code, const IrOperand& coordinate, Sources gradients) {
  // (t, s, twice the major component, face)
  const IrOperand cube = code.compute(Opcode::CUBE, {swizzle(coordinate, "zzxy"), swizzle(coordinate, "yxzz")});
  const IrOperand inverse = code.compute_lane(Z, Opcode::RECIPROCAL, {splat(cube, Z).abs()});
  code.emit(Opcode::MAD, into(coordinate, Lanes("xy")), {swizzle(cube, "yxxx"), inverse, FACE_CENTRE});
  code.move(into(coordinate, Z), splat(cube, W));

  if (gradients.size() > 0 && code.unit().option_enabled(Option::CUBE_GRADIENTS)) {
    project_gradients(code, cube, inverse, gradients);
  }
}

}  // namespace tessu::compiler
