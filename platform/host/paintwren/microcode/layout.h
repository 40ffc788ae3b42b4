// Where each field lies in a microcode word. Bits count from the lowest of the word's first byte.
#pragma once

#include <cstdint>

namespace tessu::host::gpu {

struct Field {
  int first;
  int width;

  uint32_t read(const uint8_t* word) const {
    uint32_t value = 0;
    for (int bit = first + width - 1; bit >= first; --bit) value = value << 1 | (word[bit / 8] >> bit % 8 & 1);
    return value;
  }
  bool is_set(const uint8_t* word) const { return read(word) != 0; }

  // The field of the same width that lies `count` such fields further on.
  constexpr Field next(int count) const { return {first + count * width, width}; }
};

// The three 32-bit parts of a work word.
constexpr int W0 = 0;
constexpr int W1 = 32;
constexpr int W2 = 64;

namespace flow_layout {
constexpr Field OPCODE{44, 4};
constexpr Field CLAUSE_ADDRESS{0, 12};
constexpr Field CLAUSE_LENGTH{12, 4};
constexpr Field FIRST_IS_FETCH{16, 1};  // Two bits for each word of the clause.
constexpr Field FIRST_IS_SERIALISED{17, 1};
constexpr Field TARGET{0, 13};
constexpr Field LOOP_EXIT{0, 11};
constexpr Field REPEATS{13, 1};
constexpr Field LOOP_CONSTANT{16, 5};
constexpr Field LEAVES_ON_PREDICATE{21, 1};
constexpr Field UNCONDITIONAL{13, 1};
constexpr Field BOOLEAN{34, 8};
constexpr Field SENSE{42, 1};
constexpr Field LAST_EXPORT{0, 3};
constexpr Field EXPORT_KIND{41, 2};
}  // namespace flow_layout

namespace arithmetic_layout {
struct DestinationFields {
  Field number, relative, lanes, saturate;
};
constexpr DestinationFields VECTOR_DESTINATION{{W0 + 0, 6}, {W0 + 6, 1}, {W0 + 16, 4}, {W0 + 24, 1}};
constexpr DestinationFields SCALAR_DESTINATION{{W0 + 8, 6}, {W0 + 14, 1}, {W0 + 20, 4}, {W0 + 25, 1}};
constexpr Field EXPORT_ZEROES{W0 + 14, 1};
constexpr Field EXPORT{W0 + 15, 1};
constexpr Field SCALAR_OPCODE{W0 + 26, 6};
constexpr Field PREDICATION{W1 + 27, 2};
constexpr Field CONSTANT_SELECT{W1 + 29, 1};  // With an index: by address. Without one: the constants are literals.
constexpr Field LATER_CONSTANTS_INDEXED{W1 + 30, 1};
constexpr Field FIRST_CONSTANT_INDEXED{W1 + 31, 1};
constexpr Field VECTOR_OPCODE{W2 + 24, 5};

// A lane's swizzle code is the distance from that lane to the one it reads. A temporary's number is six bits, and the
// two bits above it modify the source.
struct SourceFields {
  Field swizzle_x, negate, constant, temporary, relative, absolute, is_temporary;
};
constexpr SourceFields source_fields(int place) {
  const int byte = 8 * place;
  return {{W1 + byte, 2},     {W1 + 24 + place, 1}, {W2 + byte, 8},      {W2 + byte, 6},
          {W2 + byte + 6, 1}, {W2 + byte + 7, 1},   {W2 + 29 + place, 1}};
}
constexpr SourceFields SOURCES[] = {source_fields(2), source_fields(1), source_fields(0)};

// The temporary of a scalar operation that also reads a constant, in bits that source c then has no use for.
constexpr Field SPREAD_BIT_0{W0 + 26, 1};
constexpr Field SPREAD_BIT_1{W2 + 29, 1};
constexpr Field SPREAD_HIGH_BITS{W1 + 2, 4};
}  // namespace arithmetic_layout

namespace fetch_layout {
constexpr Field OPCODE{W0 + 0, 5};
constexpr Field SOURCE{W0 + 5, 6};
constexpr Field SOURCE_RELATIVE{W0 + 11, 1};
constexpr Field DESTINATION{W0 + 12, 6};
constexpr Field DESTINATION_RELATIVE{W0 + 18, 1};
constexpr Field RESOURCE{W0 + 20, 5};
constexpr Field UNNORMALISED{W0 + 25, 1};
constexpr Field COORDINATE_X{W0 + 26, 2};
constexpr Field INDEX_LANE{W0 + 30, 2};
constexpr Field SELECTION_X{W1 + 0, 3};
constexpr Field COMPUTES_LEVEL{W1 + 28, 1};
constexpr Field ADDS_SET_LEVEL{W1 + 29, 2};
constexpr Field PREDICATED{W1 + 31, 1};
constexpr Field USES_SET_GRADIENTS{W2 + 0, 1};
constexpr Field CONDITION{W2 + 31, 1};
}  // namespace fetch_layout

}  // namespace tessu::host::gpu
