// Does away with a copy by handing its work to the computation that only it reads:
//
//   t = a * b;  r = sat(-t)      ->  t = sat(-a * b);  r = t
//   t.x = a.z * b.w;  r.y = t.x  ->  r.y = a.z * b.w
//
// The copy keeps its identity and its users; it is the computation that moves.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// Of a copy, or of the copy that a mix reads first. Answers whether the copy became the computation; its modifiers
// may have moved even if not.
bool fold_move_into_producer(IrInstruction& instruction);

}  // namespace tessu::compiler
