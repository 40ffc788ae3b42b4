// What the vertex program writes and the pixel program reads, under the same names.
#pragma once

#include "fixedfunction/emit/operands.h"

namespace tessu::fft::varying {

constexpr Register DIFFUSE(RegisterType::DIFFUSE, 0);
constexpr Register SPECULAR(RegisterType::SPECULAR, 0);
constexpr Register coordinates(int stage) { return {RegisterType::INTERPOLANT, stage}; }
constexpr Register FOG_FACTOR(RegisterType::INTERPOLANT, 4);  // In x.
constexpr Register FOG_DEPTH(RegisterType::INTERPOLANT, 5);   // The clip-space position.

}  // namespace tessu::fft::varying
