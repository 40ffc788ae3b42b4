// A partial write keeps the channels of its merge source, which is free when the allocator gave both one register.
// Where it did not, the kept channels are copied:
//
//   r2.x = a + b, merging r5   ->   r2.x = a + b;  r2.yzw = r5
//
// The members of an issue group read before any of them writes, so one may overwrite what the other keeps. The copy
// then goes before the group or, when the group still reads its destination, by way of a spare register.
#pragma once

#include <optional>

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// One vector and one scalar operation, in either order; null where the group has none.
using GroupMembers = std::array<const IrInstruction*, 2>;

// Copies nothing when it has no lanes.
struct MergeCopy {
  Lanes lanes;
  int to = 0;
  const IrInstruction* value = nullptr;  // Null: the lanes wait in the spare register.
  int spare = 0;
};

struct MergeCopies {
  std::array<MergeCopy, 2> before;
  std::array<MergeCopy, 2> after;
};

class PartialWriteResolver {
 public:
  MergeCopies resolve_partial_writes(GroupMembers members);

 private:
  int spare_register(ShaderUnit& unit, int member);

  std::array<std::optional<int>, 2> spares_;
};

}  // namespace tessu::compiler
