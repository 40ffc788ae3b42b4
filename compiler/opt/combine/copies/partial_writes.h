// Joins a partial write with the write below it, where both do the same to the same values:
//
//   t.zw = a * b;  r.xy = a * b over t  ->  r = a * b
#pragma once

namespace tessu::compiler {

class IrInstruction;

bool merge_partial_write(IrInstruction& write);

}  // namespace tessu::compiler
