#include "compiler/core/rewrite/peephole.h"

namespace tessu::compiler {

SimplifyResult simplify(IrInstruction*, int, IrInstruction&) { return SimplifyFlag::NOT_HANDLED; }

}  // namespace tessu::compiler
