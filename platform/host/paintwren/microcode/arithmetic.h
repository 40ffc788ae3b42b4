// What the vector and scalar units compute. Zero times anything is zero, be it infinite or undefined.
//
// An operation with an effect gives the value that decides the effect: the predicate holds when it is 0, a pixel dies
// when it is not, and the address register takes it as it is.
#pragma once

#include "platform/host/paintwren/microcode/opcodes.h"
#include "platform/host/paintwren/microcode/value.h"

namespace tessu::host::gpu {

Value compute(VectorOpcode opcode, const Value& a, const Value& b, const Value& c);
Scalar compute(ScalarOpcode opcode, Scalar first, Scalar second, Scalar previous);

// Into 0..1, with 0 for what is not a number.
inline float saturate(float number) { return number > 0 ? (number < 1 ? number : 1) : 0; }

}  // namespace tessu::host::gpu
