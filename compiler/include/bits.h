// The bit-level vocabulary of everything that handles tokens and floats as words.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tessu {

template <typename To, typename From>
To bit_cast(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(static_cast<void*>(&to), &from, sizeof to);
  return to;
}

inline uint32_t bits_of(float value) { return bit_cast<uint32_t>(value); }
inline float float_of(uint32_t bits) { return bit_cast<float>(bits); }

// The number of an enumerator.
template <typename Enum>
constexpr auto number_of(Enum value) {
  return static_cast<std::underlying_type_t<Enum>>(value);
}

// WIDTH bits of a word, from bit FIRST up, that hold a T.
template <int FIRST, int WIDTH, typename T = uint32_t>
struct BitField {
  static constexpr uint32_t MASK = (~0u >> (32 - WIDTH)) << FIRST;

  static constexpr T get(uint32_t word) { return static_cast<T>((word & MASK) >> FIRST); }
  static constexpr uint32_t encode(T value) { return (static_cast<uint32_t>(value) << FIRST) & MASK; }
  static constexpr void set(uint32_t& word, T value) { word = (word & ~MASK) | encode(value); }
};

// A set of the enumerators of Flag, each of which is one bit.
template <typename Flag>
class Flags {
 public:
  using Bits = std::underlying_type_t<Flag>;

  constexpr Flags() = default;
  template <typename... More>
  constexpr Flags(Flag flag, More... more) : bits_((number_of(flag) | ... | number_of(Flag{more}))) {}
  static constexpr Flags from_bits(Bits bits) { return Flags(static_cast<Flag>(bits)); }

  constexpr Bits bits() const { return bits_; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool has(Flag flag) const { return has_any(flag); }
  constexpr bool has_any(Flags flags) const { return (bits_ & flags.bits_) != 0; }
  constexpr void set(Flags flags, bool on = true) { bits_ = on ? bits_ | flags.bits_ : bits_ & ~flags.bits_; }
  constexpr void clear(Flags flags) { set(flags, false); }

  constexpr Flags operator|(Flags other) const { return from_bits(bits_ | other.bits_); }
  constexpr bool operator==(Flags other) const { return bits_ == other.bits_; }
  constexpr bool operator!=(Flags other) const { return bits_ != other.bits_; }

 private:
  Bits bits_ = 0;
};

}  // namespace tessu
