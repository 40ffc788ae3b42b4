/*
 * Converts, multiplies and applies 4x4 transforms in floating point, and inverts 16.16 matrices
 * with integers alone. The float half brings each record to a Matrix through
 * convert_matrix_to_float, so records in different number formats can be mixed. The inversion
 * works on Scaled numbers: all cofactors are built first, the determinant is summed from those of
 * the first column, and one reciprocal then turns each cofactor into a 16.16 element.
 */
#include "driver/state/matrix.h"

#include <cstring>

#include "compiler/include/bits.h"
#include "driver/state/fixed_point.h"

namespace tessu {
namespace {

constexpr int SIZE = 4;

float row_times_column(const float (&row)[SIZE], const Matrix& matrix, int column) {
  float sum = 0;
  for (int k = 0; k < SIZE; ++k) sum += row[k] * matrix.m[k][column];
  return sum;
}

// A number with a 64-bit integer part: value * 2^exponent. The handheld has no floating-point unit, and a determinant
// of 16.16 numbers spans 128 bits, so each product keeps its leading bits and remembers how many it dropped.
struct Scaled {
  int64_t value = 0;
  int exponent = 0;
};

// Counts the bits of the magnitude: 5 and -5 both give 3. Zero is set apart because
// __builtin_clzll is undefined for it.
int significant_bits(int64_t value) { return value == 0 ? 0 : 64 - __builtin_clzll(value < 0 ? -value : value); }

// Rounds towards zero, so that x and -x stay opposite and equal terms still cancel.
int64_t shifted_right(int64_t value, int shift) {
  if (shift >= 63) return 0;
  return value < 0 ? -(-value >> shift) : value >> shift;
}

// Gives a nonzero value exactly that many significant bits and adjusts the exponent to match: 5 *
// 2^0 in 5 bits becomes 20 * 2^-2. Widening is exact, narrowing drops low bits. A zero stays zero,
// but its exponent drifts.
Scaled with_bits(Scaled number, int bits) {
  const int excess = significant_bits(number.value) - bits;
  if (excess >= 0) return {shifted_right(number.value, excess), number.exponent + excess};
  return {number.value * (int64_t{1} << -excess), number.exponent + excess};
}

// Leaves room for the carries of a sum.
constexpr int WORKING_BITS = 62;

Scaled operator*(int32_t element, Scaled number) {
  // An element of n bits leaves 62 - n for the other factor, so the product stays below 2^62.
  number = with_bits(number, WORKING_BITS - significant_bits(element));
  return {element * number.value, number.exponent};
}

Scaled operator-(Scaled number) { return {-number.value, number.exponent}; }

Scaled operator+(Scaled a, Scaled b) {
  // A zero's exponent means nothing, yet it could be the larger one and shift the other term's
  // bits away.
  if (a.value == 0) return b;
  if (b.value == 0) return a;
  a = with_bits(a, WORKING_BITS);
  b = with_bits(b, WORKING_BITS);
  const int exponent = a.exponent > b.exponent ? a.exponent : b.exponent;
  return {shifted_right(a.value, exponent - a.exponent) + shifted_right(b.value, exponent - b.exponent), exponent};
}

Scaled cofactor(const FixedMatrix& matrix, int row, int column) {
  constexpr int OTHERS[SIZE][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  const auto at = [&](int i, int j) { return matrix.m[OTHERS[row][i]][OTHERS[column][j]]; };
  const auto minor_of = [&](int left, int right) {
    // The two products together reach at most 2^63 - 2^31 in magnitude, so the difference fits in
    // 64 bits without scaling.
    return Scaled{int64_t{at(1, left)} * at(2, right) - int64_t{at(1, right)} * at(2, left)};
  };
  const Scaled determinant = at(0, 0) * minor_of(1, 2) + -(at(0, 1) * minor_of(0, 2)) + at(0, 2) * minor_of(0, 1);
  return (row + column) % 2 == 0 ? determinant : -determinant;
}

// Rounds to nearest and saturates.
int32_t to_integer(Scaled number) {
  if (number.value == 0) return 0;
  number = with_bits(number, WORKING_BITS);
  // The magnitude is now below 2^(62 + exponent) and at least half of that, so past 31 it cannot
  // fit. Whatever gets through has an exponent of -31 or less, which keeps the shift below from
  // being negative.
  if (WORKING_BITS + number.exponent > 31) return number.value < 0 ? INT32_MIN : INT32_MAX;
  const int64_t halves = shifted_right(number.value, -number.exponent - 1);
  // 2.5 arrives as 5 halves and gives 6 / 2 = 3, -2.5 gives -3, and 2.25 arrives as 4 halves and
  // gives 2.
  const int64_t rounded = (halves + (halves < 0 ? -1 : 1)) / 2;
  return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}

}  // namespace

Matrix convert_matrix_to_float(const TransformRecord& record) {
  if (record.number_format == Format::FLOAT) return bit_cast<Matrix>(record.elements);
  Matrix matrix;
  for (int row = 0; row < SIZE; ++row) {
    for (int column = 0; column < SIZE; ++column) {
      matrix.m[row][column] = fixed_to_float(static_cast<int32_t>(record.elements[row][column]));
    }
  }
  return matrix;
}

TransformRecord transform_record(TransformKind kind, const Matrix& matrix) {
  TransformRecord record{kind, {}, Format::FLOAT};
  std::memcpy(record.elements, matrix.m, sizeof record.elements);
  return record;
}

Matrix multiply_matrices_mixed(const TransformRecord& then, const TransformRecord& first) {
  return multiply_by_float_matrix(then, convert_matrix_to_float(first));
}

Matrix multiply_by_float_matrix(const TransformRecord& then, const Matrix& first) {
  const Matrix second = convert_matrix_to_float(then);
  Matrix product;
  for (int row = 0; row < SIZE; ++row) {
    for (int column = 0; column < SIZE; ++column) {
      product.m[row][column] = row_times_column(first.m[row], second, column);
    }
  }
  return product;
}

Vector4 transform_vector(const TransformRecord& transform, const Vector4& vector) {
  const Matrix matrix = convert_matrix_to_float(transform);
  const float row[SIZE] = {vector.x, vector.y, vector.z, vector.w};
  return {row_times_column(row, matrix, 0), row_times_column(row, matrix, 1), row_times_column(row, matrix, 2),
          row_times_column(row, matrix, 3)};
}

// inverse_transpose[i][j] = cofactor(i, j) / determinant, with one division for all sixteen.
bool invert_matrix(const FixedMatrix& source, FixedMatrix& inverse_transpose) {
  Scaled cofactors[SIZE][SIZE];
  Scaled determinant;
  for (int row = 0; row < SIZE; ++row) {
    for (int column = 0; column < SIZE; ++column) cofactors[row][column] = cofactor(source, row, column);
    determinant = determinant + source.m[row][0] * cofactors[row][0];
  }
  if (determinant.value == 0) return false;

  // The determinant has one 16.16 factor more than a cofactor, and the quotient wants one of its own.
  constexpr int FRACTION_BITS = 2 * 16;
  constexpr int DIVISOR_BITS = 32;
  determinant = with_bits(determinant, DIVISOR_BITS);
  // The divisor lies between 2^31 and 2^32, so the quotient of 2^61 is at most 2^30 and fits. With
  // a divisor of 31 bits, a power of two would give 2^31, one too many.
  const auto reciprocal = static_cast<int32_t>((int64_t{1} << (WORKING_BITS - 1)) / determinant.value);
  for (int row = 0; row < SIZE; ++row) {
    for (int column = 0; column < SIZE; ++column) {
      Scaled quotient = reciprocal * cofactors[row][column];
      // Takes back the 2^61 of the reciprocal and the determinant's own exponent. For the
      // identity, a cofactor of 2^48 times a reciprocal of 2^30 is 2^78; the exponent changes by
      // 32 - 61 - 33 = -62, which leaves 2^16, or 1.0.
      quotient.exponent += FRACTION_BITS - (WORKING_BITS - 1) - determinant.exponent;
      inverse_transpose.m[row][column] = to_integer(quotient);
    }
  }
  return true;
}

}  // namespace tessu
