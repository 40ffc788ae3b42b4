/*
 * Plans and then builds one value that holds up to four channels of two producers. Until build
 * runs, a map is only a table that can be compared, searched and shared at no cost in code. An
 * entry's position is the lane in which build delivers its channel, and redirect translates
 * selectors by that same position, so the entries must stay as they are once `instruction` is set.
 */
#include "compiler/opt/packing/lane_map.h"

#include "compiler/core/rewrite/mix_merging.h"
#include "compiler/opt/combine/pairs/placement.h"

namespace tessu::compiler {

// An insertion sort by producer id, then channel: adding p1.y to p3.x, p3.z gives p1.y, p3.x,
// p3.z. A channel added twice takes two entries. On false the map has already been altered and is
// of no further use.
bool LaneMap::add_channels(IrInstruction& producer, Lanes channels) {
  for (int channel : channels) {
    Entry waiting{&producer, channel};
    for (Entry& entry : entries_) {
      if (!waiting.producer) break;
      const bool goes_first = !entry.producer || waiting.producer->id() < entry.producer->id() ||
                              (waiting.producer == entry.producer && waiting.channel < entry.channel);
      if (goes_first) std::swap(waiting, entry);
    }
    if (waiting.producer) return false;
  }
  return true;
}

bool LaneMap::add_channels_in_place(IrInstruction& producer, Lanes channels) {
  return all_of(channels, [&](int channel) {
    return !std::exchange(entries_[channel], {&producer, channel}).producer;
  });
}

bool LaneMap::operator==(const LaneMap& other) const {
  return all_of(ALL_LANES, [&](int position) { return entries_[position] == other.entries_[position]; });
}

bool LaneMap::holds(const LaneMap& other) const {
  return all_of(other.entries_, [&](Entry entry) { return !entry.producer || position_of(entry) != SELECT_NONE; });
}

bool LaneMap::reads(const IrInstruction& producer) const {
  return any_of(entries_, [&](Entry entry) { return entry.producer == &producer; });
}

// With the entries p1.y, p3.x, p3.z, an operand p3.zx becomes .zy on the map. A channel that the
// map lacks becomes SELECT_NONE.
Swizzle LaneMap::redirect(const IrOperand& operand) const {
  Swizzle swizzle = operand.swizzle;
  for (int lane : swizzle.channel_lanes()) swizzle.set(lane, position_of({operand.producer, swizzle[lane]}));
  return swizzle;
}

// A sum of two mixes, each of which has a zero to offer where the other has the channel.
void LaneMap::build(IrInstruction& reader) {
  // Expects entries of exactly two producers: the first one met fills halves[0], the other
  // halves[1].
  IrOperand halves[2];
  Lanes taken;
  for (int position : ALL_LANES) {
    const Entry entry = entries_[position];
    if (!entry.producer) continue;
    IrOperand& half = halves[halves[0].producer && halves[0].producer != entry.producer];
    half = {*entry.producer, (half.producer ? half.swizzle : SWIZZLE_NONE).with(position, entry.channel)};
    taken.add(position);
  }

  IrInstruction* place = &earliest_place(reader, {halves, 2});
  if (place->block()->is_entry() && !reader.block()->is_entry())
    place = place->block()->successor()->first_non_phi().prev();

  for (IrOperand& half : halves) {
    const Lanes channels = half.swizzle.components();
    // Each producer holds at least one of the four positions, so the other uses at most three
    // channels and a lane for the zero is left.
    const int zero_lane = (~channels).first();
    LiteralLanes zero;
    zero.set(zero_lane, bits_of(0.0f));
    place = &insert_after(*place, create_mix_with_literals({*half.producer, Swizzle::identity_on(channels)}, zero));
    // For p.y at x and q.x at y, the mixes are (0, p.y) and (q.x, 0), both read as .yx. The sum is
    // then p.y + 0 in x and 0 + q.x in y.
    half = {*place, half.swizzle.filled_from(Swizzle::replicate(zero_lane)).restricted_to(taken)};
  }
  instruction = &insert_after(*place, reader.unit().new_instruction(Opcode::ADD, taken, {halves[0], halves[1]}));
}

int LaneMap::position_of(Entry entry) const {
  for (int position : ALL_LANES) {
    if (entries_[position] == entry) return position;
  }
  return SELECT_NONE;
}

}  // namespace tessu::compiler
