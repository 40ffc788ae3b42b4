// How the fixed-function translator (FFT) reports failure: a code, and a line of debug output for each step it stops.
#pragma once

#include <cstdint>

namespace tessu::fft {

enum class FftResult : uint32_t {
  SUCCESS,
  INVALID_OBJ,
  VECTOR_NOT_PRESENT,
  INVALID_INDEX,
  INVALID_VALUE,
  EMPTY_SHADER,
  OUT_OF_CONSTANT_SPACE,
  OUT_OF_TEMP_SPACE,
  OUT_OF_MEMORY,
  INVALID_FILENAME,
};

const char* fft_error_name(FftResult result);

// Logs a failure, and passes any result on: `return reported(step());`.
FftResult reported(FftResult result);

}  // namespace tessu::fft
