// Packs two narrow instructions of one opcode into one, moving lanes where they collide:
//
//   p.x = a.x * b.y;  q.x = a.z * b.w  ->  p.xy = a.xz * b.yw,  and q.x is read as p.y
//
// Where the two read different values, those must be gathered first, which pays only if many pairs want the same.
// Only a target whose operands can name a zero has gathers.
// The choice is greedy and the effort bounded. Needs SSA form with narrowed channels.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void pack_vectors(ShaderUnit& unit);

}  // namespace tessu::compiler
