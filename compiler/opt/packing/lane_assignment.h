// Finds room in one result for the lanes of two instructions, and moves lanes under the eyes of their readers.
//
// A reader with a swizzle simply follows a lane that moves. A partial write that hands the lane on must make room for
// it, and its own readers follow in turn. A phi cannot follow at all.
#pragma once

#include <optional>

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// Lane c of an instruction becomes lane remap[c]. Lanes that hold the same value may become one.
using LaneRemap = Swizzle;

struct LaneAssignment {
  LaneRemap first;
  LaneRemap second;
};

std::optional<LaneAssignment> assign_lanes(const IrInstruction& first, const IrInstruction& second);

// The selectors of the given lanes, in the lanes that they become.
Swizzle move_lanes(Swizzle swizzle, Lanes lanes, LaneRemap remap);
Lanes move_lanes(Lanes lanes, LaneRemap remap);

// Makes every reader but the partner find the value's lanes in their new places. The value itself is not changed.
// Adds it to `moved`, with the partial writes that had to make room.
void remap_users(IrInstruction& value, LaneRemap remap, const IrInstruction& partner, PtrVector<IrInstruction>& moved);

}  // namespace tessu::compiler
