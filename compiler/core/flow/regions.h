// Walks and edits of structured control flow. They follow first successors and first predecessors, step over nested
// regions from header to footer, and keep the block list in the order of the regions.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// The nearest if header, loop header or ENTRY above the block; null when the edges give out.
Block* find_enclosing_region_header(const Block& block);

struct EnclosingIf {
  IfHeaderBlock* header = nullptr;
  bool in_then_arm = false;
};

// The nearest if around the block, looking out through loops.
EnclosingIf find_enclosing_if(const Block& block);

// The header alone, for while every if's parent is the if around it: past the first whole if that the walk out of the
// block steps over, the walk would only go on to find that if's parent. So a walk past a run of ifs at one level, one
// after another, takes a step or two rather than one for each of them.
IfHeaderBlock* find_enclosing_if_header(const Block& block);

// The same for many blocks, while no edge or arm changes but for blocks put on the edges into or out of an arm. The
// walk out of a block passes over the regions before it, all of which have the same if around them, so each walk
// leaves its answer with the blocks that it passed and ends where an earlier one passed.
class EnclosingIfs {
 public:
  explicit EnclosingIfs(ShaderUnit& unit) : known_(unit.scratch()), passed_(unit.scratch()) {}

  EnclosingIf of(const Block& block);

 private:
  struct Known {
    EnclosingIf around;
    bool is_known = false;
  };

  Vector<Known> known_;  // by block id
  Vector<int> passed_;
};

// The last block of the arm or loop body that the block lies in: the one before its footer, or a BREAK or CONTINUE,
// or EXIT.
Block& find_region_body_end(Block& block);

// For when instructions move from one block to another: what the flags say of them goes along.
void inherit_content_flags(Block& heir, const Block& donor);

// Moves the instructions of `second` into `first` and removes it, when they are SIMPLE and form a straight line.
bool merge_straight_line_pair(Block& first, Block& second);

// Gives every footer from `first` to `last` a plain successor and every header a plain predecessor, so that there is
// somewhere to put code on either side of a region, and merges the plain blocks that follow one another.
void split_region_edges(Block& first, Block& last);
inline void split_region_edges(ShaderUnit& unit) { split_region_edges(unit.entry(), unit.exit()); }

// The region holds nothing but its own control flow.
bool region_is_empty(Block& header, Block& end);

// Erases the blocks from the header to `end` and closes the gap.
void remove_region(Block& header, Block& end);

// Erases the instructions of the blocks from `start` to `stop`, and marks those blocks as emptied.
void empty_region(Block& start, Block& stop);

// A footer stays even when nothing reaches it, for its header still names it.
void remove_unreachable_blocks(ShaderUnit& unit);

// The block on the edge from a loop's header to what follows the loop. The hardware leaves a loop from its footer, or
// skips it from above, so what a phi takes along this edge must be ready at the header.
bool is_loop_exit_block(const Block& block);

}  // namespace tessu::compiler
