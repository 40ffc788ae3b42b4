/*
 * Pushes a mix of a value with literals up into the operation that computes the value.
 * can_merge_producer must answer true first, as rebuild_producer_with_copies rewrites without
 * repeating its checks. The rebuild gives each source of the producer a mix of its own from
 * create_mix_with_literals, filled with the neutral values that make the operation yield the
 * wanted literals. Each of these mixes counts towards the unit's merge limit.
 */
#include "compiler/core/rewrite/mix_merging.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/opcodes/folding.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/instruction_rewrites.h"

namespace tessu::compiler {
namespace {

constexpr int MAX_LITERAL_SOURCES = 3;

// Those that a mix takes from its first source.
Lanes value_lanes(const IrInstruction& mix) { return mix.written_lanes() & mix.source(1).swizzle.used_lanes(); }

// All its other lanes; nothing unless they are literals, and the mix does no more than join them with the value.
std::optional<LiteralLanes> literals_of(const IrInstruction& mix) {
  if (!mix.producer(1) || !source_is_unmodified(mix, 1) || mix.is_partial_write()) return {};
  LiteralLanes literals;
  for (int lane : mix.written_lanes() - value_lanes(mix)) {
    // A written lane that no source supplies, or whose supplier is not constant there,
    // disqualifies the whole mix.
    const int k = first_source_reading_component(mix, lane);
    const std::optional<LiteralKey> key = k > 0 ? source_constant(mix.source(k), lane) : std::nullopt;
    if (!key) return {};
    literals.set(lane, key->bits);
  }
  return literals;
}

void look_through_mix(IrOperand& value, LiteralLanes& literals) {
  const IrInstruction& inner = *value.producer;
  const std::optional<LiteralLanes> inner_literals = inner.is(Opcode::MIX) ? literals_of(inner) : std::nullopt;
  // A modifier on the value would have to act on the inner literals too, so such a value is left
  // as it is.
  if (!inner_literals || value.has_modifier()) return;

  for (int lane : value.swizzle.channel_lanes()) {
    // A literal moves from the inner mix's channel to the lane that reads it. If the inner z holds
    // 3 and the value is read as zx, lane x gets the literal 3 and only lane y still reads the
    // value.
    const int channel = value.swizzle[lane];
    if (inner_literals->lanes.has(channel)) literals.set(lane, inner_literals->values[channel]);
  }
  // The inner mix goes on reading its own source, and a group may have just one reader, hence the
  // clone.
  value = {clone_if_group(*inner.producer(1)),
           inner.source(1).swizzle.then(value.swizzle).restricted_to(~literals.lanes)};
}

// The modifiers of the sources and of the result may stand in the way, and so may the operation: fraction(1) is not 1.
bool can_yield(const IrInstruction& operation, uint32_t bits) {
  const auto delivered = [&](int k) {
    return operation.source(k).apply_modifiers(neutral_operand_value(operation, k, bits));
  };
  const std::optional<uint32_t> result = fold_component(operation.opcode(), delivered(1), delivered(2), delivered(3));
  // Compared as floats, so 0 and -0 match and a NaN never does.
  return result && float_of(apply_result_modifiers(operation, *result)) == float_of(bits);
}

// Those of the mix that the producer of its first source computes, and does not merely keep.
Lanes computed_lanes(const IrInstruction& mix) {
  Lanes lanes;
  for (int lane : value_lanes(mix) & mix.source(1).swizzle.channel_lanes()) {
    if (mix.producer(1)->writes_lane(mix.source(1).swizzle[lane])) lanes.add(lane);
  }
  return lanes;
}

}  // namespace

Lanes LiteralLanes::holding(uint32_t bits) const {
  return lanes & Lanes::where(values[X] == bits, values[Y] == bits, values[Z] == bits, values[W] == bits);
}

bool LiteralLanes::has_room_for(uint32_t bits) const {
  int others = 0;
  // Each distinct value other than `bits` counts once, at its first lane. With 0, 1, 0, 5 held,
  // asking for 0 finds two others and succeeds; asking for 7 finds three and fails.
  for (int lane : lanes - holding(bits)) others += holding(values[lane]).first() == lane;
  return others < MAX_LITERAL_SOURCES;
}

IrInstruction& create_mix_with_literals(IrOperand value, LiteralLanes literals) {
  ShaderUnit& unit = value.producer->unit();
  // Read now, because looking through a mix may put another producer into the value.
  const bool pinned = value.producer->is_pinned();
  value.swizzle = value.swizzle.restricted_to(~literals.lanes);
  look_through_mix(value, literals);

  IrInstruction& mix = unit.new_instruction(Opcode::MIX, value.swizzle.used_lanes() | literals.lanes, {value});
  mix.number_by_id(RegisterFile::MIX);
  if (pinned) unit.pin(mix);
  ++unit.statistics.literal_mixes;
  for (int lane : literals.lanes) {
    const LiteralKey key{LiteralKind::FLOAT, literals.values[lane]};
    const Lanes sharing = literals.holding(key.bits);
    // Lanes with equal bits share one source, added at the first of them, so 2, 2, 0 takes two
    // sources.
    if (sharing.first() != lane) continue;
    const IrOperand literal = literal_operand(unit, key);
    mix.insert_source(literal.with_swizzle(literal.swizzle.restricted_to(sharing)));
  }
  // Source 1 goes away here when the literals cover every lane of the value.
  drop_unread_sources(mix);
  return mix;
}

// The value goes where no negation is in its way, if there is such a place.
uint32_t neutral_operand_value(const IrInstruction& operation, int k, uint32_t bits) {
  const uint32_t zero = bits_of(0.0f), one = bits_of(1.0f);
  switch (operation.opcode()) {
    // To yield 3 an add gets 3 + 0, or 0 + 3 when source 1 is negated.
    case Opcode::ADD: return k == (operation.source(1).negate ? 2 : 1) ? bits : zero;
    case Opcode::MUL: return k == 1 ? bits : one;
    case Opcode::MAD:
      // The usual form is 0 * 0 + bits; under a negated addend it is bits * 1 + 0.
      if (!operation.source(3).negate) return k == 3 ? bits : zero;
      return k == 1 ? bits : k == 2 ? one : zero;
    default: return bits;
  }
}

bool can_merge_producer(IrInstruction& mix) {
  const std::optional<LiteralLanes> literals = literals_of(mix);
  if (!literals) return false;

  IrInstruction& producer = *mix.producer(1);
  const ShaderUnit& unit = mix.unit();
  if (!is_group(producer) &&
      !producer.is(Opcode::ADD, Opcode::MUL, Opcode::MAD, Opcode::FRACTION, Opcode::MAX, Opcode::MIN, Opcode::MOVE)) {
    return false;
  }
  // The rebuild spends one merge on each source of the producer, so the total must stay below the
  // limit with all of them added.
  if (unit.counters.merges >= unit.compiler().limits.merge_limit - producer.source_count()) return false;

  // What the producer keeps cannot change lanes.
  const Swizzle swizzle = mix.source(1).swizzle;
  // The mix must read every lane that the producer writes, because the rebuild replaces the
  // producer's mask with the lanes of the mix.
  if (!swizzle.components(value_lanes(mix)).covers(producer.written_lanes()) || writes_constant_channel(producer) ||
      !swizzle.restricted_to(value_lanes(mix) - computed_lanes(mix)).is_identity()) {
    return false;
  }

  // Left until the checks above have passed, because the group stays lowered even if can_yield
  // then refuses.
  if (is_group(producer)) lower_to_add_or_mad(producer);
  return all_of(literals->lanes, [&](int lane) { return can_yield(producer, literals->values[lane]); });
}

IrInstruction& rebuild_producer_with_copies(IrInstruction& mix) {
  IrInstruction& producer = *mix.producer(1);
  // Literals, computed lanes and route are worked out before the producer's mask and the mix are
  // rewritten below, since they are read from both.
  const LiteralLanes literals = literals_of(mix).value_or(LiteralLanes());
  const Lanes computed = computed_lanes(mix);
  const Swizzle route = mix.source(1).swizzle.restricted_to(computed);

  for (int k : producer.source_indices()) {
    LiteralLanes neutral;
    for (int lane : literals.lanes) neutral.set(lane, neutral_operand_value(producer, k, literals.values[lane]));

    const IrOperand source = producer.source(k);
    // The gather takes the source without its modifiers, and the rebind puts them back on top, so
    // the neutral values sit beneath them just as can_yield tested. For mix((a + b).xy, 3) the new
    // sources are mix(a.xy, 3) and mix(b.xy, 0).
    IrInstruction& gather =
        insert_before(producer, create_mix_with_literals({*source.producer, source.swizzle.then(route)}, neutral));
    const Swizzle straight = Swizzle::identity_on(computed | literals.lanes);
    producer.rebind_source(k, IrOperand(gather).read_through(source.with_swizzle(straight)));
    ++mix.unit().counters.merges;
  }

  producer.dest.mask = computed | literals.lanes;
  // With all lanes computed, nothing is left to keep from the merge source.
  if (producer.written_lanes().full()) producer.remove_merge_source();
  mix.rebuild(Opcode::MIX, {{producer, Swizzle::identity_on(mix.written_lanes())}});
  return producer;
}

}  // namespace tessu::compiler
