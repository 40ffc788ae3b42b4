// What the control field and the extra tokens of an instruction hold, opcode by opcode.
// Each struct is a layout: `SamplerDeclarationControl::Dimension::get(instruction.control)`.
#pragma once

#include <cstdint>

#include "compiler/include/bits.h"
#include "compiler/include/il/tokens.h"

namespace tessu::il {

// IF_COMPARE, BREAK_IF_COMPARE and CONTINUE_IF_COMPARE.
enum class BranchCompare : uint8_t { NOT_EQUAL, EQUAL, GREATER, GREATER_EQUAL, LESS_EQUAL, LESS };
struct BranchControl {
  using Compare = BitField<0, 3, BranchCompare>;
};

// SELECT and SET_COMPARE order the same six relations differently.
enum class ValueCompare : uint8_t { NOT_EQUAL, EQUAL, GREATER_EQUAL, GREATER, LESS_EQUAL, LESS };
constexpr int COMPARE_COUNT = 6;

// What SELECT compares its first source with.
enum class Threshold : uint8_t { ZERO, HALF, ONE, MINUS_HALF, MINUS_ONE };
constexpr int THRESHOLD_COUNT = 5;

constexpr float value_of(Threshold threshold) {
  constexpr float VALUES[THRESHOLD_COUNT] = {0, 0.5f, 1, -0.5f, -1};
  return VALUES[number_of(threshold)];
}

struct CompareControl {
  using Compare = BitField<0, 3, ValueCompare>;
  using Against = BitField<6, 3, Threshold>;
};

// Picks one of the processor's forms of the reciprocal, its square root or the logarithm, which agree wherever the
// function is defined. It is the whole control field of DIVIDE, RECIPROCAL, RECIPROCAL_SQRT, LOG, LOG2 and LOG2_PARTS.
// The logarithm has no third form and takes the second.
enum class AtZero : uint8_t { FIRST_FORM, SECOND_FORM, THIRD_FORM, THIRD_FORM_ALIAS };
constexpr int AT_ZERO_COUNT = 4;

struct NormaliseControl {
  using WhenZero = BitField<0, 2, AtZero>;
  using FourLanes = BitField<2, 1, bool>;
};

// DOT3, DOT4, MULTIPLY, MULTIPLY_ADD, MAXIMUM and MINIMUM, on a target with a strict mode.
struct ArithmeticControl {
  using Strict = BitField<0, 1, bool>;  // No rule for zero, and a NaN loses to a number.
};

struct ReflectControl {
  using ScaledByNormal = BitField<0, 1, bool>;  // dot4(b, b) a - 2 dot4(a, b) b
};

struct LoopControl {
  using Repeat = BitField<0, 1, bool>;  // The loop has a count but no counter.
};

struct KillControl {
  using Sampler = BitField<0, 8, int>;
  using SamplesFirst = BitField<8, 1, bool>;  // The source is a coordinate, and the sample is tested.
};

struct StreamWriteControl {
  using Slot = BitField<0, 6, int>;
  using Stream = BitField<7, 6, int>;
};

// The five sampling opcodes and QUERY_SAMPLE_LEVEL.
struct SampleControl {
  using Sampler = BitField<0, 8, int>;
  using WithoutCentroid = BitField<8, 1, bool>;
  using AbsoluteLevel = BitField<9, 1, bool>;
  using Generated = BitField<11, 1, bool>;  // Set by the fixed-function generator; nothing reads it.
};

// The two extra tokens of a sampling instruction.
struct FilterToken {
  using Magnify = BitField<0, 3>;
  using Minify = BitField<3, 3>;
  using VolumeMagnify = BitField<6, 3>;
  using VolumeMinify = BitField<9, 3>;
  using Mip = BitField<12, 3>;
  using Anisotropic = BitField<15, 3>;
  using LevelBias = BitField<18, 7, uint8_t>;
  using SecondLevelSource = BitField<25, 1, bool>;
};
using OffsetToken = LaneFields<0, 8, 8, uint8_t>;

enum class TextureDimension : uint8_t { UNKNOWN, ONE_D, TWO_D, THREE_D, CUBE, MULTISAMPLED, FOUR_CHANNEL, BUFFER };
enum class CoordinateMode : uint8_t { UNKNOWN, NORMALISED, UNNORMALISED };

struct SamplerDeclarationControl {
  using Sampler = BitField<0, 8, int>;
  using Dimension = BitField<8, 3, TextureDimension>;
  using Coordinates = BitField<11, 2, CoordinateMode>;
  using ScalesResult = BitField<13, 1, bool>;
};

// How a declaration takes each lane of a register.
enum class LaneImport : uint8_t { UNUSED, USED_KIND_1, USED_KIND_2, USED };
using LaneImports = LaneFields<0, 2, 2, LaneImport>;
constexpr LaneImports::Lanes IMPORT_ALL = {LaneImport::USED, LaneImport::USED, LaneImport::USED, LaneImport::USED};

// DECLARE_PIXEL_INPUT and its alias; DECLARE_LANE_CODES has the lanes alone.
struct PixelInputControl {
  using Lanes = LaneImports;
  using Interpolated = BitField<8, 1, bool>;
  using ModeA = BitField<9, 1, bool>;  // The three modes are passed on to the declaration and mean nothing here.
  using ModeB = BitField<10, 1, bool>;
  using ModeC = BitField<11, 1, bool>;
};

// DECLARE_VERTEX_INPUT and FETCH_VERTEX. The declaration's extra token holds LaneImports.
struct VertexInputControl {
  using Input = BitField<0, 6, int>;  // Which of the vertex's elements the register receives.
};

// The usages that have a meaning here. Others, below USAGE_COUNT, are only passed on.
enum class Usage : uint8_t { POSITION, POINT_SIZE, COLOUR, BACK_COLOUR, FOG, TEXTURE_COORDINATE, GENERIC };
constexpr int USAGE_COUNT = 26;

// DECLARE_INTERFACE_INPUT and DECLARE_INTERFACE_OUTPUT.
struct InterfaceControl {
  using Purpose = BitField<0, 5, Usage>;
  using Index = BitField<5, 8, int>;
};

// The extra token of an interface declaration.
struct InterfaceExtraToken {
  using Lanes = LaneImports;
  using NotInterpolated = BitField<8, 1, bool>;
  using ModeA = BitField<9, 1, bool>;
  using ModeB = BitField<10, 1, bool>;
};

// The word of a COMMENT.
struct CommentToken {
  using Length = BitField<0, 16, int>;
};

}  // namespace tessu::il
