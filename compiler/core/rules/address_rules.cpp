/*
 * Takes work out of the operands that address arrays and fetches. An array index is followed back
 * from the access through copies and at most one add of a literal; if the values on that path can
 * change lanes, what computes the index writes lane x itself and the access reads it there. The
 * checks for this all come before the first change, so a refusal leaves the instructions as they
 * were. The other two rules stand apart: one moves a literal summand into the offset of the
 * access, the other looks behind a fetch coordinate for a level of zero.
 */
#include "compiler/core/rules/address_rules.h"

#include <climits>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/instruction_rewrites.h"
#include "compiler/core/rules/algebra.h"

namespace tessu::compiler {
namespace {

constexpr int INDEX_SOURCE = 2;

// One channel of an instruction's result.
struct Component {
  IrInstruction* instruction;
  int channel;

  // False for a missing producer and for a swizzle entry that names no lane, so the walks below
  // ask this before they look at the instruction.
  bool is_computed() const {
    return instruction && is_channel(channel) && instruction->dest.mask.computed_lanes().has(channel);
  }
  // What it takes from source k.
  Component source(int k) const {
    // A phi hands on the same lane of whatever it takes; elsewhere the swizzle of the source says
    // which lane feeds this one.
    return {instruction->producer(k), instruction->is_phi() ? channel : term_of(*instruction, k).swizzle[channel]};
  }
};

bool reads_index_from_x(const IrInstruction& access) {
  const IrOperand& index = access.source(INDEX_SOURCE);
  return index.producer && !index.has_modifier() && index.swizzle[X] == X;
}

// It is built by sums and products from literals, none of which is negative.
bool is_non_negative(Component value) {
  Arena& scratch = value.instruction->unit().scratch();
  Vector<Lanes> visited(scratch);
  Vector<Component> pending(scratch, 1, value);
  while (!pending.empty()) {
    const Component next = pending.take_last();
    if (!next.is_computed() || next.instruction->is_partial_write()) return false;
    const IrInstruction& i = *next.instruction;
    // A lane already on record is not walked again. This ends the walk at a loop, where a phi
    // takes in a sum of itself.
    if (visited.at(i.id()).has(next.channel)) continue;
    visited[i.id()].add(next.channel);

    if (literal_channel_defined(i, next.channel) && i.literal().keys[next.channel].as_int() >= 0) continue;
    const bool keeps_sign = i.is(Opcode::PHI, Opcode::INT_ADD, Opcode::INT_MUL) || is_plain_copy(i);
    if (!keeps_sign || !is_unmodified_instruction(i)) return false;
    for (int k : i.source_indices()) pending.push_back(next.source(k));
  }
  return true;
}

// A value on the way of an index, and the instruction that takes it further.
struct Stop {
  Component value;
  const IrInstruction* reader;
};

struct IndexPath {
  Stop origin;
  std::optional<Stop> sum;
  int summand = 0;  // the source of the sum that leads to the origin
};

// The source of an add that is not a literal, where the other one is and has to move with it.
std::optional<int> variable_summand(const IrInstruction& add) {
  // The literal is looked for in source 2 first, so of two literals the first source counts as the
  // variable one.
  for (int k : {1, 2}) {
    const IrOperand& other = add.source(other_source(k));
    if (is_literal_definition(*other.producer)) {
      // With no summand to follow, the trace ends at this add and takes the add itself as the
      // origin.
      return add.writes_lane(X) && other.swizzle.is_identity() ? std::nullopt : std::optional(k);
    }
  }
  return {};
}

// With t.y = u.z + 4 and an index copied from t.y, the sum is t.y, read by the copy, and the
// origin is u.z, read by the add.
IndexPath trace_index(IrInstruction& access) {
  IndexPath path{{{access.producer(INDEX_SOURCE), X}, &access}, {}};
  while (path.origin.value.is_computed()) {
    const Component value = path.origin.value;
    const IrInstruction& i = *value.instruction;
    // The access will read past this instruction, so it must be able to read the sources in its
    // place.
    if (!is_unmodified_instruction(i) || !Expression(access, {*value.instruction, Swizzle::replicate(value.channel)}))
      break;

    // A second add is not passed: the path has room for one sum, so that add becomes the origin.
    const std::optional<int> summand = i.is(Opcode::INT_ADD) && !path.sum ? variable_summand(i) : std::nullopt;
    if (summand) {
      path.sum = path.origin;
      path.summand = *summand;
    } else if (!i.is(OpcodeCategory::COPY)) {
      break;
    }
    path.origin = {value.source(summand.value_or(1)), &i};
  }
  return path;
}

// Every user can read the channel from lane x instead.
bool index_users_compatible(const Stop& stop) {
  const IrInstruction& value = *stop.value.instruction;
  const auto reads_x_only = [&](const IrOperand& source) {
    return source.producer != &value || Lanes::only(X).covers(source.swizzle.components());
  };
  return all_of(value.users(), [&](const IrInstruction* user) {
    // A merge takes over lanes by their position, so the value cannot change lanes under it.
    if (user->merge_producer() == &value) return false;
    if (user->info().is_channelwise() || (user == stop.reader && user->use_count() <= 1)) return true;
    return value.writes_lane(X) && all_of(user->all_sources(), reads_x_only);
  });
}

bool can_move_to_x(const Stop& stop, bool works_by_lane) {
  const auto& [value, channel] = stop.value;
  if (channel == X) return true;
  if (!writes_temp_register(*value) || !index_users_compatible(stop)) return false;
  // Lane x must be free in the whole chain of merged writes, not just in this instruction.
  if (!value->writes_lane(X)) return channels_written_in_chain(value, Lanes::only(X)).empty();
  // Lane x is taken, so it must hold the same value.
  return !works_by_lane || all_of(value->sources(), [&](const IrOperand& source) {
    return source.swizzle[X] == source.swizzle[stop.value.channel];
  });
}

void retarget_index_users(Component value) {
  for (IrInstruction* user : value.instruction->users()) {
    for (int k : user->source_indices()) {
      Swizzle swizzle = user->source(k).swizzle;
      // Reads of the old lane turn into reads of x and the rest stay: for lane z, zzyw becomes
      // xxyw.
      if (user->producer(k) == value.instruction)
        user->set_swizzle(k, SWIZZLE_IDENTITY.with(value.channel, X).then(swizzle));
    }
  }
}

void move_to_x(Component value, bool works_by_lane) {
  IrInstruction& i = *value.instruction;
  retarget_index_users(value);
  // Lane x was found to hold the same value, so redirecting the readers is enough.
  if (i.writes_lane(X)) return;
  i.dest.mask = (i.dest.mask - Lanes::only(value.channel)) | Lanes::only(X);
  if (!works_by_lane) return;
  for (int k : i.source_indices()) {
    const Swizzle swizzle = i.source(k).swizzle;
    // Lane x takes over what the old lane read, and the old lane reads nothing. For a value in z,
    // a source swizzle with w in its z place now has w in its x place.
    i.set_swizzle(k, swizzle.with(X, swizzle[value.channel]).with(value.channel, SELECT_NONE));
  }
}

// The instruction whose lane x holds the index from now on.
IrInstruction& relocate_index_value(IrInstruction& access) {
  IrInstruction& present = *access.producer(INDEX_SOURCE);
  const auto [origin, sum, summand] = trace_index(access);
  if (!origin.value.is_computed()) return present;

  IrInstruction& root = *origin.value.instruction;
  const bool works_by_lane = root.info().is_channelwise();
  if (!(works_by_lane || root.info().has(Capability::SINGLE_VALUED)) || !can_move_to_x(origin, works_by_lane))
    return present;
  // Both moves must be possible before either is made, or a moved origin could be left behind an
  // unmoved sum.
  if (sum && (sum->value.instruction->written_lanes().count() != 1 || !can_move_to_x(*sum, true))) return present;

  move_to_x(origin.value, works_by_lane);
  if (!sum) return root;
  move_to_x(sum->value, true);
  // The add now reads lane x of the origin directly, which bypasses copies between the two.
  sum->value.instruction->rebind_source(summand, {root, Swizzle::identity_on(Lanes::only(X))});
  return *sum->value.instruction;
}

}  // namespace

bool split_index_offset(IrInstruction& access) {
  if (!reads_index_from_x(access)) return false;
  const Expression sum(access, INDEX_SOURCE);
  if (!sum.is(Opcode::INT_ADD)) return false;

  // Where both summands are temporaries, source 2 is the base and the search for a constant in
  // source 1 ends the rule.
  const int k = writes_temp_register(*sum->producer(2)) ? 2 : 1;
  const IrOperand base = sum[k];
  const std::optional<LiteralKey> offset = constant_of(sum[other_source(k)]);
  if (!writes_temp_register(*base.producer) || base.swizzle[X] != X || !offset || !is_non_negative({&*sum, X}))
    return false;
  // Added in 64 bits, since the sum of two ints may not fit in one. An offset of 2 and an index of
  // i + 4 give an offset of 6 and an index of i.
  if (int64_t{access.index.offset} + offset->as_int() > INT_MAX) return false;

  access.index.offset += offset->as_int();
  access.rebind_source(INDEX_SOURCE, base);
  return true;
}

void rewrite_index_operand(IrInstruction& access) {
  if (!reads_index_from_x(access)) return;
  IrInstruction& index = relocate_index_value(access);
  access.rebind_source(INDEX_SOURCE, {index, access.source(INDEX_SOURCE).swizzle});
}

void drop_zero_fetch_component(IrInstruction& fetch) {
  // The level travels in lane w of the coordinate; a swizzle entry that is not a lane gives
  // nothing to trace.
  const int level = fetch.source(1).swizzle[W];
  if (!has_level_zero_form(fetch) || !is_channel(level)) return;

  const IrInstruction* const writer = find_component_writer(*fetch.producer(1), level);
  if (!writer || !writer->is(OpcodeCategory::COPY) || !writer->dest.mask.computed_lanes().has(level)) return;
  // A value that is not a known number compares unequal to zero here and leaves the fetch alone.
  if (number_in(term_of(*writer, 1).swizzled(Swizzle::replicate(level))) == 0.0f) take_level_zero_form(fetch);
}

}  // namespace tessu::compiler
