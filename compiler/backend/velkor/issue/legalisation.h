// Rewrites what no Velkor word can hold into what two can: the absolute value of a constant, constants that one word
// cannot read together, a fetch from anything but a plain temporary, an output scale.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void legalise_program(ShaderUnit& unit);

}  // namespace tessu::compiler
