// The fixed-function state that a host may ask the compiler to patch into a program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessu {

// The switches that the compiler acts on. The record holds more, which have a key but no reader.
enum class StateKey : uint8_t {
  PARAM_REGISTER = 4,
  FOG = 5,
  FOG_BLEND = 8,  // Has no place in the record, and so is always off.
  PARAM_KILL = 9,
  PATTERN_KILL = 18,  // Indexed.
  POINT_SIZE_FROM_VERTEX = 19,
  STREAM_DIVIDED = 30,    // Indexed by vertex stream.
  POINT_SIZE_CLAMP = 40,  // Indexed.
  ADJUST_WINDOW_POSITION = 41,
};

// How one vertex input lies in memory.
struct VertexElementDescription {
  uint32_t stream;
  uint32_t format_flags[4];
  uint32_t format;
  uint32_t exponent_adjust;
  int32_t stride;  // In bytes.
  int32_t offset;  // In bytes.
  uint32_t reserved;
};

struct RenderStateRecord {
  static constexpr int STREAM_COUNT = 16;

  // An indexed switch has a word of its own; the plain ones share the last word and ignore the index.
  constexpr bool test(StateKey key, uint32_t index = 0) const {
    const Place place = place_of(key, index);
    return (switch_words[place.word] & place.bit) != 0;
  }
  constexpr void set(StateKey key, uint32_t index = 0) {
    const Place place = place_of(key, index);
    switch_words[place.word] |= place.bit;
  }

  uint32_t switch_words[13];
  uint32_t stream_divisors[STREAM_COUNT];
  VertexElementDescription elements[STREAM_COUNT];

 private:
  struct Place {
    int word;
    uint32_t bit;
  };

  // The key that each indexed word, and each bit of the shared word, answers to.
  static constexpr int SHARED_WORD = 12;
  static constexpr uint8_t WORD_KEYS[SHARED_WORD] = {16, 17, 18, 39, 7, 35, 1, 0, 2, 3, 30, 40};
  static constexpr uint8_t SHARED_KEYS[] = {31, 32, 33, 5, 9, 20, 19, 4, 36, 10, 11, 12, 37, 13, 14, 15, 41};

  static constexpr Place place_of(StateKey key, uint32_t index) {
    for (int word = 0; word < SHARED_WORD; ++word) {
      if (StateKey{WORD_KEYS[word]} == key) return {word, index < 32 ? 1u << index : 0};
    }
    for (size_t bit = 0; bit < sizeof SHARED_KEYS; ++bit) {
      if (StateKey{SHARED_KEYS[bit]} == key) return {SHARED_WORD, 1u << bit};
    }
    return {0, 0};
  }
};

static_assert(sizeof(VertexElementDescription) == 40);
static_assert(offsetof(RenderStateRecord, stream_divisors) == 52 && offsetof(RenderStateRecord, elements) == 116);

}  // namespace tessu
