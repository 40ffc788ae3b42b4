// What the constant registers of a program hold in one draw.
#pragma once

#include <cstdint>

#include "driver/state/matrix.h"

namespace tessu::fft {

template <int CAPACITY>
struct ConstantValues {
  void store(int number, const Vector4& value) {
    float* lanes = &words[WORDS_PER_REGISTER * number];
    lanes[0] = value.x, lanes[1] = value.y, lanes[2] = value.z, lanes[3] = value.w;
  }

  // Register first + c receives column c.
  void store_transposed_matrix(int first, const Matrix& matrix) {
    for (int column = 0; column < 4; ++column) {
      store(first + column, {matrix.m[0][column], matrix.m[1][column], matrix.m[2][column], matrix.m[3][column]});
    }
  }

  const float* lanes_of(int number) const { return &words[WORDS_PER_REGISTER * number]; }

  static constexpr uint32_t WORDS_PER_REGISTER = 4;

  float words[WORDS_PER_REGISTER * CAPACITY] = {};
};

constexpr Vector4 vector_of(const Colour& colour) { return {colour.red, colour.green, colour.blue, colour.alpha}; }

}  // namespace tessu::fft
