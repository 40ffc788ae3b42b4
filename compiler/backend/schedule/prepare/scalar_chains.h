// Takes work off the vector unit in blocks that are short of it, by combining the broadcast operands of a sum or a
// product with each other first, in one lane:
//
//   v * a.xxxx * b.yyyy * c.zzzz  ->  s.w = a.x * b.y * c.z;  v * s.wwww
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void reassociate_scalar_chains(ShaderUnit& unit);

}  // namespace tessu::compiler
