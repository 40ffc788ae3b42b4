// Lists microcode for people: each flow word with its index, and under an exec its work words with their addresses.
//
//   0  exec
//        2  fetch r1.xyz1, r0.x, input 0
//   1  allocate position 1
//   2  exec_end
//        3  wait dot4 position.x, r1, c0  ||  mul position.y, k3.x, r1.y
#pragma once

#include <string>

#include "platform/host/paintwren/microcode/program.h"

namespace tessu::test {

std::string print_microcode(const host::gpu::Program& program);
inline std::string print_microcode(const void* bytes, size_t size) { return print_microcode({bytes, size}); }

}  // namespace tessu::test
