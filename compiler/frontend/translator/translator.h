// Turns the request's tokens into the unit's control-flow graph and instructions, one input instruction at a time.
//
// Needs a unit that holds nothing but ENTRY and EXIT. Leaves operands bound to their registers, a plain block on either
// side of every region, and subroutines behind EXIT. Partial writes do not yet read what they keep, and returns are
// still instructions: the record lists what remains to be done.
#pragma once

#include "compiler/core/ir/shader_unit.h"
#include "compiler/frontend/context/translation_record.h"

namespace tessu::compiler {

TranslationRecord translate_input_shader(ShaderUnit& unit);

}  // namespace tessu::compiler
