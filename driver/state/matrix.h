// The arithmetic of the transform chain. Vectors are rows, so a chain reads from left to right:
//
//   clip = position * world * view * projection
#pragma once

#include <cstdint>

#include "platform/include/d3dm/types.h"

namespace tessu {

struct Vector4 {
  float x, y, z, w;
};

// Of 16.16 numbers.
struct FixedMatrix {
  int32_t m[4][4];
};

// The record's matrix as floats, whichever number format it came in; and the record of a float matrix.
Matrix convert_matrix_to_float(const TransformRecord& record);
TransformRecord transform_record(TransformKind kind, const Matrix& matrix);

// Both give first * then: the later transform is the first argument.
Matrix multiply_matrices_mixed(const TransformRecord& then, const TransformRecord& first);
Matrix multiply_by_float_matrix(const TransformRecord& then, const Matrix& first);

Vector4 transform_vector(const TransformRecord& transform, const Vector4& vector);

// Writes the transpose of the inverse, which is what carries normals; elements too large for 16.16 saturate.
// A singular matrix gives false and leaves the destination alone.
bool invert_matrix(const FixedMatrix& source, FixedMatrix& inverse_transpose);

}  // namespace tessu
