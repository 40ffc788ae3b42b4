// The render states of a context, each as the word that the runtime sent. Nothing has checked their ranges.
#pragma once

#include <cstdint>

#include "compiler/include/bits.h"
#include "platform/include/d3dm/states.h"

namespace tessu {

class RenderStates {
 public:
  constexpr RenderStates() {
    for (uint32_t& value : values_) value = 1;
  }

  constexpr uint32_t operator[](RenderState state) const { return values_[number_of(state)]; }
  constexpr bool is_on(RenderState state) const { return (*this)[state] != 0; }
  float as_float(RenderState state) const { return float_of((*this)[state]); }

  template <typename Enum>
  constexpr Enum as(RenderState state) const {
    return Enum{(*this)[state]};
  }

  // Takes an integer, a truth value or an enumerator.
  template <typename Value>
  constexpr void set(RenderState state, Value value) {
    values_[number_of(state)] = static_cast<uint32_t>(value);
  }
  void set(RenderState state, float value) { set(state, bits_of(value)); }

 private:
  uint32_t values_[RENDER_STATE_COUNT] = {};
};

}  // namespace tessu
