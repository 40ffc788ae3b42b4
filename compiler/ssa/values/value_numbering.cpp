/*
 * An instruction is numbered in two steps: first its sources are linked and turned into a key of
 * value numbers, then its computed numbers are found and laid out over the destination's channels.
 * Each source channel is read through channel_number, which prefers a constant learnt from a
 * branch to the number in the producer's state. A producer that has no state yet is numbered on
 * demand, so numbering can recurse through the sources. States are kept by instruction id, and
 * facts count only while their arm is open.
 */
#include "compiler/ssa/values/value_numbering.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

bool holds_known_values(const IrInstruction& instruction) {
  return is_literal_definition(instruction) &&
         is_one_of(instruction.dest.file, RegisterFile::C, RegisterFile::K, RegisterFile::ENC);
}

// The mask of a declaration says what is in use, and that of a store what changes: neither leaves a channel undefined.
bool defines_all_channels(const IrInstruction& instruction) {
  return !writes_temp_register(instruction) || is_declaration_category(instruction);
}

}  // namespace

ValueNumbering::ValueNumbering(ShaderUnit& unit)
    : unit(unit),
      definitions(unit),
      tables(unit.scratch()),
      computations_(unit.scratch(), tables),
      states_(unit.scratch(), unit.instruction_id_count()),
      facts_(unit.scratch()),
      open_(unit.scratch(), unit.block_id_count()),
      closed_(unit.scratch(), unit.block_id_count()) {}

ValueState& ValueNumbering::begin_value_state(IrInstruction& instruction) {
  // The state is not entered in states_ until finish_value_state, so the instruction does not
  // count as numbered in between.
  ValueState& state = unit.scratch().make<ValueState>(instruction);
  renumber_value_state(state);
  return state;
}

void ValueNumbering::renumber_value_state(ValueState& state) {
  IrInstruction& instruction = state.instruction;
  definitions.collect_operand_defs(instruction);

  ExpressionKey& key = state.key;
  key.opcode = instruction.opcode();
  key.saturate = instruction.saturate;
  key.output_scale = instruction.output_scale;

  // A partial write has its merge source last, and it is left out here: of three sources in all,
  // the key then gets two. What is merged in does not affect what is computed.
  const int count = instruction.total_sources() - instruction.is_partial_write();
  // Renumbering reuses the array unless the instruction has gained sources.
  if (count > key.sources.count) key.sources.data = unit.scratch().make_array<SourceKey>(count);
  key.sources.count = count;
  for (int k : from_to(1, count)) key.sources[k - 1] = source_key(instruction, k);
}

SourceKey ValueNumbering::source_key(const IrInstruction& instruction, int k) {
  const IrOperand& source = instruction.source(k);
  if (!source.producer) return {};

  // A source that only orders the instruction stands for all that its producer has left.
  const bool orders_only = k > instruction.source_count();
  // Sources past source_count() are the ones that only order. Identity fills the gaps in their
  // swizzle, so that all four channels of the producer enter the key.
  const Swizzle swizzle = orders_only ? source.swizzle.filled_from(SWIZZLE_IDENTITY) : source.swizzle;

  SourceKey key;
  key.lanes = orders_only ? ALL_LANES : source_channels_read(instruction, k);
  key.negate = source.negate;
  key.absolute = source.absolute;
  for (int lane : key.lanes& swizzle.used_lanes()) {
    // A swizzle may also select a plain 0 or 1, which has no channel in the producer and becomes a
    // constant directly.
    const ValueNumber number = is_channel(swizzle[lane]) ? channel_number(*source.producer, swizzle[lane])
                                                         : zero_or_one(swizzle[lane] == SELECT_ONE);
    // A constant 2.0 read with a negation gets the number of -2.0, and so matches a literal -2.0
    // read plainly. For other values the number stays as it is, and the key's flags tell the two
    // apart.
    const bool folds_modifiers = is_constant_number(number) && source.has_modifier();
    key.numbers[lane] =
        folds_modifiers ? tables.constant_number(source.apply_modifiers(tables.constant_bits(number))) : number;
  }
  return key;
}

void ValueNumbering::finish_value_state(ValueState& state) {
  IrInstruction& instruction = state.instruction;
  // Instructions without a destination are recorded as well, so that they count as numbered.
  states_.at(instruction.id()) = &state;
  if (!instruction.has_destination) return;

  computations_.compute_result_numbers(state);
  if (defines_all_channels(instruction)) {
    for (int channel : ALL_LANES) {
      state.result[channel] = state.computed[channel] ? state.computed[channel] : UNDEFINED_VALUE_NUMBER;
    }
    if (holds_known_values(instruction)) refresh_literal(state);
    return;
  }

  // The merge source is dealt with before the results are read off, because this may widen the
  // write mask that result_number goes by.
  if (instruction.is_partial_write() && unit.option_enabled(Option::VALUE_NUMBERING)) absorb_merge_source(state);
  for (int channel : ALL_LANES) state.result[channel] = result_number(state, channel);
}

// A channel that is not written holds what the merge source left there, or counts as undefined if
// there is none.
ValueNumber ValueNumbering::result_number(const ValueState& state, int channel) {
  switch (state.instruction.dest.mask[channel]) {
    case LaneWrite::RESULT: return state.computed[channel];
    case LaneWrite::ZERO: return zero_or_one(false);
    case LaneWrite::ONE: return zero_or_one(true);
    case LaneWrite::NOTHING: break;
  }
  IrInstruction* const previous = state.instruction.merge_producer();
  return previous ? channel_number(*previous, channel) : UNDEFINED_VALUE_NUMBER;
}

// Writing a value over itself costs a single-valued operation nothing, and may free it from its merge source.
void ValueNumbering::absorb_merge_source(ValueState& state) {
  IrInstruction& instruction = state.instruction;
  const bool writes_one_lane =
      instruction.info().runs_on_scalar_unit() && unit.target().has(TargetFlag::SCALAR_UNIT_WRITES_ONE_LANE);
  if (is_single_valued(instruction) && !instruction.is(OpcodeCategory::COPY) && !writes_one_lane &&
      !instruction.written_lanes().empty()) {
    const Lanes allowed = unit.option_enabled(Option::SEPARATE_W_CHANNEL) ? Lanes("xyz") : ALL_LANES;
    for (int channel : allowed - instruction.written_lanes()) {
      // If the operation computes number 12 and writes x, and the merge source has 12 in y as
      // well, the mask can take in y without changing what the register holds.
      if (state.computed[channel] != result_number(state, channel)) continue;
      instruction.dest.mask |= Lanes::only(channel);
      ++unit.counters.rewrites;
    }
  }

  // With every channel written, nothing of the merge source shows through. The key never included
  // it, so it stays valid.
  if (instruction.written_lanes().full() && !index_move_from_output_index(instruction)) {
    instruction.remove_merge_source();
    ++unit.counters.rewrites;
  }
}

ValueState& ValueNumbering::number_new_instruction(IrInstruction& instruction) {
  ValueState& state = begin_value_state(instruction);
  finish_value_state(state);
  if (writes_free_temporary(instruction)) {
    instruction.dest.number = instruction.id();
  }
  // The definition is pushed after numbering, so an instruction that reads the register it writes
  // is linked to the earlier definition and not to itself.
  if (instruction.has_destination && instruction.dest.value) {
    definitions.push_definition(*instruction.dest.value, instruction);
  }
  return state;
}

ValueState& ValueNumbering::state_of(IrInstruction& instruction) {
  ValueState* state = states_.get(instruction.id());
  if (!state) {
    state = &begin_value_state(instruction);
    finish_value_state(*state);
  } else if (holds_known_values(instruction)) {
    // A literal definition may have gained channels since it was numbered, so it is brought up to
    // date at each request.
    refresh_literal(*state);
  }
  return *state;
}

// The pool packs new literals into the free channels of old ones, so a definition may come to hold more than it did.
void ValueNumbering::refresh_literal(ValueState& state) {
  IrInstruction& definition = state.instruction;
  for (int channel : definition.literal().defined) {
    if (is_constant_number(state.result[channel])) continue;
    const ValueNumber number = tables.constant_number(definition.literal().keys[channel].bits);
    state.result[channel] = state.computed[channel] = number;

    ConstantRecord& constant = tables.constant_of_number(number);
    // The first usable location is kept; a constant without one is now placed in this channel. The
    // target's defaults come after place, which resets the location's kind and flags.
    if (constant.location_usable()) continue;
    constant.place(definition, channel);
    unit.target().set_value_class_defaults(constant, definition);
  }
}

ValueNumber ValueNumbering::channel_number(IrInstruction& producer, int channel) {
  const BranchFact* const fact = fact_about(producer, channel);
  // A fact that tells no more than a sign has no number for the channel, and the producer's own
  // result is used.
  return fact && fact->numbers[channel] ? fact->numbers[channel] : state_of(producer).result[channel];
}

void ValueNumbering::add_fact(const IrInstruction& value, const BranchFact& fact) {
  facts_.insert(value.id(), unit.scratch().make<BranchFact>(fact));
}

// A fact about an arm that the walk has left will never hold again, so the look-up drops it rather than pass it every
// time.
const BranchFact* ValueNumbering::fact_about(const IrInstruction& value, int channel) {
  // A fact whose arm has not been entered yet is neither open nor closed: it is passed over, but
  // kept for later.
  return facts_.find_dropping_spent(
      value.id(), [&](const BranchFact& fact) { return fact.channels.has(channel) && is_open(*fact.arm); },
      [&](const BranchFact& fact, uint32_t) { return is_closed(*fact.arm); });
}

void ValueNumbering::open_block(const Block& block) {
  assert(!is_closed(block));
  open_.at(block.id()) = true;
  // is_open compares regions, so blocks of another subroutine stop counting as open even though
  // their flags are still set.
  region_ = block.region;
}

}  // namespace tessu::compiler
