/*
 * Finds an earlier result that holds the values of a newly numbered instruction, either to replace
 * it whole or to serve as the source of a move. Results in free temporaries are listed under each
 * distinct number they hold, and a count kept beside each list lets a look-up scan the shortest
 * one. A holder serves only while its block is open in the renaming walk. The look-ups have to
 * come before add_holder, or an instruction would find itself.
 */
#include "compiler/ssa/renaming/value_reuse.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// The first channel wins, which add_holder relies on to list a repeated number once.
int channel_holding(const ChannelNumbers& numbers, ValueNumber number) {
  for (int channel : ALL_LANES) {
    if (numbers[channel] == number) return channel;
  }
  return SELECT_NONE;
}

// How to read the lanes that the state writes from a result that holds the numbers. Missing ones select nothing.
Swizzle match_swizzle(const ValueState& state, const ChannelNumbers& numbers) {
  // If x and y need 9 and 7 and the holder has 7, 8, 9, 4, then x reads z and y reads x.
  Swizzle swizzle = SWIZZLE_NONE;
  for (int lane : state.instruction.written_lanes()) swizzle.set(lane, channel_holding(numbers, state.result[lane]));
  return swizzle;
}

void replace_with_value_move(IrInstruction& instruction, const IrOperand& value) {
  instruction.remove_extra_sources();
  instruction.rebuild(Opcode::MOVE, {value});
  // The matched result is already the final value, so a saturation or scale left on the move would
  // be applied to it a second time.
  instruction.saturate = false;
  instruction.output_scale = 0;
}

}  // namespace

// Any match holds every written value, and so is on the list of each of them, where the newest match comes first: the
// shortest list finds it soonest. A holder that is erased, or in a block that the walk has left, can never serve again,
// so the look-up drops it rather than pass it every time.
template <typename Matches>
const ValueState* ValueReuse::find_holder(const ValueState& state, Matches matches) {
  const Lanes written = state.instruction.written_lanes();
  if (written.empty()) return nullptr;
  ValueNumber newest = state.result[written.first()];
  for (int lane : written) newest = max(newest, state.result[lane]);
  // Undefined numbers are never listed, so there would be nothing to search.
  if (newest == UNDEFINED_VALUE_NUMBER) return nullptr;

  ValueNumber shortest = newest;
  for (int lane : written) {
    const ValueNumber number = state.result[lane];
    // With lists of 12, 3 and 5 holders, the one with 3 is searched.
    if (number != UNDEFINED_VALUE_NUMBER && holder_count(number) < holder_count(shortest)) shortest = number;
  }

  const auto spent = [&](const ValueState& holder, uint32_t number) {
    const IrInstruction& instruction = holder.instruction;
    if (instruction.is_live() && !(instruction.block() && numbering_.is_closed(*instruction.block()))) return false;
    // A holder may be on several lists. Each drops its own entry when it is next searched, and the
    // count must follow or the choice of the shortest goes astray.
    --holder_count(static_cast<ValueNumber>(number));
    return true;
  };
  return holders_.find_dropping_spent(
      shortest,
      [&](const ValueState& holder) {
        return matches(holder) && holder.instruction.is_live() && numbering_.is_open(*holder.instruction.block());
      },
      spent);
}

int& ValueReuse::holder_count(ValueNumber number) {
  // Constants count down from -1, so -1 maps to index 0 and -2 to index 1.
  return is_constant_number(number) ? holders_of_constant_.at(-number - 1) : holders_of_value_.at(number);
}

IrInstruction* ValueReuse::find_equivalent(const ValueState& state) {
  const IrInstruction& instruction = state.instruction;
  if (!is_pure_computation(instruction) || instruction.is_root() || instruction.has(InstructionFlag::KEPT)) {
    return nullptr;
  }

  if (writes_free_temporary(instruction)) {
    // All channels must agree, not just the written ones, because the holder takes over every use
    // of the instruction.
    const ValueState* holder =
        find_holder(state, [&](const ValueState& other) { return other.result == state.result; });
    return holder ? &holder->instruction : nullptr;
  }

  // A particular register holds only what was last written to it, and no call may have come in between.
  const Register* const reg = instruction.dest.value;
  IrInstruction* const latest = reg ? numbering_.definitions.latest_write(*reg) : nullptr;
  if (!latest || !numbering_.is_open(*latest->block())) return nullptr;
  // A register that is not renamed is matched only within one block.
  const bool tracked = reg->needs_renaming() || latest->block() == instruction.block();
  return tracked && numbering_.state_of(*latest).result == state.result ? latest : nullptr;
}

bool ValueReuse::rewrite_as_move(const ValueState& state) {
  IrInstruction& instruction = state.instruction;
  ShaderUnit& unit = numbering_.unit;
  if (instruction.is(OpcodeCategory::COPY, OpcodeCategory::PHI) || !writes_temp_register(instruction) ||
      !is_pure_computation(instruction) || writes_constant_channel(instruction) ||
      unit.counters.rewrites >= unit.compiler().limits.rewrite_limit) {
    return false;
  }

  std::optional<IrOperand> value;
  if (unit.option_enabled(Option::SWIZZLED_MATCHES)) value = find_swizzled_match(state);
  // Chosen before the second search can fill in the value, so that each kind of match is counted
  // apart.
  int& tally = value ? unit.statistics.swizzled_moves : unit.statistics.matching_moves;
  if (!value && unit.option_enabled(Option::SIMPLIFIER)) value = find_matching_lanes(state);
  if (!value) return false;

  replace_with_value_move(instruction, *value);
  ++unit.counters.rewrites;
  ++tally;
  return true;
}

std::optional<IrOperand> ValueReuse::find_swizzled_match(const ValueState& state) {
  const ValueState* const holder = find_holder(state, [&](const ValueState& other) {
    // A lane without a match selects nothing, so the used lanes fall short of the written ones and
    // the holder is refused.
    return !other.instruction.is(OpcodeCategory::COPY) &&
           match_swizzle(state, other.result).used_lanes() == state.instruction.written_lanes();
  });
  if (!holder) return {};
  return IrOperand(holder->instruction, match_swizzle(state, holder->result));
}

std::optional<IrOperand> ValueReuse::find_matching_lanes(const ValueState& state) {
  const ValueState* const holder = find_holder(state, [&](const ValueState& other) {
    // Here each value must sit in its own lane: for x and y of 4 and 6, a holder of 4, 6, 1, 2
    // will do, but 6, 4, 1, 2 will not.
    return all_of(state.instruction.written_lanes(),
                  [&](int lane) { return other.result[lane] == state.result[lane]; });
  });
  if (!holder) return {};
  return IrOperand(holder->instruction);
}

void ValueReuse::add_holder(ValueState& state) {
  if (!writes_free_temporary(state.instruction)) return;
  for (int channel : ALL_LANES) {
    const ValueNumber number = state.result[channel];
    // A result of 7, 7, 9, 7 goes on the lists of 7 and 9 once each, which keeps every count equal
    // to the length of its list.
    if (number != UNDEFINED_VALUE_NUMBER && channel_holding(state.result, number) == channel) {
      holders_.insert(number, state);
      ++holder_count(number);
    }
  }
}

}  // namespace tessu::compiler
