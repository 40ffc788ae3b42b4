// Gives the position and the point size their allocation. A position without a point size is written by the chain of
// partial writes that computes it, as far down as the links work lane by lane and have no other reader:
//
//   t.xy = a * b; t.zw = c + d; export t   ->   allocate; position.xy = a * b; position.zw = c + d
#pragma once

namespace tessu::compiler {

class IrInstruction;

void allocate_position_outputs(IrInstruction& position, IrInstruction* point_size);

}  // namespace tessu::compiler
