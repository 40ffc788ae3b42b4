/*
 * Evaluates the condition of a branch at compile time, from registers whose values have been
 * recorded. Both deciders look their operands up through find_value; a compare also puts each
 * value through the operand's modifiers. An empty result is passed up from whichever step cannot
 * be sure, so an unknown operand, selector or relation leaves the branch undecided.
 */
#include "compiler/frontend/reader/known_constants.h"

#include <cmath>

namespace tessu::compiler {
namespace {

// Gives a pointer into the entries, or null for a register of another type, one not addressed
// directly, or one without a record. Searching from the back is what lets a later record hide an
// earlier one.
template <typename Entries>
auto find_value(const Entries& entries, const InputOperand& source, il::RegisterType type)
    -> decltype(&entries[0].value) {
  if (source.type != type || !source.is_direct()) return nullptr;
  for (const auto& entry : entries.reversed()) {
    if (entry.key == source.number) return &entry.value;
  }
  return nullptr;
}

// A lane as it stands before the division.
std::optional<float> shaped_lane(const ChannelValues& values, const il::SourceModifier& modifier, int lane) {
  const il::Selector selector = modifier.selectors[lane];
  if (selector > il::Selector::ONE) return std::nullopt;

  float value = selector == il::Selector::ONE ? 1 : 0;
  if (selector <= il::Selector::W) value = float_of(values[number_of(selector)]);
  if (!std::isfinite(value)) return std::nullopt;
  // The order of these steps matters: 0.25 with bias and times_two gives (0.25 - 0.5) * 2 = -0.5,
  // which sign then turns into -1.
  if (modifier.complement) value = 1 - value;
  if (modifier.bias) value -= 0.5f;
  if (modifier.times_two) value *= 2;
  if (modifier.sign) value = static_cast<float>((value > 0) - (value < 0));
  return value;
}

}  // namespace

std::optional<bool> KnownConstants::decide_boolean(const InputInstruction& branch) const {
  const bool* value = find_value(booleans_, branch.sources[0], il::RegisterType::BOOLEAN_CONSTANT);
  return value ? std::optional(*value) : std::nullopt;
}

std::optional<bool> KnownConstants::decide_compare(const InputInstruction& branch) const {
  const std::optional<float> a = lookup_literal(branch.sources[0]);
  const std::optional<float> b = lookup_literal(branch.sources[1]);
  if (!a || !b) return std::nullopt;

  switch (il::BranchControl::Compare::get(branch.control)) {
    case il::BranchCompare::NOT_EQUAL: return *a != *b;
    case il::BranchCompare::EQUAL: return *a == *b;
    case il::BranchCompare::GREATER: return *a > *b;
    case il::BranchCompare::GREATER_EQUAL: return *a >= *b;
    case il::BranchCompare::LESS_EQUAL: return *a <= *b;
    case il::BranchCompare::LESS: return *a < *b;
  }
  return std::nullopt;
}

std::optional<float> KnownConstants::lookup_literal(const InputOperand& source) const {
  const ChannelValues* values = find_value(floats_, source, il::RegisterType::FLOAT_CONSTANT);
  if (!values) return std::nullopt;

  const il::SourceModifier modifier = source.source_modifier();
  const std::optional<float> shaped = shaped_lane(*values, modifier, X);
  if (!shaped) return std::nullopt;

  float value = *shaped;
  // The divisor lane is shaped by the same modifier as x, and an unknown one counts as 0, which
  // leaves the result open. With x = 3 and w = 2 the value becomes 3 * (1 / 2) = 1.5.
  if (modifier.divisor != il::Divisor::NONE && modifier.divisor <= il::Divisor::W) {
    const float divisor = shaped_lane(*values, modifier, number_of(modifier.divisor)).value_or(0);
    if (divisor == 0) return std::nullopt;
    value *= 1 / divisor;
  }
  // Absolute comes before negate, and saturate last: -1.5 becomes 1.5, then -1.5, then 0.
  if (modifier.absolute) value = std::fabs(value);
  if (modifier.negate[X]) value = -value;
  return modifier.saturate ? min(max(value, 0.0f), 1.0f) : value;
}

}  // namespace tessu::compiler
