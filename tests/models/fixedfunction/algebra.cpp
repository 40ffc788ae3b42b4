/*
 * Works out vectors and matrices for the reference model on plain floats, with row vectors
 * multiplied from the left. Composite operations build on the simple ones: normalise on dot, and
 * inverse on the cofactors, whose sums run in double to lose less precision.
 */
#include "tests/models/fixedfunction/algebra.h"

#include <algorithm>
#include <cmath>

namespace tessu::test::algebra {
namespace {

constexpr int SIZE = 4;

double cofactor(const Matrix& matrix, int row, int column) {
  // With the other rows and columns taken cyclically, a minor's sign alternates just as a cofactor's must.
  const auto at = [&](int i, int j) -> double { return matrix.m[(row + i) % SIZE][(column + j) % SIZE]; };
  const double minor = at(1, 1) * (at(2, 2) * at(3, 3) - at(2, 3) * at(3, 2)) -
                       at(1, 2) * (at(2, 1) * at(3, 3) - at(2, 3) * at(3, 1)) +
                       at(1, 3) * (at(2, 1) * at(3, 2) - at(2, 2) * at(3, 1));
  // Rotating three rows or columns is an even permutation, so the minor has its ordinary sign and
  // the chequered sign is applied here: row 0, column 1 is negated.
  return (row + column) % 2 == 0 ? minor : -minor;
}

}  // namespace

Vector4 operator+(const Vector4& a, const Vector4& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
Vector4 operator-(const Vector4& a, const Vector4& b) { return a + b * -1; }
Vector4 operator*(const Vector4& a, const Vector4& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }
Vector4 operator*(const Vector4& a, float factor) { return a * splat(factor); }

Vector4 saturate(const Vector4& a) {
  Vector4 result{};
  for (int c = 0; c < SIZE; ++c) result[c] = std::clamp(a[c], 0.0f, 1.0f);
  return result;
}

// The weight works per channel and is not clamped: 0.25 takes a quarter of a and three quarters of
// b.
Vector4 blend(const Vector4& weight, const Vector4& a, const Vector4& b) {
  return a * weight + b * (splat(1) - weight);
}

Vector4 with_w(Vector4 a, float w) {
  a[3] = w;
  return a;
}

float dot(const Vector4& a, const Vector4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Vector4& a) { return std::sqrt(dot(a, a)); }
// The length leaves out w, so w is set to 0 instead of being scaled along. The test for 0 avoids a
// division by it.
Vector4 normalise(const Vector4& a) { return length(a) == 0 ? Vector4{} : with_w(a * (1 / length(a)), 0); }

// Row 3 is scaled by the vector's w, so a translation moves points and leaves directions alone.
Vector4 operator*(const Vector4& vector, const Matrix& matrix) {
  Vector4 result{};
  for (int column = 0; column < SIZE; ++column) {
    for (int row = 0; row < SIZE; ++row) result[column] += vector[row] * matrix.m[row][column];
  }
  return result;
}

// Applying the product equals applying first and then the other, in reading order.
Matrix operator*(const Matrix& first, const Matrix& then) {
  Matrix result{};
  for (int row = 0; row < SIZE; ++row) {
    for (int column = 0; column < SIZE; ++column) {
      for (int k = 0; k < SIZE; ++k) result.m[row][column] += first.m[row][k] * then.m[k][column];
    }
  }
  return result;
}

Matrix transpose(const Matrix& matrix) {
  Matrix result{};
  for (int row = 0; row < SIZE; ++row) {
    for (int column = 0; column < SIZE; ++column) result.m[row][column] = matrix.m[column][row];
  }
  return result;
}

Matrix inverse(const Matrix& matrix) {
  double determinant = 0;
  for (int column = 0; column < SIZE; ++column) determinant += matrix.m[0][column] * cofactor(matrix, 0, column);
  // An exact comparison: a nearly singular matrix is still inverted.
  if (determinant == 0) return IDENTITY_MATRIX;

  Matrix result{};
  for (int row = 0; row < SIZE; ++row) {
    for (int column = 0; column < SIZE; ++column) {
      // The indices are swapped because the inverse is the transposed cofactors over the
      // determinant.
      result.m[column][row] = static_cast<float>(cofactor(matrix, row, column) / determinant);
    }
  }
  return result;
}

Vector4 as_point(const Vector3& vector) { return {vector.x, vector.y, vector.z, 1}; }
Vector4 as_direction(const Vector3& vector) { return {vector.x, vector.y, vector.z, 0}; }
Vector4 channels_of(const Colour& colour) { return {colour.red, colour.green, colour.blue, colour.alpha}; }

Vector4 channels_of(uint32_t argb) {
  // The shift binds tighter than the mask. 0x80ff0000 gives red 1, green and blue 0, and alpha 128
  // / 255.
  const auto channel = [&](int first_bit) { return static_cast<float>(argb >> first_bit & 0xff) / 255; };
  return {channel(16), channel(8), channel(0), channel(24)};
}

}  // namespace tessu::test::algebra
