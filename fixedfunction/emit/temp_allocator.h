// Hands out the temporary registers of a generated program, lane by lane and lowest first.
#pragma once

#include <array>
#include <optional>

#include "fixedfunction/emit/operands.h"

namespace tessu::fft {

enum class TempKind : uint8_t { FULL, XYZ, ONE_LANE };

// A temporary, narrowed to the lanes that its owner was given.
using FftTempRegister = Register;

class TempAllocator {
 public:
  static constexpr int MAX_REGISTERS = 63;

  explicit TempAllocator(int register_count) : register_count_(register_count) {}

  std::optional<FftTempRegister> alloc_temp(TempKind kind);
  // Takes a given register whole; none when any of it is in use.
  std::optional<FftTempRegister> reserve_temp(int number) { return take(temporary(number)); }
  void free_temp(const FftTempRegister& temp);

  // One more than the highest register ever taken: how many temporaries the program needs.
  int registers_used() const { return registers_used_; }

 private:
  std::optional<FftTempRegister> take(const Register& wanted);
  std::optional<FftTempRegister> take_from(const Register& whole, TempKind kind);

  int register_count_;
  int registers_used_ = 0;
  std::array<uint8_t, MAX_REGISTERS> used_lanes_ = {};
};

}  // namespace tessu::fft
