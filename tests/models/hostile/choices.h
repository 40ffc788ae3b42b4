// Reads any bytes as a series of choices. Most bytes choose something sensible, so that a caller built on them gets
// past the first checks; a few choose the values at which arithmetic breaks. Past the end every choice is the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "compiler/include/bits.h"

namespace tessu::test {

class Choices {
 public:
  Choices(const uint8_t* bytes, size_t size) : next_(bytes), end_(bytes + size) {}

  bool exhausted() const { return next_ == end_; }

  uint32_t byte() { return exhausted() ? 0 : *next_++; }
  uint32_t below(size_t limit) { return static_cast<uint32_t>(byte() % limit); }
  bool rarely() { return byte() >= 240; }

  uint32_t bits() {
    uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8) word |= byte() << shift;
    return word;
  }

  template <typename Range>
  auto pick(const Range& range) {
    return *std::next(std::begin(range), below(std::size(range)));
  }
  template <typename T>
  T pick(std::initializer_list<T> range) {
    return pick<std::initializer_list<T>>(range);
  }

  // An integer or an enumerator, usually no greater than `last`.
  template <typename T>
  T up_to(T last) {
    constexpr uint32_t EDGES[] = {0x100, 0x801, 0xffff, 0x10000, 0x40000000, 0x55555556, 0x7fffffff, 0x80000000, ~0u};
    if (!rarely()) return static_cast<T>(below(static_cast<size_t>(last) + 1));
    return static_cast<T>(below(2) == 0 ? pick(EDGES) : bits());
  }

  // Usually in -2..2.
  float real() {
    using Limits = std::numeric_limits<float>;
    constexpr float EDGES[] = {Limits::infinity(),
                               -Limits::infinity(),
                               Limits::quiet_NaN(),
                               Limits::max(),
                               Limits::denorm_min(),
                               32768,
                               -0x1p31f};
    if (!rarely()) return static_cast<int8_t>(byte()) / 64.0f;
    return below(2) == 0 ? pick(EDGES) : float_of(bits());
  }

  // A record that is all floats.
  template <typename Record>
  Record reals() {
    float numbers[sizeof(Record) / sizeof(float)];
    for (float& number : numbers) number = real();
    return bit_cast<Record>(numbers);
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
};

}  // namespace tessu::test
