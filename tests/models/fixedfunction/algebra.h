// The little linear algebra that the reference model needs, written apart from the driver's. Vectors are rows.
#pragma once

#include "platform/include/d3dm/types.h"
#include "tests/models/values/values.h"

namespace tessu::test::algebra {

constexpr Vector4 splat(float value) { return {value, value, value, value}; }

// Channel by channel.
Vector4 operator+(const Vector4& a, const Vector4& b);
Vector4 operator-(const Vector4& a, const Vector4& b);
Vector4 operator*(const Vector4& a, const Vector4& b);
Vector4 operator*(const Vector4& a, float factor);
Vector4 saturate(const Vector4& a);

// a where the weight is 1, b where it is 0.
Vector4 blend(const Vector4& weight, const Vector4& a, const Vector4& b);
Vector4 with_w(Vector4 a, float w);

// Of x, y and z. The zero vector normalises to itself.
float dot(const Vector4& a, const Vector4& b);
float length(const Vector4& a);
Vector4 normalise(const Vector4& a);

Vector4 operator*(const Vector4& vector, const Matrix& matrix);
Matrix operator*(const Matrix& first, const Matrix& then);
Matrix transpose(const Matrix& matrix);

// The identity for a singular matrix.
Matrix inverse(const Matrix& matrix);

Vector4 as_point(const Vector3& vector);
Vector4 as_direction(const Vector3& vector);
Vector4 channels_of(const Colour& colour);
Vector4 channels_of(uint32_t argb);

}  // namespace tessu::test::algebra
