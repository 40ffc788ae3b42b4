/*
 * Builds the matrices that carry row vectors from world to clip space. A product applies its left
 * factor first, which is why translations sit in the last row and the axes of a view in columns.
 */
#include "examples/kit/transforms.h"

#include <cmath>

namespace tessu::examples {
namespace {

Matrix rotation(int from_axis, int to_axis, float angle) {
  Matrix matrix = IDENTITY_MATRIX;
  matrix.m[from_axis][from_axis] = matrix.m[to_axis][to_axis] = std::cos(angle);
  matrix.m[from_axis][to_axis] = std::sin(angle);
  matrix.m[to_axis][from_axis] = -std::sin(angle);
  return matrix;
}

}  // namespace

// A zero vector has no direction and divides by zero.
Vector3 normalised(const Vector3& vector) { return vector * (1 / std::sqrt(dot(vector, vector))); }

Matrix operator*(const Matrix& first, const Matrix& then) {
  Matrix product{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      for (int k = 0; k < 4; ++k) product.m[row][column] += first.m[row][k] * then.m[k][column];
    }
  }
  return product;
}

Matrix rotation_x(float angle) { return rotation(1, 2, angle); }
// Axis 2 before 0 keeps the cycle x, y, z, x, so all three turn in the same sense.
Matrix rotation_y(float angle) { return rotation(2, 0, angle); }
Matrix rotation_z(float angle) { return rotation(0, 1, angle); }

Matrix look_at(const Vector3& eye, const Vector3& target) {
  const Vector3 ahead = normalised(target - eye);
  // Fails when looking straight up or down, as the cross product is then zero.
  const Vector3 right = normalised(cross(UP, ahead));
  const Vector3 up = cross(ahead, right);
  const Matrix turn = {
      {{right.x, up.x, ahead.x, 0}, {right.y, up.y, ahead.y, 0}, {right.z, up.z, ahead.z, 0}, {0, 0, 0, 1}}};
  return translation(-eye.x, -eye.y, -eye.z) * turn;
}

Matrix perspective(float angle_of_view, float nearest, float farthest) {
  constexpr float ASPECT = 3.0f / 4;
  const float zoom = 1 / std::tan(angle_of_view / 2);
  // Maps nearest to 0 and farthest to 1 after the division by w = z: with 1 and 10, z = 10 gives
  // (100/9 - 10/9) / 10 = 1.
  const float depth = farthest / (farthest - nearest);
  return {{{zoom / ASPECT, 0, 0, 0}, {0, zoom, 0, 0}, {0, 0, depth, 1}, {0, 0, -nearest * depth, 0}}};
}

}  // namespace tessu::examples
