/*
 * Keeps one byte of lane bits for each register and searches from register 0 upwards, so small
 * requests fill the gaps that larger ones leave. With xyz of register 0 taken, a single lane gets
 * its w, while a full request moves on to register 1. The register count must not exceed
 * MAX_REGISTERS, the size of that table.
 */
#include "fixedfunction/emit/temp_allocator.h"

#include <algorithm>

namespace tessu::fft {
namespace {

uint8_t lanes_of(const Register& temp) {
  uint8_t lanes = 0;
  for (const Selector lane : LANES) {
    if (temp.writes(lane)) lanes |= 1 << number_of(lane);
  }
  return lanes;
}

}  // namespace

std::optional<FftTempRegister> TempAllocator::alloc_temp(TempKind kind) {
  for (int number = 0; number < register_count_; ++number) {
    if (const auto temp = take_from(temporary(number), kind)) return temp;
  }
  return std::nullopt;
}

void TempAllocator::free_temp(const FftTempRegister& temp) { used_lanes_[temp.number()] &= ~lanes_of(temp); }

std::optional<FftTempRegister> TempAllocator::take_from(const Register& whole, TempKind kind) {
  if (kind == TempKind::FULL) return take(whole);
  if (kind == TempKind::XYZ) return take(whole.xyz());
  for (const Selector lane : LANES) {
    if (const auto temp = take(whole.lane(lane))) return temp;
  }
  return std::nullopt;
}

std::optional<FftTempRegister> TempAllocator::take(const Register& wanted) {
  uint8_t& used = used_lanes_[wanted.number()];
  // One busy lane is enough to refuse, and nothing is marked in that case.
  if ((used & lanes_of(wanted)) != 0) return std::nullopt;
  used |= lanes_of(wanted);
  // A high-water mark: free_temp does not lower it.
  registers_used_ = std::max(registers_used_, wanted.number() + 1);
  return wanted;
}

}  // namespace tessu::fft
