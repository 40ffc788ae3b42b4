/*
 * Emits vector and matrix sequences made of dot products, multiply-adds and swizzles. The matrix
 * sequences read their operand row by row through source(i, row). They gather what they compute in
 * temporaries before they write a result, because the destination may be one of the sources.
 */
#include "compiler/frontend/sequences/canned_sequences.h"

namespace tessu::compiler::sequences {
namespace {

// This index counts among the sources, the next among all operands with the destination as 0, as
// rows_of_operand expects.
constexpr int MATRIX_SOURCE = 1;
constexpr int MATRIX_OPERAND = 2;

void write_length(Expansion& e, const IrOperand& v) {
  e.write(Opcode::SQRT, {splat(e.compute(Opcode::DOT4, {v, v}), W)});
}

void write_matrix_product(Expansion& e, Opcode dot) {
  const IrOperand product = e.code.temporary();
  Lanes lanes;
  // Each row gives one lane, so a matrix of three rows writes xyz and leaves w alone.
  for (int row = 0; row < il::rows_of_operand(e.input.opcode, MATRIX_OPERAND); ++row) {
    e.code.emit(dot, into(product, row), {e.source(0), e.source(MATRIX_SOURCE, row)});
    lanes.add(row);
  }
  e.write(Opcode::MOVE, {product}, lanes);
}

}  // namespace

// For a = (1, 0, 0) and b = (0, 1, 0), lane z is a.x * b.y - b.x * a.y = 1. Lane w is not written.
void cross(Expansion& e) {
  const IrOperand a = e.source(0);
  const IrOperand b = e.source(1);
  const IrOperand forward = e.compute(Opcode::MUL, {swizzle(a, "yzxw"), swizzle(b, "zxyw")});
  e.write(Opcode::MAD, {-swizzle(b, "yzxw"), swizzle(a, "zxyw"), forward}, Lanes("xyz"));
}

void distance(Expansion& e) { write_length(e, e.compute(Opcode::ADD, {e.source(0), -e.source(1)})); }

void distance_vector(Expansion& e) {
  // Only lane y of this product is kept, for a result of (1, a.y * b.y, a.z, b.w).
  const IrOperand v = e.compute(Opcode::MUL, {e.source(0), e.source(1)});
  e.code.move(into(v, X), 1.0f);
  e.code.move(into(v, Z), e.source(0));
  e.code.move(into(v, W), e.source(1));
  e.write(Opcode::MOVE, {v});
}

void dot2_add(Expansion& e) { e.write(Opcode::DOT2_ADD, {e.source(0), e.source(1), splat(e.source(2), Z)}); }

void face_forward(Expansion& e) {
  const IrOperand facing = e.compute(Opcode::DOT4, {e.source(0), e.source(1)});
  e.write(Opcode::SELECT_GREATER_EQUAL, {facing, -e.source(2), e.source(2)});
}

void length(Expansion& e) { write_length(e, e.source(0)); }

void reflect(Expansion& e) {
  const IrOperand a = e.source(0);
  const IrOperand normal = e.source(1);
  const IrOperand along = e.compute(Opcode::DOT4, {a, normal});
  const IrOperand twice = e.compute(Opcode::ADD, {along, along});
  if (!il::ReflectControl::ScaledByNormal::get(e.control)) return e.write(Opcode::MAD, {-splat(twice, W), normal, a});

  // This gives the reflected vector times the squared length of the normal, and so needs no
  // division: a = (1, -1) and a normal of (0, 2) give 4 * (1, -1) + 4 * (0, 2) = (4, 4).
  const IrOperand square = e.compute(Opcode::DOT4, {normal, normal});
  e.write(Opcode::MAD, {splat(square, W), a, -e.compute(Opcode::MUL, {twice, normal})});
}

// By cofactors of the first row, from the 2x2 minors of the last two.
void determinant(Expansion& e) {
  using Order = const char(&)[LANE_COUNT + 1];
  // Each lane multiplies an entry of row 1 by a 2x2 minor of rows 2 and 3. Lane x draws on columns
  // y, z and w, so minors ends up holding, for each column, the determinant of what remains
  // without row 0 and that column.
  const auto term = [&](Order factor, Order left, Order right) {
    const IrOperand minor = e.compute(
        Opcode::ADD, {e.compute(Opcode::MUL, {swizzle(e.source(0, 2), left), swizzle(e.source(0, 3), right)}),
                      -e.compute(Opcode::MUL, {swizzle(e.source(0, 2), right), swizzle(e.source(0, 3), left)})});
    return e.compute(Opcode::MUL, {swizzle(e.source(0, 1), factor), minor});
  };
  const IrOperand partial = e.compute(Opcode::ADD, {term("yxxx", "zzyy", "wwwz"), -term("zzyy", "yxxx", "wwwz")});
  const IrOperand minors = e.compute(Opcode::ADD, {partial, term("wwwz", "yxxx", "zzyy")});
  const IrOperand p = e.compute(Opcode::MUL, {e.source(0), minors});

  // The signs alternate along row 0. For the identity only p.x = 1 differs from zero, and the sum
  // is 1.
  const IrOperand sum = e.scalar(Opcode::ADD, {e.scalar(Opcode::ADD, {splat(p, X), -splat(p, Y)}), splat(p, Z)});
  e.write(Opcode::ADD, {sum, -splat(p, W)});
}

void matrix_of_3(Expansion& e) { write_matrix_product(e, Opcode::DOT3); }

void matrix_of_4(Expansion& e) { write_matrix_product(e, Opcode::DOT4); }

void transpose(Expansion& e) {
  IrOperand columns[LANE_COUNT];
  for (int column : ALL_LANES) {
    columns[column] = e.code.temporary();
    for (int row : ALL_LANES) e.code.move(into(columns[column], row), splat(e.source(0, row), column));
  }
  for (int row : ALL_LANES) e.result(row).write(e.code.make(Opcode::MOVE, {}, {columns[row]}));
}

}  // namespace tessu::compiler::sequences
