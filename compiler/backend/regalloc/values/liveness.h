// Which channels of which values are live at the end of each block: the least solution of
//
//   out(b) = union of in(s) over the successors s
//   in(b)  = read(b) + (out(b) - defined(b))
//
// A subroutine is solved twice. Alone, it tells its callers what it reads. Then its exit takes on whatever is live
// after any of its calls, so that its own values keep clear of those registers.
//
// The values do not meet in these equations, so each is solved on its own over the blocks that it reaches, and the
// answer keeps only what is live: its size grows with the program's live ranges rather than with blocks times values.
#pragma once

#include "compiler/backend/regalloc/values/channel_effects.h"

namespace tessu::compiler {

// What is live at the end of each block: a list for each block, in the order of the values. A program whose values live
// across most of its blocks has tens of millions of entries, so an entry is a byte where it can be, the distance from
// the value before it above the lanes, in chunks that are chained for each block and never move.
class Liveness {
 public:
  Liveness(Arena& arena, int block_id_count) : arena_(&arena), lists_(arena, block_id_count) {}

  // Each block's values must come in increasing order.
  void add(int block_id, int value, Lanes lanes) {
    List& list = lists_[block_id];
    Chunk* chunk = list.last;
    if (chunk == nullptr || chunk->size + LONGEST_ENTRY > Chunk::BYTES) {
      chunk = &arena_->make<Chunk>(value);
      (list.last == nullptr ? list.first : list.last->next) = chunk;
      list.last = chunk;
    }
    const int distance = value - chunk->last_value;
    if (distance < FAR) {
      chunk->bytes[chunk->size++] = static_cast<uint8_t>(distance << LANE_COUNT | lanes.bits());
    } else {
      chunk->bytes[chunk->size++] = static_cast<uint8_t>(FAR << LANE_COUNT | lanes.bits());
      chunk->bytes[chunk->size++] = static_cast<uint8_t>(distance);
      chunk->bytes[chunk->size++] = static_cast<uint8_t>(distance >> BYTE_BITS);
    }
    chunk->last_value = value;
  }

  // Calls visit(value, lanes) for what is live at the end of the block, by increasing value.
  template <typename Visitor>
  void for_each_live_out(const Block& block, Visitor visit) const {
    for (const Chunk* chunk = lists_[block.id()].first; chunk != nullptr; chunk = chunk->next) {
      int value = chunk->first_value;
      for (int at = 0; at < chunk->size;) {
        const Lanes lanes = read_entry(*chunk, at, value);
        visit(value, lanes);
      }
    }
  }

  // The channels of one value that are live at the end of the block.
  Lanes live_out_of(const Block& block, int value) const {
    for (const Chunk* chunk = lists_[block.id()].first; chunk != nullptr; chunk = chunk->next) {
      if (value > chunk->last_value) continue;
      int found = chunk->first_value;
      for (int at = 0; at < chunk->size;) {
        const Lanes lanes = read_entry(*chunk, at, found);
        if (found >= value) return found == value ? lanes : Lanes();
      }
    }
    return {};
  }

  // Whether any of the values, given in increasing order, is live at the end of the block in one of the lanes. The
  // chunks that hold none of them are passed over unread.
  bool any_live_out(const Block& block, const Vector<int>& values, Lanes lanes) const {
    int next = 0;
    for (const Chunk* chunk = lists_[block.id()].first; chunk != nullptr && next < values.size(); chunk = chunk->next) {
      if (values[next] > chunk->last_value) continue;
      int found = chunk->first_value;
      for (int at = 0; at < chunk->size && next < values.size();) {
        const Lanes live = read_entry(*chunk, at, found);
        while (next < values.size() && values[next] < found) ++next;
        if (next < values.size() && values[next] == found && live.overlaps(lanes)) return true;
      }
    }
    return false;
  }

 private:
  static constexpr int BYTE_BITS = 8;
  // A distance that does not fit beside the lanes follows them in two bytes: values are fewer than 2^16.
  static constexpr int FAR = (1 << (BYTE_BITS - LANE_COUNT)) - 1;
  static constexpr int LONGEST_ENTRY = 3;
  static_assert(AllocatorState::MAX_VALUES < 1 << 2 * BYTE_BITS);

  struct Chunk {
    static constexpr int BYTES = 48;

    explicit Chunk(int value) : first_value(value), last_value(value) {}

    Chunk* next = nullptr;
    int first_value;
    int last_value;
    int size = 0;
    uint8_t bytes[BYTES] = {};
  };
  struct List {
    Chunk* first = nullptr;
    Chunk* last = nullptr;
  };

  // Moves at past the entry, and value on to its value.
  static Lanes read_entry(const Chunk& chunk, int& at, int& value) {
    const uint8_t head = chunk.bytes[at++];
    int distance = head >> LANE_COUNT;
    if (distance == FAR) {
      distance = chunk.bytes[at] | chunk.bytes[at + 1] << BYTE_BITS;
      at += 2;
    }
    value += distance;
    return Lanes::from_bits(head);
  }

  Arena* arena_;
  Vector<List> lists_;  // by the id of a block
};

// In the scratch arena.
Liveness compute_component_liveness(AllocatorState& state);

}  // namespace tessu::compiler
