// Vectors and matrices as the runtime likes them: left-handed, y upwards, and applied from left to right.
#pragma once

#include "platform/include/d3dm/types.h"

namespace tessu::examples {

constexpr float PI = 3.14159265f;
constexpr float TURN = 2 * PI;

constexpr Vector3 UP = {0, 1, 0};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator*(const Vector3& a, float factor) { return {a.x * factor, a.y * factor, a.z * factor}; }
constexpr float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 normalised(const Vector3& vector);

Matrix operator*(const Matrix& first, const Matrix& then);

constexpr Matrix translation(float x, float y, float z) {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}
constexpr Matrix scaling(float x, float y, float z) {
  return {{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}}};
}
constexpr Matrix scaling(float factor) { return scaling(factor, factor, factor); }
Matrix rotation_x(float angle);
Matrix rotation_y(float angle);
Matrix rotation_z(float angle);

Matrix look_at(const Vector3& eye, const Vector3& target);
// For an upright screen of three by four. The angle of view is the vertical one.
Matrix perspective(float angle_of_view, float nearest, float farthest);

}  // namespace tessu::examples
