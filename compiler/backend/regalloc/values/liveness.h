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

// What is live at the end of each block, as runs: for each value, the stretches of blocks that follow one another in
// the order of the program and at whose ends the same channels of it are live. A program whose values live across
// most of its blocks has tens of millions of block-value pairs but few such stretches.
class Liveness {
 public:
  // Blocks by their position in the order of the program, first to last. A value's number fits in half a word.
  struct Run {
    int first = 0;
    int last = 0;
    uint16_t value = 0;
    Lanes lanes;
  };
  static_assert(AllocatorState::MAX_VALUES <= UINT16_MAX);

  Liveness(Arena& arena, const ShaderUnit& unit)
      : arena_(&arena),
        positions_(arena, unit.block_id_count()),
        runs_(arena),
        first_run_(arena),
        starting_(arena),
        first_starting_(arena),
        ending_(arena),
        first_ending_(arena) {
    int position = 0;
    for (const Block& block : unit.blocks()) positions_[block.id()] = position++;
    block_count_ = position;
  }

  int block_count() const { return block_count_; }
  int position_of(const Block& block) const { return position_of(block.id()); }
  int position_of(int block_id) const { return positions_[block_id]; }

  // The runs must come by increasing value, and each value's by increasing position. Once they have all come, finish
  // indexes them for the questions below.
  void add(const Run& run) { runs_.push_back(run); }
  void finish(int value_count);

  // The channels of one value that are live at the end of the block.
  Lanes live_out_of(const Block& block, int value) const {
    const int position = position_of(block);
    int low = first_run_[value];
    int high = first_run_[value + 1];
    // The first run that ends at or after the block.
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (runs_[middle].last < position) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low < first_run_[value + 1] && runs_[low].first <= position ? runs_[low].lanes : Lanes();
  }

  // Whether any of the values is live at the end of the block in one of the lanes.
  bool any_live_out(const Block& block, const Vector<int>& values, Lanes lanes) const {
    return any_of(values, [&](int value) { return live_out_of(block, value).overlaps(lanes); });
  }

  // The runs that begin at the block in that position, and those that end there, for a walk over the blocks in order
  // that keeps what is live out of each up to date as it goes.
  // They are given by their index.
  Span<const int> starting_at(int position) const { return group(starting_, first_starting_, position); }
  Span<const int> ending_at(int position) const { return group(ending_, first_ending_, position); }
  const Run& run(int index) const { return runs_[index]; }

 private:
  static Span<const int> group(const Vector<int>& runs, const Vector<int>& first, int position) {
    return {runs.begin() + first[position], first[position + 1] - first[position]};
  }

  template <typename Position>
  void group_by_position(Vector<int>& runs, Vector<int>& first, Position position_of_run);

  Arena* arena_;
  Vector<int> positions_;  // by the id of a block
  int block_count_ = 0;
  Vector<Run> runs_;
  Vector<int> first_run_;  // by value, and after the last where they end
  Vector<int> starting_;
  Vector<int> first_starting_;  // by position, and after the last
  Vector<int> ending_;
  Vector<int> first_ending_;
};

// In the scratch arena.
Liveness compute_component_liveness(AllocatorState& state);

}  // namespace tessu::compiler
