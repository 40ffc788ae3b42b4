// The 32-bit tokens in which programs reach the compiler, each as a value with named fields.
//
//   program      LANGUAGE_TOKEN  version  instruction...  END
//   instruction  token  extra tokens  destination  sources  words                    (how many: shape_of)
//   operand      token  [modifier]  [dimension]  [relative token | index operand]  [immediate]  [second index]
#pragma once

#include <array>
#include <cstdint>

#include "compiler/include/bits.h"
#include "compiler/include/il/opcodes.h"
#include "compiler/include/il/register_types.h"

namespace tessu::il {

using Token = uint32_t;

constexpr Token LANGUAGE_TOKEN = 1;
constexpr int LANE_COUNT = 4;

// One field of WIDTH bits for each lane, STRIDE bits apart, x lowest.
template <int FIRST, int WIDTH, int STRIDE, typename T>
struct LaneFields {
  using Field = BitField<FIRST, WIDTH, T>;
  using Lanes = std::array<T, LANE_COUNT>;

  static constexpr Lanes get(uint32_t word) {
    return {Field::get(word), Field::get(word >> STRIDE), Field::get(word >> 2 * STRIDE),
            Field::get(word >> 3 * STRIDE)};
  }
  static constexpr uint32_t encode(const Lanes& lanes) {
    return Field::encode(lanes[0]) | Field::encode(lanes[1]) << STRIDE | Field::encode(lanes[2]) << 2 * STRIDE |
           Field::encode(lanes[3]) << 3 * STRIDE;
  }
};

enum class ShaderType : uint8_t { VERTEX, PIXEL, PRIMITIVE, COMPUTE, PATCH, PATCH_POINT };

struct VersionToken {
  ShaderType type = ShaderType::VERTEX;
  uint8_t major = 2;
  uint8_t minor = 0;

  using Minor = BitField<0, 8, uint8_t>;
  using Major = BitField<8, 8, uint8_t>;
  using Type = BitField<16, 8, ShaderType>;

  static constexpr VersionToken decode(Token token) { return {Type::get(token), Major::get(token), Minor::get(token)}; }
  constexpr Token encode() const { return Type::encode(type) | Major::encode(major) | Minor::encode(minor); }
};

struct InstructionToken {
  Opcode opcode = Opcode::NONE;
  uint32_t control = 0;  // See controls.h.
  bool has_first_extra = false;
  bool has_second_extra = false;

  using Code = BitField<0, 16, Opcode>;
  using Control = BitField<16, 14>;
  using HasSecondExtra = BitField<30, 1, bool>;
  using HasFirstExtra = BitField<31, 1, bool>;

  static constexpr InstructionToken decode(Token token) {
    return {Code::get(token), Control::get(token), HasFirstExtra::get(token), HasSecondExtra::get(token)};
  }
  constexpr Token encode() const {
    return Code::encode(opcode) | Control::encode(control) | HasFirstExtra::encode(has_first_extra) |
           HasSecondExtra::encode(has_second_extra);
  }

  // The opcode that the token stands for, which may lie beyond OPCODE_COUNT.
  constexpr Opcode operation() const {
    return opcode == Opcode::EXTENDED ? static_cast<Opcode>(number_of(FIRST_EXTENDED_OPCODE) + control) : opcode;
  }
};

enum class Addressing : uint8_t {
  DIRECT,
  RELATIVE,  // A RelativeToken follows.
  INDEXED,   // An operand token follows, with its own modifier.
};

// Destinations and sources share one layout.
struct OperandToken {
  RegisterType type = RegisterType::TEMPORARY;
  int number = 0;
  bool has_modifier = false;
  Addressing addressing = Addressing::DIRECT;
  bool two_dimensional = false;
  bool has_immediate = false;
  bool has_wide_number = false;  // The low half of the word after this one is the high half of an array's number.

  using Number = BitField<0, 16, int16_t>;
  using Type = BitField<16, 6, RegisterType>;
  using HasModifier = BitField<22, 1, bool>;
  using Mode = BitField<23, 2, Addressing>;
  using TwoDimensional = BitField<25, 1, bool>;
  using HasImmediate = BitField<26, 1, bool>;
  using HasWideNumber = BitField<31, 1, bool>;

  static constexpr OperandToken decode(Token token) {
    return {Type::get(token),           Number::get(token),       HasModifier::get(token),  Mode::get(token),
            TwoDimensional::get(token), HasImmediate::get(token), HasWideNumber::get(token)};
  }
  constexpr Token encode() const {
    return Type::encode(type) | Number::encode(static_cast<int16_t>(number)) | HasModifier::encode(has_modifier) |
           Mode::encode(addressing) | TwoDimensional::encode(two_dimensional) | HasImmediate::encode(has_immediate) |
           HasWideNumber::encode(has_wide_number);
  }
};

// Adds a lane of an address register, or the counter of the innermost loop, to the register number.
struct RelativeToken {
  int address_register = 0;
  int lane = 0;
  bool by_loop_counter = false;

  using AddressRegister = BitField<0, 16, int>;
  using ByLoopCounter = BitField<16, 1, bool>;
  using Lane = BitField<17, 3, int>;

  static constexpr RelativeToken decode(Token token) {
    return {AddressRegister::get(token), Lane::get(token), ByLoopCounter::get(token)};
  }
  constexpr Token encode() const {
    return AddressRegister::encode(address_register) | Lane::encode(lane) | ByLoopCounter::encode(by_loop_counter);
  }
};

enum class LaneMode : uint8_t { KEEP, WRITE, WRITE_ZERO, WRITE_ONE };
using LaneModes = std::array<LaneMode, LANE_COUNT>;
constexpr LaneModes WRITE_ALL = {LaneMode::WRITE, LaneMode::WRITE, LaneMode::WRITE, LaneMode::WRITE};

enum class Scale : uint8_t { NONE, TIMES_2, TIMES_4, TIMES_8, HALF, QUARTER, EIGHTH };
constexpr int SCALE_COUNT = 7;

constexpr float factor_of(Scale scale) {
  constexpr float FACTORS[SCALE_COUNT] = {1, 2, 4, 8, 0.5f, 0.25f, 0.125f};
  return FACTORS[number_of(scale)];
}

// The result is scaled, then saturated.
struct DestinationModifier {
  LaneModes lanes = WRITE_ALL;
  bool saturate = false;
  Scale scale = Scale::NONE;

  using Lanes = LaneFields<0, 2, 2, LaneMode>;
  using Saturate = BitField<8, 1, bool>;
  using Scaling = BitField<9, 4, Scale>;

  // What a destination without a modifier token means.
  static constexpr DestinationModifier implied(RegisterType type) {
    return {has_one_lane(type) ? LaneModes{LaneMode::WRITE} : WRITE_ALL};
  }
  static constexpr DestinationModifier decode(Token token) {
    return {Lanes::get(token), Saturate::get(token), Scaling::get(token)};
  }
  constexpr Token encode() const { return Lanes::encode(lanes) | Saturate::encode(saturate) | Scaling::encode(scale); }
};

enum class Selector : uint8_t { X, Y, Z, W, ZERO, ONE };
using Selectors = std::array<Selector, LANE_COUNT>;
constexpr Selectors IDENTITY = {Selector::X, Selector::Y, Selector::Z, Selector::W};
constexpr Selectors replicate(Selector selector) { return {selector, selector, selector, selector}; }

// The lanes before the divisor's are divided by it.
enum class Divisor : uint8_t { NONE, Y, Z, W };

// The fields act in the order in which they stand.
struct SourceModifier {
  Selectors selectors = IDENTITY;
  bool complement = false;  // 1 - v
  bool bias = false;        // v - 0.5
  bool times_two = false;
  bool sign = false;  // -1, 0 or 1
  Divisor divisor = Divisor::NONE;
  bool absolute = false;
  std::array<bool, LANE_COUNT> negate = {};
  bool saturate = false;

  using Select = LaneFields<0, 3, 4, Selector>;
  using Negate = LaneFields<3, 1, 4, bool>;
  using Complement = BitField<16, 1, bool>;
  using Bias = BitField<17, 1, bool>;
  using TimesTwo = BitField<18, 1, bool>;
  using Sign = BitField<19, 1, bool>;
  using Absolute = BitField<20, 1, bool>;
  using Divide = BitField<21, 3, Divisor>;
  using Saturate = BitField<24, 1, bool>;

  // What a source without a modifier token means.
  static constexpr SourceModifier implied(RegisterType type) {
    return {has_one_lane(type) ? replicate(Selector::X) : IDENTITY};
  }
  static constexpr SourceModifier decode(Token token) {
    return {Select::get(token), Complement::get(token), Bias::get(token),   TimesTwo::get(token), Sign::get(token),
            Divide::get(token), Absolute::get(token),   Negate::get(token), Saturate::get(token)};
  }
  constexpr Token encode() const {
    return Select::encode(selectors) | Complement::encode(complement) | Bias::encode(bias) |
           TimesTwo::encode(times_two) | Sign::encode(sign) | Divide::encode(divisor) | Absolute::encode(absolute) |
           Negate::encode(negate) | Saturate::encode(saturate);
  }
};

}  // namespace tessu::il
