// The operations of the token language, and how many operands each takes.
// In the comments d is the destination and a, b, c are the sources. Operations work lane by lane unless a lane is
// named; a single result goes to every lane that is written.
#pragma once

#include <cstdint>
#include <optional>

namespace tessu::il {

enum class Opcode : uint16_t {
  NONE = 0,
  ABSOLUTE = 1,
  ARC_COSINE = 2,  // Of a.w, by a polynomial.
  ADD = 3,
  ARC_SINE = 4,     // Of a.w, by a polynomial.
  ARC_TANGENT = 5,  // Of a.w held to -1..1, by a rational function.
  BREAK = 6,
  BREAK_IF_COMPARE = 7,
  CALL = 8,
  CALL_IF_BOOLEAN = 9,
  CLAMP = 10,  // min(max(a, b), c)
  CEILING = 11,
  MOVE_IF_NONZERO = 12,  // a != 0 ? b : d
  SELECT = 13,           // a compares with 0 ? b : c
  MOVE_COLOUR = 14,
  COMMENT = 15,  // The low half of its word counts further words, which mean nothing.
  CONTINUE = 16,
  CONTINUE_IF_COMPARE = 17,
  COSINE = 18,  // Of a.w.
  CROSS = 19,   // Writes x, y and z at most.
  DECLARE_INPUT_RANGE = 20,
  DECLARE_LANE_CODES = 21,
  DECLARE_PIXEL_INPUT = 22,
  DECLARE_INTERFACE_INPUT = 23,
  DECLARE_PIXEL_INPUT_ALIAS = 24,
  DECLARE_SAMPLER = 25,
  DECLARE_VERTEX_INPUT = 26,
  DECLARE_INTERFACE_OUTPUT = 27,
  DEFINE = 28,  // Four words give a float, integer or literal constant its value.
  DEFINE_BOOLEAN = 29,
  DETERMINANT = 30,  // Of the four registers from a.
  DISTANCE = 31,     // Over four lanes.
  DIVIDE = 32,
  DOT2_ADD = 33,  // a.x b.x + a.y b.y + c.z
  DOT3 = 34,
  DOT4 = 35,
  DISTANCE_VECTOR = 36,  // (1, a.y b.y, a.z, b.w)
  DERIVATIVE_X = 37,
  DERIVATIVE_Y = 38,
  ELSE = 39,
  END = 40,
  END_IF = 41,
  END_LOOP = 42,
  END_MAIN = 43,      // Subroutines follow.
  EXP = 44,           // e^a.w
  EXP2 = 45,          // 2^a.w
  EXP2_PARTS = 46,    // (2^floor(a.w), fraction(a.w), 2^a.w, 1)
  FACE_FORWARD = 47,  // dot4(a, b) >= 0 ? -c : c
  FLOOR = 48,
  FRACTION = 49,
  SUBROUTINE = 50,        // Its word is the label.
  DERIVATIVE_WIDTH = 51,  // |da/dx| + |da/dy|
  IF_COMPARE = 52,        // Of a.x with b.x.
  IF_BOOLEAN = 53,
  MOVE_ALIAS = 54,
  KILL = 55,    // When any lane of a is negative.
  LENGTH = 56,  // Over four lanes.
  LIGHTING = 57,
  LOG = 58,  // ln |a.w|
  QUERY_SAMPLE_LEVEL = 59,
  LOG2 = 60,        // Of a.w.
  LOG2_PARTS = 61,  // (exponent, mantissa, log2, 1) of a.w
  LOOP = 62,        // Integer constant 0 holds its count, start and step.
  BLEND = 63,       // a (b - c) + c
  MULTIPLY_ADD = 64,
  MAXIMUM = 65,
  STREAM_WRITE = 66,  // Writes b to a slot of the vertex that a.x numbers.
  FETCH_VERTEX = 67,  // Reads an input of the vertex that a.x numbers.
  MINIMUM = 68,
  EXTENDED = 69,  // Stands for the opcode FIRST_EXTENDED_OPCODE + control.
  MODULO = 70,    // With the sign of a.
  MOVE = 71,
  MOVE_ADDRESS = 72,  // Indexing rounds down, or to the nearest when the control field is not 0.
  MULTIPLY = 73,      // Zero times anything is zero, in every product of the language.
  UNSUPPORTED = 74,
  NO_OPERATION = 75,
  NORMALISE = 76,
  REDUCE_ANGLE = 77,  // Into -pi..pi.
  POWER = 78,         // a.w ^ b.w
  OPCODE_79 = 79,
  MOVE_EXPANDED = 80,
  RECIPROCAL = 81,  // Of a.w.
  REFLECT = 82,     // a - 2 dot4(a, b) b
  END_SUBROUTINE = 83,
  ROUND = 84,            // floor(a + 0.5)
  RECIPROCAL_SQRT = 85,  // Of a.w.
  SET_COMPARE = 86,      // a compares with b ? 1 : 0
  SIGN = 87,
  SINE = 88,         // Of a.w.
  COSINE_SINE = 89,  // Writes x and y at most.
  SQRT = 90,         // Of a.w.
  SUBTRACT = 91,
  TANGENT = 92,  // Of a.w.
  SAMPLE = 93,
  SAMPLE_WITH_LEVEL = 94,  // b.w moves the level of detail.
  SAMPLE_WITH_GRADIENTS = 95,
  SAMPLE_MULTISAMPLED = 96,
  QUERY_SAMPLE_WEIGHTS = 97,
  TRANSPOSE = 98,  // The four registers from a into the four from d.
  TRUNCATE = 99,
  COSINE_SINE_ALIAS = 100,

  // None of these becomes code: outside a dead arm they are malformed, but for the reader's own END_INLINED_CALL.
  BREAK_IF_TEST_A = 101,
  BREAK_IF_TEST_B = 102,
  CALL_IF_TEST_A = 103,
  CALL_IF_TEST_B = 104,
  REPEAT_POINT = 105,
  REPEAT_RESTART = 108,
  REPEAT_END = 109,
  END_INLINED_CALL = 110,
  IF_TEST_A = 111,
  IF_TEST_B = 112,
  OPEN_LOOP = 113,
  OPEN_CASES = 114,

  RETURN = 115,
  RETURN_IF_TEST_A = 116,
  RETURN_IF_TEST_B = 117,
  DATA_BLOCK = 118,
  DECLARE_ARRAY = 119,
  OPCODE_122 = 122,
  END_STAGE = 132,
  FLOAT_TO_INTEGER = 168,
  MOVE_MARKED = 189,
  FIXED_EXPANSION = 210,
  REPLAY_MARK_A = 302,
  REPLAY_MARK_B = 303,
  REPLAY_MARK_C = 304,
  STOP_INLINING = 310,
  OPCODE_347 = 347,
  OPCODE_348 = 348,

  // MATRIX_nXm: m dot products of n lanes, of a with the registers from b.
  MATRIX_4X4 = 349,
  MATRIX_4X3 = 350,
  MATRIX_3X4 = 351,
  MATRIX_3X3 = 352,
  MATRIX_3X2 = 353,
  OPCODE_354 = 354,
  JUMP_OUT_OF_IFS = 355,
};

constexpr Opcode FIRST_EXTENDED_OPCODE = Opcode::MATRIX_4X4;
constexpr int OPCODE_COUNT = 356;

// A call that would nest deeper does nothing.
constexpr int MAX_CALL_DEPTH = 32;

// What follows an instruction token and its extra tokens, in this order.
struct Shape {
  int destinations = 0;
  int sources = 0;
  int words = 0;  // Labels and the values of constants.
};

// Nothing for an opcode whose operands the language does not give.
constexpr std::optional<Shape> shape_of(Opcode opcode) {
  switch (opcode) {
    // clang-format off
    case Opcode::BREAK: case Opcode::CONTINUE: case Opcode::DECLARE_SAMPLER: case Opcode::ELSE: case Opcode::END:
    case Opcode::END_IF: case Opcode::END_LOOP: case Opcode::END_MAIN: case Opcode::LOOP: case Opcode::UNSUPPORTED:
    case Opcode::NO_OPERATION: case Opcode::END_SUBROUTINE: case Opcode::REPEAT_POINT: case Opcode::REPEAT_RESTART:
    case Opcode::REPEAT_END: case Opcode::END_INLINED_CALL: case Opcode::OPEN_LOOP: case Opcode::OPEN_CASES:
    case Opcode::RETURN: case Opcode::DATA_BLOCK: case Opcode::OPCODE_122: case Opcode::END_STAGE:
    case Opcode::REPLAY_MARK_A: case Opcode::REPLAY_MARK_B: case Opcode::REPLAY_MARK_C: case Opcode::STOP_INLINING:
    case Opcode::JUMP_OUT_OF_IFS:
      return Shape{0, 0, 0};

    case Opcode::CALL: case Opcode::COMMENT: case Opcode::SUBROUTINE: case Opcode::OPCODE_79: case Opcode::OPCODE_347:
    case Opcode::OPCODE_348: case Opcode::OPCODE_354:
      return Shape{0, 0, 1};

    case Opcode::IF_BOOLEAN: case Opcode::KILL: case Opcode::BREAK_IF_TEST_A: case Opcode::BREAK_IF_TEST_B:
    case Opcode::IF_TEST_A: case Opcode::IF_TEST_B: case Opcode::RETURN_IF_TEST_A: case Opcode::RETURN_IF_TEST_B:
    case Opcode::DECLARE_ARRAY:
      return Shape{0, 1, 0};

    case Opcode::CALL_IF_BOOLEAN: case Opcode::CALL_IF_TEST_A: case Opcode::CALL_IF_TEST_B:
      return Shape{0, 1, 1};

    case Opcode::BREAK_IF_COMPARE: case Opcode::CONTINUE_IF_COMPARE: case Opcode::DECLARE_INPUT_RANGE:
    case Opcode::IF_COMPARE: case Opcode::STREAM_WRITE:
      return Shape{0, 2, 0};

    case Opcode::DECLARE_LANE_CODES: case Opcode::DECLARE_PIXEL_INPUT: case Opcode::DECLARE_INTERFACE_INPUT:
    case Opcode::DECLARE_PIXEL_INPUT_ALIAS: case Opcode::DECLARE_VERTEX_INPUT: case Opcode::DECLARE_INTERFACE_OUTPUT:
      return Shape{1, 0, 0};

    case Opcode::DEFINE_BOOLEAN:
      return Shape{1, 0, 1};

    case Opcode::DEFINE:
      return Shape{1, 0, 4};

    case Opcode::ABSOLUTE: case Opcode::ARC_COSINE: case Opcode::ARC_SINE: case Opcode::ARC_TANGENT:
    case Opcode::CEILING: case Opcode::MOVE_COLOUR: case Opcode::COSINE: case Opcode::DETERMINANT:
    case Opcode::DERIVATIVE_X: case Opcode::DERIVATIVE_Y: case Opcode::EXP: case Opcode::EXP2: case Opcode::EXP2_PARTS:
    case Opcode::FLOOR: case Opcode::FRACTION: case Opcode::DERIVATIVE_WIDTH: case Opcode::MOVE_ALIAS:
    case Opcode::LENGTH: case Opcode::LIGHTING: case Opcode::LOG: case Opcode::QUERY_SAMPLE_LEVEL: case Opcode::LOG2:
    case Opcode::LOG2_PARTS: case Opcode::FETCH_VERTEX: case Opcode::MOVE: case Opcode::MOVE_ADDRESS:
    case Opcode::NORMALISE: case Opcode::REDUCE_ANGLE: case Opcode::MOVE_EXPANDED: case Opcode::RECIPROCAL:
    case Opcode::ROUND: case Opcode::RECIPROCAL_SQRT: case Opcode::SIGN: case Opcode::SINE: case Opcode::COSINE_SINE:
    case Opcode::SQRT: case Opcode::TANGENT: case Opcode::SAMPLE: case Opcode::SAMPLE_MULTISAMPLED:
    case Opcode::QUERY_SAMPLE_WEIGHTS: case Opcode::TRANSPOSE: case Opcode::TRUNCATE: case Opcode::COSINE_SINE_ALIAS:
    case Opcode::FLOAT_TO_INTEGER: case Opcode::MOVE_MARKED:
      return Shape{1, 1, 0};

    case Opcode::ADD: case Opcode::MOVE_IF_NONZERO: case Opcode::CROSS: case Opcode::DISTANCE: case Opcode::DIVIDE:
    case Opcode::DOT3: case Opcode::DOT4: case Opcode::DISTANCE_VECTOR: case Opcode::MAXIMUM: case Opcode::MINIMUM:
    case Opcode::MODULO: case Opcode::MULTIPLY: case Opcode::POWER: case Opcode::REFLECT: case Opcode::SET_COMPARE:
    case Opcode::SUBTRACT: case Opcode::SAMPLE_WITH_LEVEL: case Opcode::MATRIX_4X4: case Opcode::MATRIX_4X3:
    case Opcode::MATRIX_3X4: case Opcode::MATRIX_3X3: case Opcode::MATRIX_3X2:
      return Shape{1, 2, 0};

    case Opcode::CLAMP: case Opcode::SELECT: case Opcode::DOT2_ADD: case Opcode::FACE_FORWARD: case Opcode::BLEND:
    case Opcode::MULTIPLY_ADD: case Opcode::SAMPLE_WITH_GRADIENTS:
      return Shape{1, 3, 0};
      // clang-format on

    default: return std::nullopt;
  }
}

// How many consecutive registers an operand spans. Operands count from 0, the destination first.
constexpr int rows_of_operand(Opcode opcode, int operand) {
  switch (opcode) {
    case Opcode::TRANSPOSE: return 4;
    case Opcode::DETERMINANT: return operand == 1 ? 4 : 1;
    case Opcode::MATRIX_4X4:
    case Opcode::MATRIX_3X4: return operand == 2 ? 4 : 1;
    case Opcode::MATRIX_4X3:
    case Opcode::MATRIX_3X3: return operand == 2 ? 3 : 1;
    case Opcode::MATRIX_3X2: return operand == 2 ? 2 : 1;
    default: return 1;
  }
}

}  // namespace tessu::il
