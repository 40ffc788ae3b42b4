#include "compiler/opt/loops/induction.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/rewrite/lane_folding.h"

namespace tessu::compiler {
namespace {

constexpr int LONGEST_COUNTED_LOOP = 4095;
constexpr int DEEPEST_EXPRESSION = 6;
constexpr int START_SOURCE = 1, UPDATE_SOURCE = 2;

// One channel of one instruction's result.
struct Scalar {
  const IrInstruction* writer = nullptr;
  int channel = 0;
};

Scalar scalar_of(const IrOperand& operand, int lane) {
  const int channel = operand.swizzle[lane];
  return {operand.producer && is_channel(channel) ? find_component_writer(*operand.producer, channel) : nullptr,
          channel};
}

// Source k of the writer, where it is read as it is.
Scalar plain_source(Scalar result, int k) {
  const IrOperand& operand = result.writer->source(k);
  return operand.has_modifier() ? Scalar() : scalar_of(operand, source_lane(*result.writer, k, result.channel));
}

Scalar without_copies(Scalar value) {
  while (value.writer && value.writer->is(OpcodeCategory::COPY) && source_is_unmodified(*value.writer, 1))
    value = plain_source(value, 1);
  return value;
}

bool is_add(const IrInstruction& instruction) {
  return instruction.is(Opcode::ADD, Opcode::SCALAR_ADD, Opcode::INT_ADD);
}

// What an exit test may be made of.
bool is_counting_operation(const IrInstruction& instruction) {
  return is_add(instruction) || instruction.is(OpcodeCategory::COPY, Opcode::INT_TO_FLOAT, Opcode::AND) ||
         instruction.info().is_float_compare() || instruction.info().is_integer_compare();
}

class Induction {
 public:
  Induction(const IrInstruction& phi, const LoopExit& exit)
      : phi_(phi), channel_(phi.written_lanes().single()), exit_(exit), branch_(*exit.test->branch) {}

  std::optional<CountedLoopInfo> analyse(int most_passes) const {
    const std::optional<LiteralKey> step = analyse_loop_step();
    if (!step) return std::nullopt;
    const std::optional<uint32_t> start = value_of(incoming(START_SOURCE), std::nullopt);

    CountedLoopInfo info{0, std::nullopt, {step->kind, start.value_or(0)}, *step};
    if (const std::optional<int> count = start ? loop_trip_count(*start, most_passes) : std::nullopt) {
      info.count = *count;
    } else if (!(info.params = find_run_time_bounds(start, *step, most_passes))) {
      return std::nullopt;
    }
    return info;
  }

 private:
  Scalar incoming(int k) const { return scalar_of(phi_.source(k).with_swizzle(SWIZZLE_IDENTITY), channel_); }
  bool is_variable(Scalar value) const { return without_copies(value).writer == &phi_; }

  // next = i + literal
  std::optional<LiteralKey> analyse_loop_step() const {
    const Scalar next = without_copies(incoming(UPDATE_SOURCE));
    if (!next.writer || !is_add(*next.writer) || next.writer->has_result_modifier()) return std::nullopt;
    const int step_source = is_variable(plain_source(next, 1)) ? 2 : is_variable(plain_source(next, 2)) ? 1 : 0;
    if (step_source == 0) return std::nullopt;

    const auto step = value_of(next.writer->source(step_source), source_lane(*next.writer, step_source, next.channel),
                               std::nullopt, 0);
    if (!step) return std::nullopt;
    return LiteralKey{next.writer->is(Opcode::INT_ADD) ? LiteralKind::INTEGER : LiteralKind::FLOAT, *step};
  }

  std::optional<int> loop_trip_count(uint32_t start, int most_passes) const {
    std::optional<uint32_t> variable = start;
    for (int count = 0; variable && count <= min(LONGEST_COUNTED_LOOP, most_passes - 1); ++count) {
      const std::optional<bool> takes_then_arm = branch_outcome(*variable);
      if (!takes_then_arm) break;
      if (*takes_then_arm == exit_.in_then_arm) return count;
      variable = value_of(incoming(UPDATE_SOURCE), variable);
    }
    return std::nullopt;
  }

  std::optional<bool> branch_outcome(uint32_t variable) const {
    const auto operand = [&](int k) { return value_of(branch_.source(k), branch_lane(branch_, k), variable, 0); };
    const std::optional<uint32_t> a = operand(1), b = branch_.is(Opcode::BRANCH_COMPARE) ? operand(2) : 0;
    if (!a || !b) return std::nullopt;
    const CompareKind kind = branch_.stored_compare;
    return is_integer_kind(kind) ? evaluate_compare(kind, *a, *b) : evaluate_compare(kind, float_of(*a), float_of(*b));
  }

  std::optional<uint32_t> value_of(const IrOperand& operand, int lane, std::optional<uint32_t> variable,
                                   int depth) const {
    const std::optional<uint32_t> bits = value_of(scalar_of(operand, lane), variable, depth);
    return bits ? std::optional(operand.apply_modifiers(*bits)) : std::nullopt;
  }

  // Nothing unless it is made of literals and the variable alone.
  std::optional<uint32_t> value_of(Scalar value, std::optional<uint32_t> variable, int depth = 0) const {
    if (!value.writer || depth > DEEPEST_EXPRESSION) return std::nullopt;
    if (value.writer == &phi_) return variable;
    if (literal_channel_defined(*value.writer, value.channel)) return value.writer->literal().keys[value.channel].bits;
    if (!is_counting_operation(*value.writer)) return std::nullopt;
    return fold_lane(*value.writer, value.channel,
                     [&](const IrOperand& operand, int lane) { return value_of(operand, lane, variable, depth + 1); });
  }

  // The driver can count  for (i = start; i < limit; ++i),  with the limit in a constant and the start 0 or in one too.
  std::optional<LoopParams> find_run_time_bounds(std::optional<uint32_t> start, LiteralKey step,
                                                 int most_passes) const {
    if (step != LiteralKey::of_int(1) && step != LiteralKey::of_float(1)) return std::nullopt;
    LoopParams params;
    params.loop_count = most_passes == INT32_MAX ? -1 : most_passes;
    const bool has_start = start ? is_signed_zero(*start) : describe_start(params);
    return has_start && describe_limit(find_limit(), params) ? std::optional(params) : std::nullopt;
  }

  // The x of an exit on i >= x.
  Scalar find_limit() const {
    Scalar sides[2];
    CompareKind kind = exit_.in_then_arm ? branch_.stored_compare : inverse(branch_.stored_compare);
    const auto branch_operand = [&](int k) {
      return branch_.source(k).has_modifier() ? Scalar() : scalar_of(branch_.source(k), branch_lane(branch_, k));
    };
    if (branch_.is(Opcode::BRANCH_COMPARE)) {
      sides[0] = branch_operand(1), sides[1] = branch_operand(2);
    } else {
      const Scalar test = without_copies(branch_operand(1));
      if (!test.writer || !(test.writer->info().is_float_compare() || test.writer->info().is_integer_compare()))
        return {};
      const bool exits_when_false = is_one_of(kind, CompareKind::EQUAL, CompareKind::INT_EQUAL);
      if (!exits_when_false && !is_one_of(kind, CompareKind::NOT_EQUAL, CompareKind::INT_NOT_EQUAL)) return {};
      kind = exits_when_false ? inverse(compare_kind(*test.writer)) : compare_kind(*test.writer);
      sides[0] = plain_source(test, 1), sides[1] = plain_source(test, 2);
    }
    if (kind == CompareKind::GREATER_EQUAL && is_variable(without_conversion(sides[0]))) return sides[1];
    if (kind == CompareKind::LESS_EQUAL && is_variable(without_conversion(sides[1]))) return sides[0];
    return {};
  }

  static Scalar without_conversion(Scalar value) {
    value = without_copies(value);
    return value.writer && value.writer->is(Opcode::INT_TO_FLOAT) ? without_copies(plain_source(value, 1)) : value;
  }

  static bool is_driver_constant(Scalar value) {
    return value.writer && is_literal_definition(*value.writer) && value.writer->dest.file != RegisterFile::K &&
           !literal_channel_defined(*value.writer, value.channel);
  }

  static bool describe_limit(Scalar limit, LoopParams& params) {
    const Scalar constant = without_conversion(limit);
    if (!is_driver_constant(constant)) return false;
    params.limit_register = constant.writer->dest.number;
    params.limit_channel = constant.channel;
    params.limit_converted = constant.writer != without_copies(limit).writer;
    return true;
  }

  bool describe_start(LoopParams& params) const {
    const Scalar start = without_copies(incoming(START_SOURCE));
    params.start_channel = start.channel;
    if (is_driver_constant(start)) {
      params.start_register = start.writer->dest.number;
      return true;
    }
    const IrInstruction* buffer = start.writer && index_move_to_kc(*start.writer) ? start.writer->producer(1) : nullptr;
    if (!buffer || !buffer->is(Opcode::ARRAY_DECL) || buffer->dest.file != RegisterFile::CB) return false;
    params.start_register = start.writer->dest.index_value;
    params.start_buffer = buffer->dest.number;
    params.start_in_buffer = true;
    return true;
  }

  const IrInstruction& phi_;
  const int channel_;
  const LoopExit& exit_;
  const IrInstruction& branch_;
};

}  // namespace

std::optional<CountedLoopInfo> analyse_induction(const IrInstruction& phi, const LoopExit& exit, int most_passes) {
  return phi.written_lanes().count() == 1 ? Induction(phi, exit).analyse(most_passes) : std::nullopt;
}

}  // namespace tessu::compiler
