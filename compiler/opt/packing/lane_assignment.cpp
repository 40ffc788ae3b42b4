/*
 * Fits the lanes that two instructions compute into one result of four lanes, and later rewrites
 * readers to match. assign_lanes only plans: Slots reserves the lanes that are handed on, then
 * places the anchored lanes and last the free ones, and the plan is dropped as soon as one lane
 * finds no slot. remap_users carries a plan out, going from a value along the partial writes that
 * hand its lanes on. It cannot refuse, so it relies on can_move_lane having walked the same chain
 * during planning.
 */
#include "compiler/opt/packing/lane_assignment.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

// The lanes that some reader takes by position, with no swizzle that could follow them.
Lanes lanes_read_in_place(const IrInstruction& value) {
  Lanes lanes;
  for (const IrInstruction* user : value.users()) {
    // A phi or group takes lane c into its own lane c, so the lanes that it writes are the lanes
    // that it pins.
    if (user->is_phi() || is_group(*user)) lanes |= user->written_lanes();
    const bool swizzles =
        user->is_phi() || is_mix_or_group(*user) || is_alu_operation(*user) || is_texture_fetch(*user);
    if (!swizzles || user->has_extra_sources()) return ALL_LANES;
  }
  return lanes;
}

// Those of its own lanes that should stay where they are.
Lanes anchored_lanes(const IrInstruction& value) {
  Lanes lanes = lanes_read_in_place(value);
  for (const IrInstruction* user : value.users()) {
    if (user->merge_producer() == &value) lanes |= carried_lanes(*user);
  }
  return lanes & value.written_lanes();
}

bool can_make_room(const IrInstruction& write, int lane) {
  return write.info().is_channelwise() && is_ordinary_value(write) &&
         !(carried_lanes(write) | anchored_lanes(write)).has(lane);
}

// Follows the lane through each partial write that hands it on. One reader by position anywhere
// along the chain pins it, and each write on the way must be able to clear slot `to` of what it
// computes or carries there.
bool can_move_lane(const IrInstruction& value, int from, int to) {
  PtrVector<const IrInstruction> pending(value.unit().scratch());
  for (const IrInstruction* holder = &value; holder; holder = pending.empty() ? nullptr : pending.take_last()) {
    if (lanes_read_in_place(*holder).has(from)) return false;
    for (const IrInstruction* user : holder->users()) {
      if (user->merge_producer() != holder || !carried_lanes(*user).has(from)) continue;
      if (!can_make_room(*user, to)) return false;
      pending.push_unique(user);
    }
  }
  return true;
}

// The four lanes of the joint result.
class Slots {
 public:
  // Lanes that are handed on stay where they are. Two instructions can share one only if they hand on the same value.
  bool carry(const IrInstruction& write) {
    // If one write hands on p.xy and the other p.yz, they agree on y. With q.yz in place of p.yz,
    // lane y would need two values, so the pair is refused.
    if (carried_.overlaps(carried_lanes(write)) && carried_from_ != write.merge_producer()) return false;
    carried_ |= carried_lanes(write);
    carried_from_ = write.merge_producer();
    return true;
  }

  // An anchored lane first tries its own slot, which is free or already computes the same value.
  // Only then does it look for a free slot to which all the writes that carry it can follow.
  bool place_anchored(const IrInstruction& owner, LaneRemap& remap) {
    return all_of(anchored_lanes(owner), [&](int lane) {
      if (free_lanes().has(lane) || holds_same_value(lane, owner, lane)) return take(lane, owner, lane, remap);
      return any_of(free_lanes(),
                    [&](int slot) { return can_move_lane(owner, lane, slot) && take(slot, owner, lane, remap); });
    });
  }

  bool place_others(const IrInstruction& owner, LaneRemap& remap) {
    return all_of(owner.written_lanes() - anchored_lanes(owner), [&](int lane) {
      return any_of(computed_,
                    [&](int slot) { return holds_same_value(slot, owner, lane) && take(slot, owner, lane, remap); }) ||
             (!free_lanes().empty() && take(free_lanes().first(), owner, lane, remap));
    });
  }

 private:
  struct Occupant {
    const IrInstruction* owner = nullptr;
    int lane = X;
  };

  Lanes free_lanes() const { return ~(carried_ | computed_); }

  // Compares only producers and selectors, so opcode and modifiers must have been matched before.
  // The test of computed_ comes first because an unclaimed slot has no owner to look at.
  bool holds_same_value(int slot, const IrInstruction& other, int lane) const {
    const Occupant& occupant = occupants_[slot];
    return computed_.has(slot) && all_of(other.source_indices(), [&](int k) {
             const IrOperand& source = occupant.owner->source(k);
             return source.producer == other.producer(k) &&
                    source.swizzle[occupant.lane] == other.source(k).swizzle[lane];
           });
  }

  // Answers true in every case, so that a successful claim ends the search that tried it.
  bool take(int slot, const IrInstruction& owner, int lane, LaneRemap& remap) {
    computed_.add(slot);
    occupants_[slot] = {&owner, lane};
    remap.set(lane, slot);
    return true;
  }

  Lanes carried_;
  Lanes computed_;
  const IrInstruction* carried_from_ = nullptr;
  Occupant occupants_[LANE_COUNT];
};

void follow_remap(LaneRemap& remap, Lanes lanes, LaneRemap below) {
  for (int lane : lanes) remap.set(lane, below[lane]);
}

// The lanes that the write hands on have moved, and those that it computes give way. Answers where all went.
LaneRemap make_room(IrInstruction& write, LaneRemap below) {
  // Say the write computes x and carries y, and y moves to x below it. Then carried is x, the
  // computed x collides and goes to y, the first vacant lane, and the mask becomes y. The old
  // lanes are read here, before the mask and the merge source are overwritten.
  const Lanes carried = move_lanes(carried_lanes(write), below), written = write.written_lanes();
  LaneRemap remap;
  follow_remap(remap, carried_lanes(write), below);
  Lanes vacant = ~(carried | written);
  for (int lane : written& carried) {
    remap.set(lane, vacant.first());
    vacant.remove(vacant.first());
  }

  for (int k : write.source_indices()) write.set_swizzle(k, move_lanes(write.source(k).swizzle, written, remap));
  write.dest.mask = move_lanes(written, remap);
  carry_lanes(write, carried);
  return remap;
}

}  // namespace

std::optional<LaneAssignment> assign_lanes(const IrInstruction& first, const IrInstruction& second) {
  const bool first_over_second = first.merge_producer() == &second,
             second_over_first = second.merge_producer() == &first;
  Slots slots;
  LaneAssignment lanes;
  // Lanes that one of the pair hands on from the other are computed by the joint result itself, so
  // they reserve nothing. Anchored lanes of both go ahead of the others, which can take whatever
  // slot is left.
  const bool fits = (first_over_second || slots.carry(first)) && (second_over_first || slots.carry(second)) &&
                    slots.place_anchored(first, lanes.first) && slots.place_anchored(second, lanes.second) &&
                    slots.place_others(first, lanes.first) && slots.place_others(second, lanes.second);
  if (!fits) return std::nullopt;

  // What the upper write hands on from its partner ends up wherever the partner's lanes were
  // placed.
  if (second_over_first) follow_remap(lanes.second, carried_lanes(second), lanes.first);
  if (first_over_second) follow_remap(lanes.first, carried_lanes(first), lanes.second);
  return lanes;
}

Swizzle move_lanes(Swizzle swizzle, Lanes lanes, LaneRemap remap) {
  Swizzle moved = SWIZZLE_NONE;
  for (int lane : lanes) moved.set(remap[lane], swizzle[lane]);
  return moved;
}

Lanes move_lanes(Lanes lanes, LaneRemap remap) { return remap.components(lanes); }

void remap_users(IrInstruction& value, LaneRemap remap, const IrInstruction& partner, PtrVector<IrInstruction>& moved) {
  struct Move {
    IrInstruction* holder;
    LaneRemap remap;
  };
  Vector<Move> pending(value.unit().scratch());
  pending.push_back({&value, remap});

  while (!pending.empty()) {
    const Move move = pending.take_last();
    moved.push_back(move.holder);
    const int seen = value.unit().new_visit();
    for (IrInstruction* user : move.holder->users()) {
      // A reader with the value in two operands may be listed twice. The inner loop redirects all
      // its operands at once, so a second visit would remap selectors that have already moved.
      if (user == &partner || user->is_phi() || std::exchange(user->mark, seen) == seen) continue;
      for (int k : user->source_indices()) {
        if (user->producer(k) == move.holder) user->set_swizzle(k, move.remap.then(user->source(k).swizzle));
      }
      // The chain ends at a write whose carried lanes all stay where they were.
      if (user->merge_producer() == move.holder && !move.remap.restricted_to(carried_lanes(*user)).is_identity()) {
        pending.push_back({user, make_room(*user, move.remap)});
      }
    }
  }
}

}  // namespace tessu::compiler
