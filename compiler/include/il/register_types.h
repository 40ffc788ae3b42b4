// The kinds of register that an operand token can name.
#pragma once

#include <cstdint>

namespace tessu::il {

enum class RegisterType : uint8_t {
  BOOLEAN_CONSTANT = 0,
  FLOAT_CONSTANT = 1,
  INTEGER_CONSTANT = 2,
  ADDRESS = 3,
  TEMPORARY = 4,
  VERTEX_INPUT = 5,
  INDEX = 6,  // See VERTEX_INDEX_REGISTER and STREAM_INDEX_REGISTER.
  OBJECT_INDEX = 7,
  BARYCENTRIC = 8,
  PRIMITIVE_INDEX = 9,
  QUAD_INDEX = 10,
  INTERFACE_OUTPUT = 11,  // The declaration of an interface register gives its usage.
  INTERFACE_INPUT = 12,
  POINT_SIZE = 13,
  POSITION = 14,

  // What a vertex program writes here, the pixel program reads under the same name.
  INTERPOLANT = 15,
  FOG = 16,
  TEXTURE_COORDINATE = 17,
  DIFFUSE = 18,
  SPECULAR = 19,

  SPRITE_COORDINATE = 20,
  FACE = 21,
  WINDOW_POSITION = 22,
  PRIMITIVE_COORDINATE = 23,
  PRIMITIVE_TYPE = 24,
  PIXEL_COLOUR = 25,
  DEPTH = 26,
  STENCIL = 27,
  TYPE_28 = 28,
  TYPE_29 = 29,
  INDEXED_TEMPORARY = 30,
  CONSTANT_BUFFER = 31,
  LITERAL = 32,
  INPUT = 33,
  OUTPUT = 34,
  IMMEDIATE_BUFFER = 35,
  OUTPUT_MASK = 36,
  PERSISTENT = 37,
  GLOBAL = 38,
  PIXEL_FOG = 39,
  SHARED = 40,
  THREAD_IN_GROUP = 41,
  THREAD_IN_GROUP_FLAT = 42,
  ABSOLUTE_THREAD = 43,
  ABSOLUTE_THREAD_FLAT = 44,
  THREAD_GROUP = 45,
  THREAD_GROUP_FLAT = 46,
  TYPE_47 = 47,
  INPUT_ELEMENT = 48,
  PATCH_CONSTANT = 49,
  DOMAIN_POINT = 50,
  OUTPUT_ELEMENT = 51,
  OUTPUT_POINT_ID = 52,
  PHASE_INSTANCE_ID = 53,
  THIS_BUFFER = 54,
  EDGE_FLAG = 55,
  DEPTH_AT_MOST = 56,
  DEPTH_AT_LEAST = 57,
  TYPE_58 = 58,

  // The front end's own names for operands whose addressing it has resolved. The last fits no token.
  INDEXED_CONSTANT = 59,
  LOOP_CONSTANT = 60,
  LOOP_INPUT = 61,
  LOOP_OUTPUT = 62,
  INDEXED_INPUT = 63,
  INDEXED_OUTPUT = 64,
};

constexpr int REGISTER_TYPE_COUNT = 65;

// Registers of type INDEX: x numbers the vertex that is read, and the vertex that stream writes go to.
constexpr int VERTEX_INDEX_REGISTER = 0;
constexpr int STREAM_INDEX_REGISTER = 2;

// Without a modifier token, such a register is written in x alone and read as xxxx.
constexpr bool has_one_lane(RegisterType type) {
  switch (type) {
    // clang-format off
    case RegisterType::OBJECT_INDEX: case RegisterType::POINT_SIZE: case RegisterType::FOG: case RegisterType::FACE:
    case RegisterType::DEPTH: case RegisterType::STENCIL: case RegisterType::OUTPUT_MASK: case RegisterType::PIXEL_FOG:
    case RegisterType::THREAD_IN_GROUP_FLAT: case RegisterType::ABSOLUTE_THREAD_FLAT:
    case RegisterType::THREAD_GROUP_FLAT: case RegisterType::OUTPUT_POINT_ID: case RegisterType::PHASE_INSTANCE_ID:
    case RegisterType::EDGE_FLAG: case RegisterType::DEPTH_AT_MOST: case RegisterType::DEPTH_AT_LEAST:
      return true;
    // clang-format on
    default: return false;
  }
}

}  // namespace tessu::il
