// Value numbers: channels with equal numbers hold equal values. A constant has a negative number, one for each bit
// pattern; any other value has a positive one. What is known of a value, wherever it is held, is kept by its number.
#pragma once

#include "compiler/core/ir/instruction.h"
#include "compiler/core/support/hash_set.h"

namespace tessu::compiler {

using ValueNumber = int32_t;
using ChannelNumbers = std::array<ValueNumber, LANE_COUNT>;

inline constexpr ValueNumber NO_VALUE_NUMBER = 0;         // a lane that is not read, or not worked out yet
inline constexpr ValueNumber UNDEFINED_VALUE_NUMBER = 1;  // a channel that nothing has written

constexpr bool is_constant_number(ValueNumber number) { return number < 0; }

enum class SignClass : uint8_t {
  UNKNOWN = 0,
  NEGATIVE = 1,
  NOT_POSITIVE = 2,
  ZERO = 3,
  NOT_ZERO = 4,
  NOT_NEGATIVE = 5,
  POSITIVE = 6,
};

enum class UnitClass : uint8_t {
  UNKNOWN = 0,
  ONE = 1,
  ZERO = 2,
  MINUS_ONE = 3,
  ZERO_TO_ONE = 4,
  MINUS_ONE_TO_ZERO = 5
};

// A record serves the whole unit, so it must hold nothing that is true only behind some branch.
struct ValueNumberRecord {
  SignClass sign = SignClass::UNKNOWN;
  UnitClass unit = UnitClass::UNKNOWN;
};

// Where a constant is held. A literal channel is the only kind that the compiler records; a target may describe it
// otherwise once it is told. Of the other kinds, an odd one is a constant that the target makes up as a literal
// wherever it is read.
enum class LocationKind : uint8_t { NONE = 0, LITERAL_CHANNEL = 2 };

struct ConstantRecord {
  // Reasons why the location does not hold the constant as it is. With any of them, a reader takes the constant that
  // is the location's value instead, and turns it into this one as the first two say.
  static constexpr uint8_t NEGATED = 1 << 0;  // negates it
  static constexpr uint8_t SCALED = 1 << 1;   // gives it the location's output scale
  static constexpr uint8_t ANY_REASON = 0x0f;

  bool is_located() const { return location_kind != LocationKind::NONE; }
  bool location_usable() const { return is_located() && (location_flags & ANY_REASON) == 0; }
  bool is_made_up() const { return number_of(location_kind) % 2 != 0; }
  // A move from the location delivers the constant itself.
  bool location_holds_it() const { return location_usable() && !is_made_up() && !location_negate; }

  // In the literal definition's channel, as the target may then describe it.
  void place(IrInstruction& definition, int in_channel) {
    location_kind = LocationKind::LITERAL_CHANNEL;
    location_flags = 0;
    location = &definition;
    channel = in_channel;
    location_value = bits;
  }

  uint32_t bits = 0;
  LocationKind location_kind = LocationKind::NONE;
  uint8_t location_flags = 0;
  // The literal definition that was seen to hold it, and in which channel.
  IrInstruction* location = nullptr;
  int channel = 0;
  uint32_t location_value = UNKNOWN_CHANNEL_VALUE;  // the bits that the location holds
  bool location_negate = false;                     // a move from the location reads it negated
  int8_t location_scale = 0;                        // the output scale of a move from it, with SCALED
};

// A reference to a record lasts until the next number is handed out.
class ValueNumberTables {
 public:
  explicit ValueNumberTables(Arena& arena)
      : values_(arena, UNDEFINED_VALUE_NUMBER + 1), constants_(arena), numbers_by_bits_(arena) {}

  ValueNumber new_value_number() {
    values_.push_back({});
    return values_.size() - 1;
  }

  ValueNumber constant_number(uint32_t bits) {
    if (const ValueNumber* known = numbers_by_bits_.find(static_cast<int>(bits))) return *known;
    constants_.push_back({bits});
    numbers_by_bits_.insert(static_cast<int>(bits), -constants_.size());
    return -constants_.size();
  }

  ValueNumberRecord& value_record(ValueNumber number) { return values_[number]; }
  ConstantRecord& constant_of_number(ValueNumber number) { return constants_[-number - 1]; }
  uint32_t constant_bits(ValueNumber number) const { return constants_[-number - 1].bits; }

 private:
  Vector<ValueNumberRecord> values_;
  Vector<ConstantRecord> constants_;
  HashMap<ValueNumber> numbers_by_bits_;
};

}  // namespace tessu::compiler
