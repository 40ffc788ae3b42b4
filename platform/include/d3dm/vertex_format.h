// The runtime's vertex-format code: one word that says what a vertex holds. The attributes lie in memory in the order
// position, normal, diffuse, specular, texture-coordinate sets.
//
//   VertexFormat(PositionKind::FLOAT).with_normal().with_set(2)
#pragma once

#include <cstdint>

namespace tessu {

enum class PositionKind : uint32_t { FLOAT, FIXED, TRANSFORMED_FIXED, TRANSFORMED_FLOAT };
enum class NormalKind : uint32_t { NONE, FLOAT, FIXED };
// The codes are not the counts. A cleared field means two coordinates, and 2 is a bit pattern
// without a name.
enum class CoordinateCountCode : uint32_t { TWO = 0, THREE = 1, ONE = 3 };
enum class CoordinateFormat : uint32_t { FLOAT, FIXED };

// An immutable value around one 32-bit word. Readers go through get(), and each with_ method
// returns a changed copy through with(), so a result that is dropped changes nothing. The default,
// 0, is a float position with nothing else.
class VertexFormat {
 public:
  // Four sets use up the word: two count bits each from bit 16, two format bits each from bit 24.
  static constexpr uint32_t MAX_SETS = 4;

  constexpr VertexFormat() = default;
  constexpr explicit VertexFormat(uint32_t code) : code_(code) {}
  constexpr explicit VertexFormat(PositionKind position) : code_(static_cast<uint32_t>(position)) {}

  constexpr uint32_t code() const { return code_; }
  // Three bits can hold 0 to 7 but only 0 to 3 have names, so a code from outside may give an
  // unnamed kind.
  constexpr PositionKind position() const { return PositionKind{get(POSITION)}; }
  constexpr NormalKind normal() const { return NormalKind{get(NORMAL)}; }
  constexpr bool has_normal() const { return normal() != NormalKind::NONE; }
  constexpr bool has_diffuse() const { return get(DIFFUSE) != 0; }
  constexpr bool has_specular() const { return get(SPECULAR) != 0; }
  constexpr uint32_t set_count() const { return get(SET_COUNT); }
  constexpr bool has_reserved_bits() const { return get(RESERVED) != 0; }
  constexpr CoordinateCountCode count_code(uint32_t set) const { return CoordinateCountCode{get(count_field(set))}; }
  constexpr CoordinateFormat set_format(uint32_t set) const { return CoordinateFormat{get(format_field(set))}; }

  // The position is (x, y, z, 1/w) on the screen.
  constexpr bool is_pretransformed() const {
    return position() == PositionKind::TRANSFORMED_FIXED || position() == PositionKind::TRANSFORMED_FLOAT;
  }

  constexpr VertexFormat with_normal(NormalKind kind = NormalKind::FLOAT) const {
    return with(NORMAL, static_cast<uint32_t>(kind));
  }
  constexpr VertexFormat with_diffuse() const { return with(DIFFUSE, true); }
  constexpr VertexFormat with_specular() const { return with(SPECULAR, true); }

  // With one more set, of one to three coordinates.
  constexpr VertexFormat with_set(uint32_t coordinates, CoordinateFormat format = CoordinateFormat::FLOAT) const {
    // Indexed by coordinates - 1, so the argument must be 1, 2 or 3; nothing checks it here.
    constexpr CoordinateCountCode CODES[] = {CoordinateCountCode::ONE, CoordinateCountCode::TWO,
                                             CoordinateCountCode::THREE};
    // The old count is the new set's index, and must be below MAX_SETS: index 4 would put its
    // count code in bits 24 and 25, the format of set 0. Adding a set of three to code 0x108 gives
    // 0x208, then 0x40208.
    const uint32_t set = set_count();
    return with(SET_COUNT, set + 1)
        .with(count_field(set), static_cast<uint32_t>(CODES[coordinates - 1]))
        .with(format_field(set), static_cast<uint32_t>(format));
  }

 private:
  struct Field {
    uint32_t first, width;
    // NORMAL, three bits from bit 3, gives 7 << 3 = 0x38.
    constexpr uint32_t mask() const { return ((1u << width) - 1) << first; }
  };
  static constexpr Field POSITION{0, 3};
  static constexpr Field NORMAL{3, 3};
  static constexpr Field DIFFUSE{6, 1};
  static constexpr Field SPECULAR{7, 1};
  static constexpr Field SET_COUNT{8, 3};
  static constexpr Field RESERVED{11, 5};
  static constexpr Field count_field(uint32_t set) { return {16 + 2 * set, 2}; }
  static constexpr Field format_field(uint32_t set) { return {24 + 2 * set, 2}; }

  constexpr uint32_t get(Field field) const { return (code_ & field.mask()) >> field.first; }

  // Clears the field before filling it, so a second call replaces the first. The value is not
  // masked, and one too wide for its field would spill into the next.
  constexpr VertexFormat with(Field field, uint32_t value) const {
    return VertexFormat((code_ & ~field.mask()) | value << field.first);
  }

  uint32_t code_ = 0;
};

}  // namespace tessu
