// The three ways to speak of a register's four channels: a set of lanes, a source's swizzle, a destination's mask.
// A lane is a position in an operation (x, y, z, w); a source feeds each lane from one channel of its register.
#pragma once

#include <cassert>
#include <cstdint>

namespace tessu::compiler {

inline constexpr int X = 0, Y = 1, Z = 2, W = 3;
inline constexpr int LANE_COUNT = 4;

// What a swizzle may select besides a channel.
inline constexpr int SELECT_NONE = 4, SELECT_ZERO = 5, SELECT_ONE = 6;

constexpr bool is_channel(int selector) { return selector >= X && selector <= W; }

// A set of lanes or channels:  for (int lane : lanes) ...
class Lanes {
 public:
  constexpr Lanes() = default;
  // Lanes("xyw")
  constexpr explicit Lanes(const char* names) {
    for (; *names; ++names) add(*names == 'w' ? W : *names - 'x');
  }
  static constexpr Lanes only(int lane) { return from_bits(1u << lane); }
  static constexpr Lanes where(bool x, bool y, bool z, bool w) { return from_bits(x << X | y << Y | z << Z | w << W); }
  template <typename Predicate>
  static constexpr Lanes where(Predicate holds) {
    return where(holds(X), holds(Y), holds(Z), holds(W));
  }
  static constexpr Lanes from_bits(unsigned bits) {
    Lanes lanes;
    lanes.bits_ = bits & 0xf;
    return lanes;
  }

  constexpr unsigned bits() const { return bits_; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool full() const { return bits_ == 0xf; }
  constexpr bool has(int lane) const { return (bits_ >> lane & 1) != 0; }
  constexpr bool covers(Lanes other) const { return (other - *this).empty(); }
  constexpr bool overlaps(Lanes other) const { return (bits_ & other.bits_) != 0; }
  constexpr int count() const { return has(X) + has(Y) + has(Z) + has(W); }
  // -1 when there is no such lane.
  constexpr int first() const { return empty() ? -1 : __builtin_ctz(bits_); }
  constexpr int last() const { return empty() ? -1 : 31 - __builtin_clz(bits_); }
  constexpr int single() const { return count() == 1 ? first() : -1; }

  constexpr void add(int lane) { *this |= only(lane); }
  constexpr void remove(int lane) { *this -= only(lane); }

  constexpr Lanes operator|(Lanes other) const { return from_bits(bits_ | other.bits_); }
  constexpr Lanes operator&(Lanes other) const { return from_bits(bits_ & other.bits_); }
  constexpr Lanes operator-(Lanes other) const { return from_bits(bits_ & ~other.bits_); }
  constexpr Lanes operator~() const { return from_bits(~bits_); }
  constexpr Lanes& operator|=(Lanes other) { return *this = *this | other; }
  constexpr Lanes& operator&=(Lanes other) { return *this = *this & other; }
  constexpr Lanes& operator-=(Lanes other) { return *this = *this - other; }
  constexpr bool operator==(Lanes other) const { return bits_ == other.bits_; }
  constexpr bool operator!=(Lanes other) const { return bits_ != other.bits_; }

  struct Iterator {
    unsigned ahead;

    constexpr int operator*() const { return __builtin_ctz(ahead); }
    constexpr void operator++() { ahead &= ahead - 1; }
    constexpr bool operator!=(Iterator other) const { return ahead != other.ahead; }
  };
  constexpr Iterator begin() const { return {bits_}; }
  constexpr Iterator end() const { return {0}; }

 private:
  uint8_t bits_ = 0;
};

inline constexpr Lanes ALL_LANES("xyzw");

// For each lane, the channel that it reads, or one of the SELECT_ values.
class Swizzle {
 public:
  constexpr Swizzle() = default;
  constexpr Swizzle(int x, int y, int z, int w) { set(X, x), set(Y, y), set(Z, z), set(W, w); }
  // Swizzle("yzxw"), Swizzle("xy01"), Swizzle("___w")
  constexpr explicit Swizzle(const char (&names)[LANE_COUNT + 1])
      : Swizzle(selector_named(names[X]), selector_named(names[Y]), selector_named(names[Z]),
                selector_named(names[W])) {}
  static constexpr Swizzle replicate(int selector) { return {selector, selector, selector, selector}; }
  // The given lanes read their own channels, and the others nothing.
  static constexpr Swizzle identity_on(Lanes lanes) { return Swizzle().restricted_to(lanes); }

  constexpr int operator[](int lane) const { return selectors_[lane]; }
  constexpr void set(int lane, int selector) { selectors_[lane] = static_cast<uint8_t>(selector); }
  constexpr Swizzle with(int lane, int selector) const {
    Swizzle result = *this;
    result.set(lane, selector);
    return result;
  }

  // The lanes that select anything, and those of them that select a channel.
  constexpr Lanes used_lanes() const {
    return Lanes::where(selectors_[X] != SELECT_NONE, selectors_[Y] != SELECT_NONE, selectors_[Z] != SELECT_NONE,
                        selectors_[W] != SELECT_NONE);
  }
  constexpr Lanes channel_lanes() const {
    return Lanes::where(is_channel(selectors_[X]), is_channel(selectors_[Y]), is_channel(selectors_[Z]),
                        is_channel(selectors_[W]));
  }
  // The channels that the given lanes select.
  constexpr Lanes components(Lanes lanes = ALL_LANES) const {
    unsigned bits = 0;
    for (int lane : lanes) bits |= 1u << selectors_[lane];
    return Lanes::from_bits(bits);
  }

  // These ignore unused lanes.
  constexpr bool is_identity() const { return Swizzle().matches(*this); }
  constexpr bool is_replicated() const { return used_lanes().empty() || replicated_selector() >= 0; }
  constexpr int first_used_selector() const { return used_lanes().empty() ? -1 : selectors_[used_lanes().first()]; }
  // The selector that all used lanes share; -1 when they differ or there are none.
  constexpr int replicated_selector() const {
    const int selector = first_used_selector();
    return selector >= 0 && replicate(selector).matches(*this) ? selector : -1;
  }
  // Agrees with the other on every lane that the other uses.
  constexpr bool matches(Swizzle other) const { return restricted_to(other.used_lanes()) == other; }
  // Agrees with the other on every lane that both use.
  constexpr bool is_compatible_with(Swizzle other) const { return matches(other.restricted_to(used_lanes())); }

  // What a reader sees who swizzles the result again:  v.first.second == v.(first.then(second))
  constexpr Swizzle then(Swizzle second) const {
    for (int lane : second.channel_lanes()) second.set(lane, selectors_[second[lane]]);
    return second;
  }
  constexpr Swizzle restricted_to(Lanes lanes) const {
    Swizzle result = *this;
    for (int lane : ~lanes) result.set(lane, SELECT_NONE);
    return result;
  }
  constexpr Swizzle filled_from(Swizzle other) const {
    for (int lane : used_lanes()) other.set(lane, selectors_[lane]);
    return other;
  }
  constexpr Swizzle filled_with_first() const {
    return used_lanes().empty() ? *this : filled_from(replicate(first_used_selector()));
  }

  constexpr uint32_t bits() const {
    return selectors_[X] | selectors_[Y] << 8 | selectors_[Z] << 16 | selectors_[W] << 24;
  }
  constexpr bool operator==(Swizzle other) const { return bits() == other.bits(); }
  constexpr bool operator!=(Swizzle other) const { return bits() != other.bits(); }

 private:
  static constexpr int selector_named(char name) {
    switch (name) {
      case '_': return SELECT_NONE;
      case '0': return SELECT_ZERO;
      case '1': return SELECT_ONE;
      case 'w': return W;
      default: return name - 'x';
    }
  }

  uint8_t selectors_[LANE_COUNT] = {X, Y, Z, W};
};

inline constexpr Swizzle SWIZZLE_IDENTITY("xyzw");
inline constexpr Swizzle SWIZZLE_NONE("____");

enum class LaneWrite : uint8_t { RESULT = 0, NOTHING = 1, ZERO = 2, ONE = 3 };

// For each lane, what the destination receives. Only exports write constants, so a set of lanes converts to a mask.
class WriteMask {
 public:
  constexpr WriteMask(Lanes lanes = ALL_LANES) : computed_(lanes) {}
  constexpr explicit WriteMask(const char* names) : computed_(names) {}

  constexpr LaneWrite operator[](int lane) const {
    if (computed_.has(lane)) return LaneWrite::RESULT;
    if (zeros_.has(lane)) return LaneWrite::ZERO;
    return ones_.has(lane) ? LaneWrite::ONE : LaneWrite::NOTHING;
  }
  constexpr void set(int lane, LaneWrite write) {
    computed_.remove(lane), zeros_.remove(lane), ones_.remove(lane);
    if (write == LaneWrite::RESULT) computed_.add(lane);
    if (write == LaneWrite::ZERO) zeros_.add(lane);
    if (write == LaneWrite::ONE) ones_.add(lane);
  }

  // All lanes that are written, those that receive the result, and those that receive a constant.
  constexpr Lanes lanes() const { return computed_ | constant_lanes(); }
  constexpr Lanes computed_lanes() const { return computed_; }
  constexpr Lanes constant_lanes() const { return zeros_ | ones_; }
  constexpr Lanes zero_lanes() const { return zeros_; }
  constexpr Lanes one_lanes() const { return ones_; }
  constexpr bool writes(int lane) const { return lanes().has(lane); }

  // These change which lanes receive the result; constant lanes stay as they are.
  constexpr WriteMask operator&(Lanes lanes) const { return computing(computed_ & lanes); }
  constexpr WriteMask operator|(Lanes lanes) const { return computing(computed_ | (lanes - constant_lanes())); }
  constexpr WriteMask operator-(Lanes lanes) const { return computing(computed_ - lanes); }
  constexpr WriteMask& operator&=(Lanes lanes) { return *this = *this & lanes; }
  constexpr WriteMask& operator|=(Lanes lanes) { return *this = *this | lanes; }
  constexpr WriteMask& operator-=(Lanes lanes) { return *this = *this - lanes; }

  // Every lane that the other mask writes is written its way.
  constexpr WriteMask merged_with(WriteMask other) const {
    for (int lane : ~other.lanes()) other.set(lane, (*this)[lane]);
    return other;
  }

  constexpr bool operator==(WriteMask other) const {
    return computed_ == other.computed_ && zeros_ == other.zeros_ && ones_ == other.ones_;
  }
  constexpr bool operator!=(WriteMask other) const { return !(*this == other); }

 private:
  constexpr WriteMask computing(Lanes lanes) const {
    WriteMask result = *this;
    result.computed_ = lanes;
    return result;
  }

  Lanes computed_;
  Lanes zeros_;
  Lanes ones_;
};

}  // namespace tessu::compiler
