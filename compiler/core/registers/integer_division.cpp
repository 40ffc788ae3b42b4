/*
 * Builds the instruction sequence for an unsigned quotient or remainder at the place where the
 * given CodeBuilder stands. The refined reciprocal times the numerator gives a trial quotient,
 * from which the trial remainder follows, and one comparison of that remainder with the
 * denominator decides on the correction. INT_SELECT_EQUAL picks its second source where the first
 * is zero, and its third elsewhere.
 */
#include "compiler/core/registers/integer_division.h"

namespace tessu::compiler {
namespace {

constexpr int32_t ALL_ONES = -1;

// The wide multiplier and the reciprocal take one lane at a time.
IrOperand by_lane(CodeBuilder& code, Opcode opcode, Sources sources) {
  const IrOperand result = code.temporary();
  // Each step writes one lane of the shared temporary and reads its sources with that lane
  // replicated.
  for (int lane : ALL_LANES) {
    IrInstruction& step = code.make(opcode, into(result, lane), {});
    int i = 0;
    for (const IrOperand& source : sources) step.set_source(++i, splat(source, lane));
    code.place(step);
  }
  return result;
}

// With r the estimate, e = |2^32 - d r| is its error, and r +- (e r >> 32) the better one.
IrOperand refined_reciprocal(CodeBuilder& code, const IrOperand& d) {
  const IrOperand r = by_lane(code, Opcode::UINT_RECIPROCAL, {d});
  const IrOperand low = by_lane(code, Opcode::UINT_MUL, {d, r});
  // The high word is zero when d r stays below 2^32. The error is then 2^32 - d r, which in 32
  // bits is 0 - low; otherwise it is low itself.
  const IrOperand overshot = by_lane(code, Opcode::UINT_MUL_HIGH, {d, r});
  const IrOperand error =
      code.compute(Opcode::INT_SELECT_EQUAL, {overshot, code.compute(Opcode::INT_SUBTRACT, {0, low}), low});
  const IrOperand correction = by_lane(code, Opcode::UINT_MUL_HIGH, {error, r});
  const IrOperand smaller = code.compute(Opcode::INT_SUBTRACT, {r, correction});
  const IrOperand larger = code.compute(Opcode::INT_ADD, {correction, r});
  // An estimate that was too small is raised by the correction, and one that overshot is lowered.
  return code.compute(Opcode::INT_SELECT_EQUAL, {overshot, larger, smaller});
}

}  // namespace

void expand_integer_division(CodeBuilder& code, const Destination& dest, const IrOperand& numerator,
                             const IrOperand& denominator, DivisionResult wanted) {
  const IrOperand quotient = by_lane(code, Opcode::UINT_MUL_HIGH, {refined_reciprocal(code, denominator), numerator});
  const IrOperand remainder =
      code.compute(Opcode::INT_SUBTRACT, {numerator, by_lane(code, Opcode::UINT_MUL, {quotient, denominator})});

  const bool divides = wanted == DivisionResult::QUOTIENT;
  const IrOperand corrected = divides ? code.compute(Opcode::INT_ADD, {quotient, 1})
                                      : code.compute(Opcode::INT_SUBTRACT, {remainder, denominator});
  // With d = 3 and the reciprocal 1431655765, the numerator 9 gives quotient 2 and remainder 3.
  // Since 3 >= 3, they are corrected to 3 and 0. The numerator 10 gives 3 and 1, which stand.
  const IrOperand too_small = code.compute(Opcode::INT_GREATER_EQUAL_ALT, {remainder, denominator});
  const IrOperand exact =
      code.compute(Opcode::INT_SELECT_EQUAL, {too_small, divides ? quotient : remainder, corrected});
  // Chosen last, so that whatever the steps above made of a zero denominator is discarded.
  const IrOperand result = code.compute(Opcode::INT_SELECT_EQUAL, {denominator, ALL_ONES, exact});

  code.emit(divides ? Opcode::UINT_DIVIDE : Opcode::UINT_REMAINDER, dest,
            {code.compute(Opcode::SCALAR_MOVE, {numerator}), code.compute(Opcode::SCALAR_MOVE, {denominator}), result});
}

}  // namespace tessu::compiler
