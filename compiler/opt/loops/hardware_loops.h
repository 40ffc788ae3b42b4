// Lets the hardware count a loop that the program wrote as an open one with an exit test:
//
//   loop { A; if (i >= n) break; B }   ->   loop count times { A; B };  A
//
// Needs SSA form with dominators, and leaves both.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

// Answers whether any loop has changed.
bool form_hardware_loops(ShaderUnit& unit);

}  // namespace tessu::compiler
