// Seeded random numbers that are the same on every platform, which the standard distributions do not promise.
// The order in which a call's arguments are evaluated is not fixed either: draw into variables, or inside braces.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace tessu::test {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  // A counter, scrambled by two rounds of shift and multiply.
  uint32_t bits() {
    uint64_t mixed = state_ += 0x9e3779b97f4a7c15;
    mixed = (mixed ^ mixed >> 30) * 0xbf58476d1ce4e5b9;
    mixed = (mixed ^ mixed >> 27) * 0x94d049bb133111eb;
    return static_cast<uint32_t>((mixed ^ mixed >> 31) >> 32);
  }

  int below(int limit) { return static_cast<int>(uint64_t{bits()} * static_cast<uint32_t>(limit) >> 32); }
  int between(int first, int last) { return first + below(last - first + 1); }
  bool chance(int percent) { return below(100) < percent; }

  float real(float low, float high) {
    constexpr int STEPS = 1 << 24;
    return low + (high - low) * (static_cast<float>(below(STEPS)) / STEPS);
  }

  template <typename Range>
  auto pick(const Range& choices) {
    return *std::next(std::begin(choices), below(static_cast<int>(std::size(choices))));
  }
  template <typename T>
  T pick(std::initializer_list<T> choices) {
    return pick<std::initializer_list<T>>(choices);
  }

 private:
  uint64_t state_;
};

}  // namespace tessu::test
