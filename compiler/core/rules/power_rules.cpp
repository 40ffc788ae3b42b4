/*
 * Matches exp2(factor * log2(x)) and either rewrites the exponential or reports the register that
 * holds its exponent. rewrite_power_of_log gathers the factor as a float, from the number in the
 * product and the output scales on the way, and acts on a few exact values. record_power_constant
 * is for exponents without a known value, and compares two exponentials linked by a merge. Both
 * reach the logarithm through power_of, and an empty optional at any step means no match.
 */
#include "compiler/core/rules/power_rules.h"

#include "compiler/core/context/result_writers.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rules/algebra.h"
#include "compiler/opt/combine/operand_matching.h"

namespace tessu::compiler {
namespace {

struct Power {
  IrOperand base;
  float exponent;
};

struct ConstantPower {
  const IrInstruction* base;
  const IrInstruction* exponent;
};

// The logarithm that writes just this channel, with nothing but logarithms in front of it.
IrInstruction* find_log2_in_merge_chain(IrInstruction* link, int channel) {
  for (; link; link = link->merge_producer()) {
    const bool is_logarithm =
        link->is(Opcode::LOG2_V0) || (link->is(Opcode::LOG2) && !link->unit().compiler().target_strict_mode());
    if (!is_logarithm || link->source(1).negate || link->saturate) break;
    // A link that writes the channel along with others ends the search with nothing, as older
    // links no longer supply that channel.
    if (link->writes_lane(channel)) return link->written_lanes().single() == channel ? link : nullptr;
  }
  return nullptr;
}

// exp2(factor * term), where the term is a logarithm.
std::optional<Power> power_of(const IrInstruction& exponential, const IrOperand& term, float factor) {
  const int channel = term.swizzle.replicated_selector();
  if (term.has_modifier() || !is_channel(channel)) return {};
  IrInstruction* const found = find_log2_in_merge_chain(term.producer, channel);
  if (!found) return {};
  const Expression logarithm(exponential, {*found, term.swizzle});
  if (!logarithm) return {};
  // The logarithm's own scale multiplies the exponent: a factor of 0.5 and a log2 scaled by 4 give
  // k = 2.
  return Power{spread(logarithm[1]), factor * scale_value(logarithm->output_scale)};
}

// The matchers read the product behind the source, so a modifier on the source would escape them:
// a negate turns x^2 into x^-2.
bool raises_one_lane(const IrInstruction& exponential) {
  return exponential.written_lanes().count() == 1 && !exponential.source(1).has_modifier();
}

// The opcode is not tested here, so the caller must pass an exponential.
std::optional<Power> match_power_of_log(const IrInstruction& exponential) {
  if (!raises_one_lane(exponential)) return {};
  const Expression argument(exponential, 1);
  if (!argument.is(OpcodeCategory::COPY, Opcode::MUL, Opcode::ADD, Opcode::GROUP_ADD)) {
    return power_of(exponential, argument.term(), 1);
  }
  if (argument->saturate ||
      any_of(argument->sources(), [](const IrOperand& source) { return source.has_modifier(); })) {
    return {};
  }

  const float scale = scale_value(argument->output_scale);
  if (argument.is(OpcodeCategory::COPY)) return power_of(exponential, argument[1], scale);
  if (!argument.is(Opcode::MUL)) {
    // A term added to itself is twice the term: log2(x) + log2(x) under an output scale of 2 gives
    // k = 4.
    return same_term(argument[1], argument[2]) ? power_of(exponential, argument[1], 2 * scale) : std::nullopt;
  }
  for (int k : {1, 2}) {
    const std::optional<float> factor = number_in(argument[k]);
    // This tests that a number is present, not that it is nonzero: a literal 0 gives k = 0, and
    // the power becomes 1.
    if (factor) return power_of(exponential, argument[other_source(k)], *factor * scale);
  }
  return {};
}

std::optional<ConstantPower> match_power_of_literal(const IrInstruction& exponential) {
  if (!exponential.is(Opcode::EXP2) || !raises_one_lane(exponential)) return {};
  const Expression product(exponential, 1);
  if (!product.is(Opcode::MUL) || !is_unmodified_instruction(*product)) return {};
  for (int k : {1, 2}) {
    const IrOperand exponent = product[k];
    // A literal whose value constant_of can tell is passed over, which leaves the registers with
    // no value known here.
    if (!is_literal_definition(*exponent.producer) || constant_of(exponent)) continue;
    const std::optional<Power> power = power_of(exponential, product[other_source(k)], 1);
    if (power) return ConstantPower{power->base.producer, exponent.producer};
  }
  return {};
}

}  // namespace

bool rewrite_power_of_log(IrInstruction& exponential) {
  const std::optional<Power> power = match_power_of_log(exponential);
  if (!power) return false;
  const auto [x, k] = *power;
  ShaderUnit& unit = exponential.unit();

  if (k == 0) return replace_with(exponential, Opcode::MOVE, {float_literal(unit, 1)});
  if (k == 0.5f)
    return unit.opcode_info(Opcode::SQRT).capability.supported && replace_with(exponential, Opcode::SQRT, {x});
  if (k == 1) return replace_with(exponential, Opcode::MOVE, {x});
  if (k == 2) return replace_with(exponential, Opcode::MUL, {x, x});
  // The comparisons are exact: 0.25 under a scale of 2 gives 0.5 and matches, while 2.001 ends
  // here and stays an exponential.
  if (k != 4) return false;
  const int channel = x.swizzle.replicated_selector();
  // The square is computed once, ahead of the exponential, and read twice, so x^4 costs two
  // multiplies.
  const IrOperand square = compute_lane_before(exponential, Opcode::MUL, is_channel(channel) ? channel : X, {x, x});
  return replace_with(exponential, Opcode::MUL, {square, square});
}

void record_power_constant(const IrInstruction& exponential) {
  const IrInstruction* const twin = exponential.merge_producer();
  if (!twin || exponential.has(InstructionFlag::IS_MERGED_INTO) || !twin->has_single_unpinned_use()) return;
  // A clamp or scale on one lane alone would make the lanes different functions of the exponent.
  if (twin->saturate != exponential.saturate || twin->output_scale != exponential.output_scale) return;

  const std::optional<ConstantPower> p = match_power_of_literal(exponential), q = match_power_of_literal(*twin);
  // The exponents must come from the very same definition, while the bases may be separate
  // instructions that are equal.
  if (p && q && p->exponent == q->exponent && instructions_equal(*p->base, *q->base)) {
    result_mark_power_constant(exponential.unit().compiler().result(), p->exponent->dest.number);
  }
}

}  // namespace tessu::compiler
