// The input opcodes that take more than one instruction, or a choice of instructions. compiler/include/il/opcodes.h
// says what each computes. A sequence reads all its sources before it writes its result, which may be one of them.
#pragma once

#include "compiler/frontend/sequences/expansion.h"

namespace tessu::compiler::sequences {

// arithmetic.cpp
Sequence absolute, blend, ceiling, clamp, modulo, round, sign, subtract;
Sequence move, move_address, move_if_nonzero, move_marked, select, set_compare;

// transcendental.cpp
Sequence reciprocal, reciprocal_sqrt, divide, normalise, exp, exp2_parts, log, log2, log2_parts, power;
Sequence reduce_angle, cosine_sine, tangent, arc_cosine, arc_sine, arc_tangent;

// geometry.cpp
Sequence cross, distance, distance_vector, dot2_add, face_forward, length, reflect;
Sequence determinant, matrix_of_3, matrix_of_4, transpose;

// sampling.cpp
Sequence sample, query_sample_level, derivative_x, derivative_y, derivative_width, kill;

}  // namespace tessu::compiler::sequences
