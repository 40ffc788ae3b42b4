// The coarse groups of opcodes, which decide an instruction's form and how it is encoded.
#pragma once

#include <cstdint>

namespace tessu::compiler {

enum class OpcodeCategory : uint8_t {
  NONE = 0,
  EXPORT_MARKER = 1,
  JUMP = 2,
  LOOP_INDEX = 3,
  LOOP_CONTROL = 4,
  INT_LOOP_CONTROL = 5,
  INDEX_LOAD = 6,
  SCALAR_KILL = 7,
  BRANCH = 8,
  OPAQUE_ALU = 9,
  OPAQUE_VALUE = 10,
  KILL = 11,
  BOOLEAN_BRANCH = 12,
  COMPARE_BRANCH = 13,
  PASS_THROUGH = 14,
  UNARY = 15,
  TERNARY = 16,
  EIGHT_SOURCES = 17,
  OUTPUT_EXPORT = 18,
  BINARY = 19,
  DERIVATIVE = 20,
  COPY = 21,
  NULLARY = 22,
  PHI = 23,
  MIX = 24,          // gathers lanes from several sources
  UNARY_GROUP = 25,  // a small expression that is folded into its only reader
  BINARY_GROUP = 26,
  INDEXED_COPY = 27,
  VERTEX_GATHER = 28,
  BLOCK_START = 29,
  BLOCK_END = 30,
  UNDEFINED = 31,
  LITERAL_DEF = 32,
  INPUT_DECL = 33,
  VERTEX_INPUT_DECL = 34,
  REGISTER_DECL = 35,
  FETCH_WIDE = 36,  // with explicit gradients
  FETCH = 37,
  WINDOW_READ = 38,  // vertex fetches among them
  INDEXED_WRITE = 39,
  ARRAY_WRITE = 40,  // INDEXED_WRITE, where arrays live in registers
  INDEXED_READ = 41,
  ARRAY_READ = 42,  // INDEXED_READ, likewise
  INDEXED_READ_ALT = 43,
  MEMORY_MARKER = 44,
  ARRAY_DECL = 45,
  SUBR_COPY = 46,
  SPILL_SLOT_DECL = 47,
  MEMORY_FETCH = 48,
  MEMORY_UPDATE = 49,
  BARRIER = 50,
  RESOURCE_READ = 51,
  RESOURCE_ACCESS = 52,
  RESOURCE_READ_ALT = 53,
  GLOBAL_SHARE = 54,
  LDS_READ = 55,
  LDS_READ_PAIR = 56,
  MEMORY = 57,  // from here to MEMORY_WIDE_TERNARY: the local data share too
  MEMORY_PAIRED = 58,
  MEMORY_TERNARY = 59,
  MEMORY_WIDE = 60,
  MEMORY_WIDE_TERNARY = 61,
  TARGET_NOTED = 62,
  SINK = 63,
};

}  // namespace tessu::compiler
