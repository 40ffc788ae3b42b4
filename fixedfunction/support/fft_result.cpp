/*
 * Turns a result code into a printable name, and writes failures but not successes to the debug
 * output.
 */
#include "fixedfunction/support/fft_result.h"

#include <cstdio>
#include <iterator>

#include "compiler/include/bits.h"
#include "platform/include/system.h"

namespace tessu::fft {

const char* fft_error_name(FftResult result) {
  // Indexed by the code's number, so the order must match the enumerators and a new code needs its
  // name at the same place; a number past the end gets the fallback.
  static constexpr const char* NAMES[] = {
      "FFT_SUCCESS",
      "FFT_ERROR_INVALID_OBJ",
      "FFT_ERROR_VECTOR_NOT_PRESENT",
      "FFT_ERROR_INVALID_INDEX",
      "FFT_ERROR_INVALID_VALUE",
      "FFT_ERROR_EMPTY_SHADER",
      "FFT_ERROR_OUT_OF_CONSTANT_SPACE",
      "FFT_ERROR_OUT_OF_TEMP_SPACE",
      "FFT_ERROR_OUT_OF_MEMORY",
      "FFT_ERROR_INVALID_FILENAME",
  };
  return number_of(result) < std::size(NAMES) ? NAMES[number_of(result)] : "Unknown FFT error code!";
}

FftResult reported(FftResult result) {
  if (result == FftResult::SUCCESS) return result;
  char line[64];
  std::snprintf(line, sizeof line, "TESSUD3DM: FFT Error: %s\n", fft_error_name(result));
  sys_debug_output(line);
  return result;
}

}  // namespace tessu::fft
