// The intermediate representation as text, for failure messages and for reading what a pass did.
//
//   b2 IF_HEADER  <- b1  -> b3 b4
//     %17.xy = mad_sat -|%12.yx__|, %3{0.5}, %9.xy__, keep %15
#pragma once

#include <string>

#include "compiler/core/ir/shader_unit.h"

namespace tessu::test {

std::string name_of(compiler::Opcode opcode);
// Throws when no opcode has that name.
compiler::Opcode opcode_named(const std::string& name);

std::string to_string(compiler::Swizzle swizzle);
std::string to_string(compiler::WriteMask mask);
std::string to_string(const compiler::IrInstruction& instruction);
std::string to_string(const compiler::ShaderUnit& unit);

}  // namespace tessu::test
