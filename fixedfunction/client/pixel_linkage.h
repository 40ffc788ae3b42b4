// A vertex program is compiled against the inputs of a pixel program, and serves every pixel program that has the same
// ones. Each distinct list of inputs gets a number, which is all that a vertex key needs to hold of it.
#pragma once

#include <cstdint>

#include "fixedfunction/client/compiled_programs.h"
#include "fixedfunction/support/mu_memory.h"

namespace tessu::fft {

struct PixelLinkage {
  PixelInputs key;
  uint32_t number;
  uint32_t sequence;
  MuPtr<PixelLinkage> next;
};

}  // namespace tessu::fft
