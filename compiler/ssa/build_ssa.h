// Puts a unit into static single assignment form, and numbers its values on the way.
//
// Needs the bound registers and the register-use summary that building the unit leaves. Afterwards every source names
// the one instruction that produces it and no longer a register, every temporary is numbered by its instruction's id,
// nothing is computed twice on one path, and the dominators are up to date. All its working memory is scratch.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void build_ssa(ShaderUnit& unit);

}  // namespace tessu::compiler
