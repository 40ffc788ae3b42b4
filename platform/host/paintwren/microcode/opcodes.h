// The operations of the processor's four units, by their numbers in the microcode.
#pragma once

#include <cstdint>

namespace tessu::host::gpu {

enum class FlowOpcode : uint8_t {
  NOP = 0,
  EXEC = 1,
  EXEC_END = 2,
  LOOP_START = 7,
  LOOP_END = 8,
  CALL = 9,
  RETURN = 10,
  JUMP = 11,
  ALLOCATE = 12,
};

// Sources a, b and c.
enum class VectorOpcode : uint8_t {
  ADD = 0,
  MULTIPLY = 1,
  MAXIMUM = 2,
  MINIMUM = 3,
  SET_EQUAL = 4,
  SET_GREATER = 5,
  SET_GREATER_EQUAL = 6,
  SET_NOT_EQUAL = 7,
  FRACTION = 8,
  TRUNCATE = 9,
  FLOOR = 10,
  MULTIPLY_ADD = 11,
  SELECT_EQUAL = 12,
  SELECT_GREATER_EQUAL = 13,
  SELECT_GREATER = 14,
  DOT4 = 15,
  DOT3 = 16,
  DOT2_ADD = 17,
  CUBE = 18,
  PUSH_EQUAL = 20,
  PUSH_NOT_EQUAL = 21,
  PUSH_GREATER = 22,
  PUSH_GREATER_EQUAL = 23,
  KILL_EQUAL = 24,
  KILL_GREATER = 25,
  KILL_GREATER_EQUAL = 26,
  KILL_NOT_EQUAL = 27,
  ADDRESS_ROUND = 29,
};

// The first operand is lane w of source c, the second its lane x. The compares are against zero.
enum class ScalarOpcode : uint8_t {
  ADD = 0,
  ADD_PREVIOUS = 1,
  MULTIPLY = 2,
  MULTIPLY_PREVIOUS = 3,
  MULTIPLY_PREVIOUS_IF_LIT = 4,
  MAXIMUM = 5,
  MINIMUM = 6,
  SET_EQUAL = 7,
  SET_GREATER = 8,
  SET_GREATER_EQUAL = 9,
  SET_NOT_EQUAL = 10,
  FRACTION = 11,
  TRUNCATE = 12,
  FLOOR = 13,
  EXP2 = 14,
  // The numbered variants differ only at their poles, where this model gives all of them the IEEE result.
  LOG2_0 = 15,
  LOG2_1 = 16,
  RECIPROCAL_0 = 17,
  RECIPROCAL_1 = 18,
  RECIPROCAL_2 = 19,
  RECIPROCAL_ROOT_0 = 20,
  RECIPROCAL_ROOT_1 = 21,
  RECIPROCAL_ROOT_2 = 22,
  ADDRESS_ROUND = 23,
  ADDRESS_FLOOR = 24,
  SUBTRACT = 25,
  SUBTRACT_PREVIOUS = 26,
  PREDICATE_EQUAL = 27,
  PREDICATE_NOT_EQUAL = 28,
  PREDICATE_GREATER = 29,
  PREDICATE_GREATER_EQUAL = 30,
  PREDICATE_INVERT = 31,
  PREDICATE_POP = 32,
  PREDICATE_RESTORE = 34,
  KILL_EQUAL = 35,
  KILL_GREATER = 36,
  KILL_GREATER_EQUAL = 37,
  KILL_NOT_EQUAL = 38,
  SQUARE_ROOT = 40,
  // A constant and a temporary, the lowest bit of whose number is the lowest bit of the opcode.
  CONSTANT_MULTIPLY_EVEN = 42,
  CONSTANT_MULTIPLY_ODD = 43,
  CONSTANT_ADD_EVEN = 44,
  CONSTANT_ADD_ODD = 45,
  CONSTANT_SUBTRACT_EVEN = 46,
  CONSTANT_SUBTRACT_ODD = 47,
  SINE = 48,
  COSINE = 49,
};

enum class FetchOpcode : uint8_t {
  VERTEX = 0,
  SAMPLE = 1,
  // What the numbered reads answer is up to the sampler.
  READ_4 = 4,
  READ_17 = 17,
  GRADIENTS = 18,
  READ_19 = 19,
  SET_LEVEL = 24,
  SET_GRADIENT_Y = 25,
  SET_GRADIENT_X = 26,
};

// What an operation does besides giving a result.
enum class Effect : uint8_t { NONE, SETS_PREDICATE, SETS_ADDRESS, KILLS };

struct OpcodeTraits {
  const char* name = nullptr;  // None for a number that is no opcode.
  int operand_count = 0;
  Effect effect = Effect::NONE;
};

OpcodeTraits traits_of(FlowOpcode opcode);
OpcodeTraits traits_of(VectorOpcode opcode);
OpcodeTraits traits_of(ScalarOpcode opcode);
OpcodeTraits traits_of(FetchOpcode opcode);

constexpr bool takes_constant_and_temporary(ScalarOpcode opcode) {
  return opcode >= ScalarOpcode::CONSTANT_MULTIPLY_EVEN && opcode <= ScalarOpcode::CONSTANT_SUBTRACT_ODD;
}

}  // namespace tessu::host::gpu
