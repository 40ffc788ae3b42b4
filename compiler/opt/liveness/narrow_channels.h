// Shrinks every write mask to the channels that are read, and every swizzle to the lanes that feed them. A reader then
// names the link of a chain of partial writes that serves it, and a partial write keeps a merge source only when it has
// channels to hand on; that source's swizzle says which.
//
//   t.x = a; t.y = b; t.z = c; use t.xz   ->   t.x = a; t.z = c over it; use t.xz
//
// Needs SSA form. What is left writing nothing is for dead-code elimination.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void narrow_channels(ShaderUnit& unit);

}  // namespace tessu::compiler
