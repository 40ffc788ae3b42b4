/*
 * Groups the exports by interface class and packs the generic and the colour ones separately, each
 * run working on a list of slots and the shared list of links. Repeated values are dropped first,
 * then whole registers are merged, and where order is kept the remaining surplus is spread lane by
 * lane. Each time a lane moves or is dropped, the links that point at it are redirected, so they
 * still lead from the original place to the present one.
 */
#include "compiler/backend/exports/interface_packing.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

enum class InterfaceClass : uint8_t { OTHER, GENERIC, COLOUR, FOG };

InterfaceClass interface_class(RegisterFile file) {
  if (file == RegisterFile::INFOG) return InterfaceClass::FOG;
  if (canonical_register_file(file) == RegisterFile::INTEX) return InterfaceClass::GENERIC;
  return canonical_register_file(file) == RegisterFile::INC0 ? InterfaceClass::COLOUR : InterfaceClass::OTHER;
}

// An export, and the values in its lanes.
struct InterfaceSlot : ExportedValues {
  Lanes lanes() const { return instruction->written_lanes(); }
  InterfacePlace place(int lane) const { return {instruction->dest.file, instruction->dest.number, lane}; }
  // Lane X stands for the whole register here, so the test compares only file and number.
  bool shares_register_with(const InterfaceSlot& other) const { return place(X) == other.place(X); }

  // The first lane that holds the same as a lane of the other; -1 when there is none.
  int lane_holding(const InterfaceSlot& other, int other_lane) const {
    for (int lane : lanes()) {
      // The kind of write must agree as well as the value number, since a lane may be filled with
      // a constant by the mask.
      if (numbers[lane] == other.numbers[other_lane] &&
          instruction->dest.mask[lane] == other.instruction->dest.mask[other_lane]) {
        return lane;
      }
    }
    return -1;
  }
};

// A register, known by a place in it, and its lanes that are taken.
struct Bucket {
  InterfacePlace home;
  Lanes taken;

  int free_count() const { return LANE_COUNT - taken.count(); }
};

class InterfacePacking {
 public:
  InterfacePacking(ShaderUnit& unit, Vector<InterfaceSlot>& slots, Vector<InterfaceLink>& links)
      : unit_(unit), slots_(slots), links_(links) {}

  void pack_interface_registers() {
    unit_.exports.packed_values = distinct_value_count();
    // Rounds up: 5 distinct values need 2 registers of four lanes.
    const int needed = (unit_.exports.packed_values + LANE_COUNT - 1) / LANE_COUNT;
    if (needed >= registers_in_use().size()) return;

    const bool keeps_order = unit_.target().traits.keeps_interface_order;
    // A slot compared with itself loses its repeats: with values a, b, a in xyz, z is dropped and
    // its links go to x.
    for (InterfaceSlot& slot : slots_) share_lanes(slot, slot);
    if (!keeps_order) close_gaps();
    share_between_slots(keeps_order);
    merge_registers();
    if (keeps_order) scatter_surplus_registers(needed);

    // From here on only the links say what a lane carries.
    for (InterfaceSlot& slot : slots_) {
      // The links took their copies of these components when the exports were collected, so
      // clearing them loses nothing.
      for (DeclComponent& component : slot.instruction->edit_declaration().components)
        component = {component.kind, {}, 0};
    }
  }

 private:
  int distinct_value_count() const {
    int count = 0;
    for (const InterfaceSlot& slot : slots_) {
      for (int lane : slot.lanes()) {
        // The search ends at the latest at the slot itself, which holds its own value. A value
        // counts only in the first lane of the first slot that has it: a, b, a and b, c make 3.
        const InterfaceSlot* first = slots_.begin();
        while (first->lane_holding(slot, lane) < 0) ++first;
        count += first == &slot && slot.lane_holding(slot, lane) == lane;
      }
    }
    return count;
  }

  Vector<Bucket> registers_in_use() const {
    Vector<Bucket> buckets(unit_.scratch());
    for (const InterfaceSlot& slot : slots_) {
      Bucket* bucket = buckets.begin();
      while (bucket != buckets.end() && !(bucket->home == slot.place(X))) ++bucket;
      if (bucket == buckets.end()) bucket = &buckets.push_back({slot.place(X), {}});
      bucket->taken |= slot.lanes();
    }
    return buckets;
  }

  // Links are found by their present place, so this must run before another lane's links arrive at
  // `from`.
  void follow(const InterfacePlace& from, const InterfacePlace& to) {
    for (InterfaceLink& link : links_) {
      if (link.packed == from) link.packed = to;
    }
  }

  static void drop_lane(InterfaceSlot& slot, int lane) {
    // The value number stays behind, but lookups go through the written lanes and no longer see
    // it.
    slot.instruction->dest.mask.set(lane, LaneWrite::NOTHING);
    slot.instruction->set_swizzle(1, slot.instruction->source(1).swizzle.with(lane, SELECT_NONE));
  }

  // Answers how many there were.
  int erase_empty_slots() {
    int erased = 0;
    for (InterfaceSlot& slot : slots_) {
      if (!slot.lanes().empty()) continue;
      slot.instruction->erase();
      ++erased;
    }
    slots_.remove_if([](const InterfaceSlot& slot) { return slot.lanes().empty(); });
    return erased;
  }

  // The slot gives up the values that the keeper holds too.
  void share_lanes(const InterfaceSlot& keeper, InterfaceSlot& slot) {
    for (int lane : slot.lanes()) {
      const int kept = keeper.lane_holding(slot, lane);
      // A lane that is its own match is the copy to keep.
      if (kept < 0 || keeper.place(kept) == slot.place(lane)) continue;
      follow(slot.place(lane), keeper.place(kept));
      drop_lane(slot, lane);
    }
  }

  // The fullest slots keep their values. Where order does not matter, a slot gives up all of its values or none.
  void share_between_slots(bool lane_by_lane) {
    // The count is read afresh on each round, so a slot that has lost lanes can still be a keeper
    // at its smaller size. Example: a keeper with a, b, c takes over a slot with b, c, but takes c
    // from a slot with c, d only when working lane by lane.
    for (int size = LANE_COUNT; size > 0; --size) {
      for (const InterfaceSlot& keeper : slots_) {
        if (keeper.lanes().count() != size) continue;
        for (InterfaceSlot& slot : slots_) {
          const auto is_held = [&](int lane) { return keeper.lane_holding(slot, lane) >= 0; };
          if (lane_by_lane || all_of(slot.lanes(), is_held)) share_lanes(keeper, slot);
        }
      }
    }
    unit_.exports.removed_declarations += erase_empty_slots();
  }

  // The slot's lanes go, in order, to the lowest free lanes of the bucket.
  void move_into(Bucket& bucket, InterfaceSlot& slot) {
    IrInstruction& output = *slot.instruction;
    // A target can be a lane that is still to be read. Moving xy into a bucket whose x is taken
    // puts x in y before the old y is handled, so the old numbers are kept aside.
    const InterfaceSlot old_values = slot;
    const WriteMask old_mask = std::exchange(output.dest.mask, Lanes());
    Swizzle origins = SWIZZLE_NONE;
    for (int lane : old_mask.lanes()) {
      // The caller must have made sure that the bucket has a free lane for each lane of the slot.
      const int target = (~bucket.taken).first();
      bucket.taken.add(target);
      origins.set(target, lane);
      output.dest.mask.set(target, old_mask[lane]);
      slot.numbers[target] = old_values.numbers[lane];
      follow(slot.place(lane), {bucket.home.file, bucket.home.number, target});
    }
    output.set_swizzle(1, output.source(1).swizzle.then(origins));
    // The register changes last because slot.place above still has to name the old one for the
    // links.
    output.dest.file = bucket.home.file;
    output.dest.number = bucket.home.number;
  }

  void close_gaps() {
    for (InterfaceSlot& slot : slots_) {
      const auto is_neighbour = [&](const InterfaceSlot& other) {
        return &other != &slot && other.shares_register_with(slot);
      };
      // Starting from an empty bucket moves lanes y and w to x and y. A slot with a neighbour is
      // left out, as it could land on the neighbour's lanes.
      Bucket emptied{slot.place(X), {}};
      if (!any_of(slots_, is_neighbour)) move_into(emptied, slot);
    }
  }

  // The registers with the least room choose first.
  void merge_registers() {
    Vector<Bucket> buckets = registers_in_use();
    for (int room = 1; room < LANE_COUNT; ++room) {
      for (Bucket& host : buckets) {
        if (host.free_count() != room) continue;
        for (Bucket& guest : buckets) {
          // A guest moves whole or not at all, and the host's room is checked again for each
          // guest. An emptied guest has four free lanes, which no round asks for, so it never
          // becomes a host.
          if (&guest == &host || guest.taken.empty() || guest.taken.count() > host.free_count()) continue;
          for (InterfaceSlot& slot : slots_) {
            if (slot.place(X) == guest.home) move_into(host, slot);
          }
          guest.taken = Lanes();
        }
      }
    }
  }

  // Every value is exported once by now, so the other registers have room for the lanes of the emptiest.
  void scatter_surplus_registers(int needed) {
    // With 5 values spread 2, 2 and 1 and two registers needed, the last register goes and the
    // others have 4 free lanes for its one value.
    for (Vector<Bucket> buckets = registers_in_use(); buckets.size() > needed;) {
      buckets.sort([](const Bucket& a, const Bucket& b) { return a.free_count() < b.free_count(); });
      const InterfacePlace surplus = buckets.take_last().home;
      // Goes by index because scatter appends to the list. The appended pieces already belong to
      // other registers, so they are not scattered again.
      for (int i = 0; i < slots_.size(); ++i) {
        if (slots_[i].place(X) == surplus) scatter(i, buckets);
      }
      erase_empty_slots();
    }
  }

  void scatter(int slot, Vector<Bucket>& buckets) {
    Bucket* host = buckets.begin();
    for (int lane : slots_[slot].lanes()) {
      InterfaceSlot piece = slots_[slot];
      // The clone is taken while the original still has the lane, and only then does the original
      // give it up.
      piece.instruction = &insert_after(*piece.instruction, piece.instruction->clone());
      for (int other : ~Lanes::only(lane)) drop_lane(piece, other);
      drop_lane(slots_[slot], lane);
      while (host->free_count() == 0) ++host;
      move_into(*host, slots_.push_back(piece));
    }
  }

  ShaderUnit& unit_;
  Vector<InterfaceSlot>& slots_;
  Vector<InterfaceLink>& links_;
};

struct CollectedExports {
  // The links live in the arena, unlike the slots, because the unit's exports refer to them after
  // this pass.
  explicit CollectedExports(ShaderUnit& unit) : generic(unit.scratch()), colours(unit.scratch()), links(unit.arena()) {}

  void collect_interface_declaration(const ExportedValues& values) {
    IrInstruction& output = *values.instruction;
    if (is_one_of(output.declaration().file, RegisterFile::EP, RegisterFile::ES)) return;
    if (output.written_lanes().empty()) return output.erase();

    const InterfaceSlot slot{values};
    const InterfaceClass kind = interface_class(output.declaration().file);
    if (kind == InterfaceClass::GENERIC) generic.push_back(slot);
    if (kind == InterfaceClass::COLOUR) {
      // Diffuse and specular colours are numbered in one run.
      output.dest.number = colours.size();
      colours.push_back(slot);
    }
    // Runs after a colour gets its new number, so both places of its links start from that number.
    for (int lane : slot.lanes())
      links.push_back({output.declaration().components[lane], slot.place(lane), slot.place(lane)});
  }

  Vector<InterfaceSlot> generic;
  Vector<InterfaceSlot> colours;
  Vector<InterfaceLink> links;
};

}  // namespace

void pack_interface_declarations(ShaderUnit& unit, const Vector<ExportedValues>& exports) {
  CollectedExports declarations(unit);
  for (const ExportedValues& values : exports) declarations.collect_interface_declaration(values);
  // Packing neither adds nor removes links, it only changes where they lead; with packing disabled
  // they stay at their original places.
  unit.exports.links = {declarations.links.begin(), declarations.links.size()};

  if (!unit.option_enabled(Option::INTERFACE_PACKING)) return;
  InterfacePacking(unit, declarations.generic, declarations.links).pack_interface_registers();
  if (unit.target().traits.packs_colour_interfaces) {
    InterfacePacking(unit, declarations.colours, declarations.links).pack_interface_registers();
  }
}

}  // namespace tessu::compiler
