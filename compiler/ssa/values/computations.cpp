/*
 * Numbers are worked out here for the lanes of one instruction's result. compute_result_numbers
 * picks a strategy from the kind of instruction: one shared undefined number, the source's own
 * numbers, fresh numbers, or a look-up by lane or of the whole operation. The two look-ups file
 * what they have not met before in lanes_ and expressions_, and later instructions are compared
 * with those entries. The entries point at the ValueState itself, so a state has to outlive the
 * look-ups and keep its key once it is numbered.
 */
#include "compiler/ssa/values/computations.h"

#include "compiler/core/ir/block.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

using Category = OpcodeCategory;

// The sources of a select: what it yields when its condition holds, and what otherwise.
constexpr int CHOICE_IF_HOLDS = 2, CHOICE_OTHERWISE = 3;

// This overrules both shortcuts: such an operation is not looked up lane by lane, and running on
// the scalar unit does not make it single-valued.
bool has_distinct_lanes(const IrInstruction& instruction) {
  return instruction.info().has(Capability::DISTINCT_LANES) ||
         instruction.is(Opcode::LIGHTING_LIKE, Opcode::SCALAR_LIGHTING_LIKE_A, Opcode::SCALAR_LIGHTING_LIKE_B);
}

// A phi qualifies at once, since each lane of it depends on that same lane of its sources.
// Elsewhere, reading per channel is not enough: a single-valued result or an extra source ties the
// lanes together, and the operation must then be matched as a whole.
bool works_by_lane(const IrInstruction& instruction) {
  if (instruction.is_phi()) return true;
  return instruction.info().is_channelwise() && instruction.info().read_class == ChannelReadClass::PER_CHANNEL &&
         !has_distinct_lanes(instruction) && !is_single_valued(instruction) && !instruction.has_extra_sources();
}

bool is_select(const IrInstruction& instruction) {
  return is_conditional_select(instruction) && compare_kind(instruction) != CompareKind::NONE;
}

// The condition is compared with zero, as a signed integer or as a float depending on the opcode.
// The reading matters: the bits 0x80000000 are the lowest integer, which fails "greater or equal",
// but as a float they are -0.0, which passes.
bool select_condition_holds(const IrInstruction& select, uint32_t condition) {
  if (select.is(Opcode::INT_SELECT_EQUAL, Opcode::INT_SELECT_GREATER, Opcode::INT_SELECT_GREATER_EQUAL)) {
    return evaluate_compare(compare_kind(select), static_cast<int32_t>(condition), 0);
  }
  return evaluate_compare(compare_kind(select), float_of(condition), 0.0f);
}

// Two phis choose alike only when they stand at the same join.
bool same_operation(const ValueState& a, const ValueState& b) {
  return a.key.same_operation(b.key) && (a.key.opcode != Opcode::PHI || a.instruction.block() == b.instruction.block());
}

// Sources are paired by position, so a + b matches b + a only if something has already put the
// operands in the same order. The two lanes may differ, which lets a value computed in x be found
// again in w.
bool same_inputs(const ValueState& a, int lane_a, const ValueState& b, int lane_b) {
  return all_of(from_to(1, a.key.sources.size()),
                [&](int k) { return a.source(k).delivers_same(lane_a, b.source(k), lane_b); });
}

bool same_index(const IndexAttributes& a, const IndexAttributes& b) {
  return a.array == b.array && a.offset == b.offset && a.distance == b.distance && a.conversion == b.conversion;
}

// These settings are not part of the key, yet they change the result: two fetches at the same
// coordinates differ if their fetch settings do.
bool same_attributes(const IrInstruction& a, const IrInstruction& b) {
  return a.fetch().fetches_like(b.fetch()) && same_index(a.index, b.index) && a.immediate == b.immediate &&
         a.stored_compare == b.stored_compare;
}

// Lanes that are not read take part too. Their number is NO_VALUE_NUMBER on both sides, so an
// operation that reads a lane does not match one that leaves it alone. The write mask is not
// compared.
bool same_expression(const ValueState& a, const ValueState& b) {
  return same_operation(a, b) && same_attributes(a.instruction, b.instruction) &&
         all_of(ALL_LANES, [&](int lane) { return same_inputs(a, lane, b, lane); });
}

// Only the opcode and the source numbers go in; modifiers, output scale and a phi's block are left
// to the equality test. The lane's index is not mixed in either, so equal inputs hash alike
// whichever lane they stand in.
uint32_t hash_of_lanes(const ExpressionKey& key, Lanes lanes) {
  uint32_t hash = number_of(key.opcode);
  for (const SourceKey& source : key.sources) {
    for (int lane : lanes) hash = hash_combine(hash, source.numbers[lane]);
  }
  return hash;
}

}  // namespace

bool is_numbered_destination(const IrInstruction& instruction) {
  return writes_temp_register(instruction) ||
         (instruction.has_destination && is_one_of(instruction.dest.file, RegisterFile::CF_INDEX, RegisterFile::AR));
}

bool is_pure_computation(const IrInstruction& instruction) {
  // Without sources, the key would hold little more than an opcode, and two unrelated instructions
  // would match.
  if (!is_numbered_destination(instruction) || instruction.total_sources() == 0) return false;
  if (instruction.info().has(OpcodeInfo::ROOT) || !all_sources_defined(instruction)) return false;
  if (instruction.is_phi()) return !instruction.block()->is_subroutine_entry();
  if (is_lds_operation(instruction)) return is_lds_read(instruction);
  return !instruction.is(Category::SUBR_COPY, Category::OPAQUE_ALU, Category::VERTEX_GATHER, Category::RESOURCE_ACCESS,
                         Opcode::EMIT, Opcode::EXPORT_COLOUR_COPY, Opcode::EXPORT_COLOUR_FOG) &&
         !is_group(instruction) && !index_move_from_output_index(instruction) && !instruction.fetch().link;
}

bool is_single_valued(const IrInstruction& instruction) {
  return instruction.info().has(Capability::SINGLE_VALUED) ||
         (instruction.info().runs_on_scalar_unit() && !has_distinct_lanes(instruction));
}

void Computations::compute_result_numbers(ValueState& state) {
  const IrInstruction& instruction = state.instruction;
  if (instruction.is(Category::UNDEFINED)) {
    state.computed.fill(UNDEFINED_VALUE_NUMBER);
  } else if (instruction.is(Category::MIX)) {
    number_mix(state);
  } else if (!is_pure_computation(instruction)) {
    number_afresh(state);
  } else if (works_by_lane(instruction)) {
    number_by_lane(state);
  } else {
    number_as_whole(state);
  }
  // Only the instruction's flag is cleared. The key keeps its own copy, so a state that has just
  // been filed is still found under the same terms.
  drop_ineffective_saturate(state);
}

// Each empty lane gets a number of its own, so no two of them are taken to be equal. Lanes that
// already have a number keep it.
void Computations::number_afresh(ValueState& state) {
  for (ValueNumber& number : state.computed) {
    if (!number) number = tables_.new_value_number();
  }
}

void Computations::number_mix(ValueState& state) {
  for (int lane : state.instruction.written_lanes()) {
    const int k = first_source_reading_component(state.instruction, lane);
    // The range test rejects a k that names no source in the key, such as the merge source, which
    // the key leaves out.
    if (k >= 1 && k <= state.key.sources.size()) state.computed[lane] = copied_number(state, k, lane);
  }
  number_afresh(state);
}

void Computations::number_by_lane(ValueState& state) {
  for (int lane : state.instruction.dest.mask.computed_lanes()) {
    ValueNumber& number = state.computed[lane];
    // A number that a rule entered beforehand wins, then one handed on from a source, and only
    // then the look-up, which may create a new one.
    if (!number) number = passed_on_number(state, lane);
    if (!number) number = shared_lane_number(state, lane);
  }
}

void Computations::number_as_whole(ValueState& state) {
  const IrInstruction& instruction = state.instruction;
  const bool single_valued = is_single_valued(instruction);
  if (single_valued) {
    // One lane speaks for all: the number found in the first written lane is spread over the
    // others, and max keeps the index from falling below X.
    ValueNumber number = state.computed[max(instruction.written_lanes().first(), X)];
    if (!number && instruction.is(Category::COPY)) number = copied_number(state, 1, scalar_source_lane(1));
    state.computed.fill(number);
    if (number) return;
  }

  const uint32_t hash = hash_of_lanes(state.key, ALL_LANES);
  if (const ValueState* earlier = expressions_.find(hash, [&](ValueState& s) { return same_expression(s, state); })) {
    for (int lane : ALL_LANES) {
      // Lanes that a rule has decided keep their numbers; the rest take those of the earlier
      // instruction, which remains the one on file.
      if (!state.computed[lane]) state.computed[lane] = earlier->computed[lane];
    }
    return;
  }

  // This has to come before number_afresh, which would give the four lanes four different numbers.
  if (single_valued) state.computed.fill(tables_.new_value_number());
  number_afresh(state);
  expressions_.insert(hash, state);
}

// The number of the source that the instruction hands on in this lane, where it is known which that is.
ValueNumber Computations::passed_on_number(const ValueState& state, int lane) {
  const IrInstruction& instruction = state.instruction;
  if (instruction.is(Category::COPY)) return copied_number(state, 1, lane);

  const SourceKey& first = state.source(1);
  if (instruction.is_phi()) {
    const auto agrees = [&](const SourceKey& source) { return source.numbers[lane] == first.numbers[lane]; };
    // If all sources bring number 7, it makes no difference which way control came, and the phi is
    // 7 as well. With 7 and 9 it is a value of its own, and goes on to the look-up.
    return all_of(state.key.sources, agrees) ? first.numbers[lane] : NO_VALUE_NUMBER;
  }
  // The condition is tested in each lane, so lanes may choose differently: in a greater-than-zero
  // select, 2.0 hands on source 2, and -1.0 source 3.
  if (is_select(instruction) && is_constant_number(first.numbers[lane])) {
    const bool holds = select_condition_holds(instruction, tables_.constant_bits(first.numbers[lane]));
    return copied_number(state, holds ? CHOICE_IF_HOLDS : CHOICE_OTHERWISE, lane);
  }
  return NO_VALUE_NUMBER;
}

// A modifier makes another value of anything but a constant, whose new bits can be worked out.
ValueNumber Computations::copied_number(const ValueState& state, int k, int lane) {
  const ValueNumber number = state.lane_number(k, lane);
  // The source's modifiers are already in the constant's number, so only those of the result
  // remain: 3.0 copied with saturate gets the number of 1.0.
  if (is_constant_number(number)) {
    return tables_.constant_number(apply_result_modifiers(state.instruction, tables_.constant_bits(number)));
  }
  return source_is_unmodified(state.instruction, k) ? number : NO_VALUE_NUMBER;
}

ValueNumber Computations::shared_lane_number(const ValueState& state, int lane) {
  const uint32_t hash = hash_of_lanes(state.key, Lanes::only(lane));
  // Lanes of the same instruction can match each other: in a.xxxx + b.xxxx, lane x files a new
  // number and y, z and w find it.
  const LaneComputation* earlier = lanes_.find(hash, [&](const LaneComputation& other) {
    return same_operation(*other.state, state) && same_inputs(*other.state, other.lane, state, lane);
  });
  if (earlier) return earlier->number;

  const ValueNumber number = tables_.new_value_number();
  lanes_.insert(hash, arena_.make<LaneComputation>(LaneComputation{&state, lane, number}));
  return number;
}

// From a copy of constants that the clamp leaves as they are.
void Computations::drop_ineffective_saturate(ValueState& state) {
  IrInstruction& copy = state.instruction;
  if (!copy.saturate || !copy.is(Category::COPY)) return;
  // The clamp goes only if each lane read is a constant that lies in [0, 1] after scaling. With a
  // scale that doubles, 0.25 becomes 0.5 and passes, while 0.75 becomes 1.5 and keeps the clamp. A
  // NaN fails both comparisons, so it keeps the clamp too.
  copy.saturate = !all_of(state.source(1).lanes, [&](int lane) {
    if (!is_constant_number(state.lane_number(1, lane))) return false;
    const float scaled = apply_output_scale(copy, float_of(tables_.constant_bits(state.lane_number(1, lane))));
    return scaled >= 0.0f && scaled <= 1.0f;
  });
}

}  // namespace tessu::compiler
