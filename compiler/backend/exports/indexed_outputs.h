// A write through an output index goes straight to the output register, and may or may not hit this one. So the value
// that it partly replaces must be in that register beforehand, and the phis and selects after it work on the register
// too. The export keeps only the lanes that are still in a temporary at the end, and is erased when there are none.
#pragma once

namespace tessu::compiler {

class IrInstruction;

void propagate_indexed_output(IrInstruction& output);

}  // namespace tessu::compiler
