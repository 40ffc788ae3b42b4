/*
 * Moves factors of two out of adds, multiplies and mads into the instruction's output scale. The
 * value walk calls it on the way down, so a fold happens before the sources are visited.
 */
#include "compiler/opt/combine/walks/scale_arithmetic.h"

#include <cmath>

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/terms.h"

namespace tessu::compiler {
namespace {

// Changes the scale only on success, so callers ask this last and must then rewrite the sources to
// match. Scales add up: an instruction already at 2^1 that takes on 1 more ends at 2^2.
bool take_on_scale(IrInstruction& instruction, int scale) {
  const int combined = instruction.output_scale + scale;
  if (!instruction.unit().target().literal_in_range(combined)) return false;
  instruction.output_scale = static_cast<int8_t>(combined);
  return true;
}

void fold_doubling(IrInstruction& add) {
  if (add.source(1).same_as(add.source(2)) && take_on_scale(add, 1)) add.rebuild(Opcode::MOVE, {add.source(1)});
}

void fold_power_of_two(IrInstruction& multiply) {
  const int k = number_in(term_of(multiply, 1)) ? 1 : 2;
  const std::optional<float> factor = number_in(term_of(multiply, k));
  const std::optional<int> scale = factor ? scale_shift_code(std::fabs(*factor)) : std::nullopt;
  if (scale && take_on_scale(multiply, *scale)) {
    // The scale holds only the magnitude, so a negative factor passes its sign to the other
    // operand.
    multiply.rebuild(Opcode::MOVE, {multiply.source(other_source(k)).negated_if(*factor < 0)});
  }
}

// With x = 3, 2x + 1 is 7, and so is (3 + 0.5) * 2. The sign of the addend carries over to the
// 0.5.
void fold_twice_and_one(IrInstruction& mad) {
  const std::optional<float> addend = number_in(term_of(mad, 3));
  if (!addend || std::fabs(*addend) != 1.0f) return;

  const auto is_two = [&](int k) { return selects_number(term_of(mad, k), 2); };
  const int k = is_two(1) ? 1 : 2;
  if (!is_two(k) || !take_on_scale(mad, 1)) return;
  mad.rebind_source(k, float_literal(mad.unit(), 1.0f).negated_if(mad.source(k).negate));
  mad.rebind_source(3, float_literal(mad.unit(), 0.5f).negated_if(*addend < 0));
}

}  // namespace

void fold_scale_arithmetic(IrInstruction& instruction) {
  if (instruction.is_pinned() || !all_sources_defined(instruction)) return;
  // Doubling needs no literal, so it comes before the check for targets that do not allow literal
  // sources.
  if (instruction.is(Opcode::ADD)) return fold_doubling(instruction);
  if (!instruction.unit().target().traits.allows_literal_sources) return;
  if (instruction.is(Opcode::MUL)) return fold_power_of_two(instruction);
  if (instruction.is(Opcode::MAD)) fold_twice_and_one(instruction);
}

}  // namespace tessu::compiler
