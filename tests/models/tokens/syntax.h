// The words of the assembly language, shared by the assembler and the printer.
#pragma once

#include <string_view>

#include "compiler/include/il/controls.h"

namespace tessu::test::syntax {

// Pairs a piece of text with the value it stands for. The tables below are arrays of these, so one
// table serves both directions: a reader can search it by text, and text_of searches it by
// meaning. Within a table a text must be unique for reading, and if a meaning appeared twice,
// text_of would give the earlier text.
template <typename T>
struct Word {
  // A view, not a copy. The entries below view string literals, which live as long as the program,
  // so a result of text_of can be kept.
  std::string_view text;
  // Needs an == that works in constant expressions, since text_of compares with it. Enumerators
  // and pointers to members both qualify.
  T meaning;
};

using il::Opcode;
using Type = il::RegisterType;

// Any opcode can also be written op<number>.
inline constexpr Word<Opcode> MNEMONICS[] = {
    // clang-format off
    {"mov", Opcode::MOVE}, {"mov_colour", Opcode::MOVE_COLOUR}, {"mov_alias", Opcode::MOVE_ALIAS},
    {"mov_expanded", Opcode::MOVE_EXPANDED}, {"mov_marked", Opcode::MOVE_MARKED}, {"mova", Opcode::MOVE_ADDRESS},
    {"movnz", Opcode::MOVE_IF_NONZERO}, {"select", Opcode::SELECT}, {"set", Opcode::SET_COMPARE},

    {"add", Opcode::ADD}, {"sub", Opcode::SUBTRACT}, {"mul", Opcode::MULTIPLY}, {"mad", Opcode::MULTIPLY_ADD},
    {"div", Opcode::DIVIDE}, {"mod", Opcode::MODULO}, {"blend", Opcode::BLEND}, {"min", Opcode::MINIMUM},
    {"max", Opcode::MAXIMUM}, {"clamp", Opcode::CLAMP}, {"abs", Opcode::ABSOLUTE}, {"sign", Opcode::SIGN},
    {"floor", Opcode::FLOOR}, {"ceil", Opcode::CEILING}, {"round", Opcode::ROUND}, {"trunc", Opcode::TRUNCATE},
    {"fract", Opcode::FRACTION}, {"to_int", Opcode::FLOAT_TO_INTEGER},

    {"rcp", Opcode::RECIPROCAL}, {"rsq", Opcode::RECIPROCAL_SQRT}, {"sqrt", Opcode::SQRT}, {"pow", Opcode::POWER},
    {"exp", Opcode::EXP}, {"exp2", Opcode::EXP2}, {"exp2_parts", Opcode::EXP2_PARTS}, {"log", Opcode::LOG},
    {"log2", Opcode::LOG2}, {"log2_parts", Opcode::LOG2_PARTS}, {"sin", Opcode::SINE}, {"cos", Opcode::COSINE},
    {"tan", Opcode::TANGENT}, {"cossin", Opcode::COSINE_SINE}, {"cossin_alias", Opcode::COSINE_SINE_ALIAS},
    {"asin", Opcode::ARC_SINE}, {"acos", Opcode::ARC_COSINE}, {"atan", Opcode::ARC_TANGENT},
    {"reduce_angle", Opcode::REDUCE_ANGLE},

    {"dot2add", Opcode::DOT2_ADD}, {"dot3", Opcode::DOT3}, {"dot4", Opcode::DOT4}, {"cross", Opcode::CROSS},
    {"length", Opcode::LENGTH}, {"distance", Opcode::DISTANCE}, {"distance_vector", Opcode::DISTANCE_VECTOR},
    {"normalise", Opcode::NORMALISE}, {"reflect", Opcode::REFLECT}, {"face_forward", Opcode::FACE_FORWARD},
    {"lighting", Opcode::LIGHTING}, {"determinant", Opcode::DETERMINANT}, {"transpose", Opcode::TRANSPOSE},
    {"m4x4", Opcode::MATRIX_4X4}, {"m4x3", Opcode::MATRIX_4X3}, {"m3x4", Opcode::MATRIX_3X4},
    {"m3x3", Opcode::MATRIX_3X3}, {"m3x2", Opcode::MATRIX_3X2},

    {"sample", Opcode::SAMPLE}, {"sample_level", Opcode::SAMPLE_WITH_LEVEL},
    {"sample_gradients", Opcode::SAMPLE_WITH_GRADIENTS}, {"sample_multi", Opcode::SAMPLE_MULTISAMPLED},
    {"query_weights", Opcode::QUERY_SAMPLE_WEIGHTS}, {"query_level", Opcode::QUERY_SAMPLE_LEVEL},
    {"ddx", Opcode::DERIVATIVE_X}, {"ddy", Opcode::DERIVATIVE_Y}, {"width", Opcode::DERIVATIVE_WIDTH},
    {"kill", Opcode::KILL}, {"fetch", Opcode::FETCH_VERTEX}, {"stream", Opcode::STREAM_WRITE},

    {"if", Opcode::IF_COMPARE}, {"if_bool", Opcode::IF_BOOLEAN}, {"else", Opcode::ELSE}, {"endif", Opcode::END_IF},
    {"loop", Opcode::LOOP}, {"endloop", Opcode::END_LOOP}, {"break", Opcode::BREAK},
    {"breakif", Opcode::BREAK_IF_COMPARE}, {"continue", Opcode::CONTINUE}, {"continueif", Opcode::CONTINUE_IF_COMPARE},
    {"call", Opcode::CALL}, {"call_bool", Opcode::CALL_IF_BOOLEAN}, {"return", Opcode::RETURN},
    {"endmain", Opcode::END_MAIN}, {"func", Opcode::SUBROUTINE}, {"endfunc", Opcode::END_SUBROUTINE},
    {"end", Opcode::END}, {"nop", Opcode::NO_OPERATION}, {"comment", Opcode::COMMENT},

    {"def", Opcode::DEFINE}, {"def_bool", Opcode::DEFINE_BOOLEAN}, {"dcl_pixel", Opcode::DECLARE_PIXEL_INPUT},
    {"dcl_vertex", Opcode::DECLARE_VERTEX_INPUT}, {"dcl_sampler", Opcode::DECLARE_SAMPLER},
    {"dcl_input", Opcode::DECLARE_INTERFACE_INPUT}, {"dcl_output", Opcode::DECLARE_INTERFACE_OUTPUT},
    {"dcl_range", Opcode::DECLARE_INPUT_RANGE}, {"dcl_lanes", Opcode::DECLARE_LANE_CODES},
    {"dcl_array", Opcode::DECLARE_ARRAY},
    // clang-format on
};

// Any register can also be written type<type number>#<number>.
inline constexpr Word<Type> REGISTERS[] = {
    // clang-format off
    {"r", Type::TEMPORARY}, {"c", Type::FLOAT_CONSTANT}, {"i", Type::INTEGER_CONSTANT}, {"b", Type::BOOLEAN_CONSTANT},
    {"l", Type::LITERAL}, {"a", Type::ADDRESS}, {"v", Type::VERTEX_INPUT}, {"t", Type::INTERPOLANT},
    {"index", Type::INDEX}, {"position", Type::POSITION}, {"size", Type::POINT_SIZE}, {"diffuse", Type::DIFFUSE},
    {"specular", Type::SPECULAR}, {"fog", Type::FOG}, {"texcoord", Type::TEXTURE_COORDINATE},
    {"colour", Type::PIXEL_COLOUR}, {"depth", Type::DEPTH}, {"face", Type::FACE}, {"window", Type::WINDOW_POSITION},
    {"sprite", Type::SPRITE_COORDINATE}, {"in", Type::INTERFACE_INPUT}, {"out", Type::INTERFACE_OUTPUT},
    {"input", Type::INPUT}, {"output", Type::OUTPUT}, {"x", Type::INDEXED_TEMPORARY}, {"cb", Type::CONSTANT_BUFFER},
    // clang-format on
};

// A shader type without an entry here gets the empty text from text_of, so a new type needs a word
// before it can be printed.
inline constexpr Word<il::ShaderType> HEADERS[] = {
    {"vs", il::ShaderType::VERTEX},       {"ps", il::ShaderType::PIXEL},    {"primitive", il::ShaderType::PRIMITIVE},
    {"compute", il::ShaderType::COMPUTE}, {"patch", il::ShaderType::PATCH}, {"point", il::ShaderType::PATCH_POINT}};

// "_x2" is also in SOURCE_FLAGS with another meaning, so the place of a suffix has to decide which
// table is searched. The d forms divide: "_d4" is a quarter.
inline constexpr Word<il::Scale> SCALES[] = {{"_x2", il::Scale::TIMES_2}, {"_x4", il::Scale::TIMES_4},
                                             {"_x8", il::Scale::TIMES_8}, {"_d2", il::Scale::HALF},
                                             {"_d4", il::Scale::QUARTER}, {"_d8", il::Scale::EIGHTH}};

// Has a name of its own because SOURCE_FLAGS uses the same text. It must stay above that table,
// and a change here changes both.
inline constexpr std::string_view SATURATE = "_sat";

// The meanings are pointers to members, so one loop over the table can read or set every flag
// through modifier.*meaning. The flags are separate booleans, so more than one suffix may apply to
// a source.
inline constexpr Word<bool il::SourceModifier::*> SOURCE_FLAGS[] = {{"_comp", &il::SourceModifier::complement},
                                                                    {"_bias", &il::SourceModifier::bias},
                                                                    {"_x2", &il::SourceModifier::times_two},
                                                                    {"_sign", &il::SourceModifier::sign},
                                                                    {SATURATE, &il::SourceModifier::saturate}};

// There is no entry for a division by x; a divisor outside this table gives the empty text.
inline constexpr Word<il::Divisor> DIVISORS[] = {
    {"_dy", il::Divisor::Y}, {"_dz", il::Divisor::Z}, {"_dw", il::Divisor::W}};

// By il::Selector.
inline constexpr std::string_view SELECTORS = "xyzw01";

// The suffix for the relation in the low bits of the control field; empty when the opcode has none.
constexpr std::string_view relation_suffix(Opcode opcode, int relation) {
  // Indexed by the relation number, so the order of the entries is the encoding and must not be
  // sorted.
  constexpr std::string_view BRANCH[il::COMPARE_COUNT] = {"_ne", "_eq", "_gt", "_ge", "_le", "_lt"};
  // Differs from BRANCH in the middle: relation 2 is "_gt" for a branch but "_ge" here, and 3 is
  // the other way round. With a single table, two relations would be printed wrongly for one of
  // the groups.
  constexpr std::string_view VALUE[il::COMPARE_COUNT] = {"_ne", "_eq", "_ge", "_gt", "_le", "_lt"};
  // Bits taken from a control field can hold a number beyond the last relation, which would index
  // past the end of the tables. A negative relation is not caught, so callers must pass the bits
  // as an unsigned amount.
  if (relation >= il::COMPARE_COUNT) return {};
  // The opcodes that jump read their relation from BRANCH, and the two that produce a value read
  // it from VALUE. A new comparing opcode must be added to the right group, or its relation is
  // left out of the text.
  switch (opcode) {
    case Opcode::IF_COMPARE:
    case Opcode::BREAK_IF_COMPARE:
    case Opcode::CONTINUE_IF_COMPARE: return BRANCH[relation];
    case Opcode::SELECT:
    case Opcode::SET_COMPARE: return VALUE[relation];
    default: return {};
  }
}

// Control bits that are set unless the text says (=control), so that declarations read as briefly as they are meant.
constexpr uint32_t usual_control(Opcode opcode) {
  using Pixel = il::PixelInputControl;
  using Sampler = il::SamplerDeclarationControl;
  // Reader and printer must both go by this result: a control equal to it can be left out of the
  // text, and the missing text then has to be read back as the same bits.
  switch (opcode) {
    // A plain pixel input imports all lanes and is interpolated.
    case Opcode::DECLARE_PIXEL_INPUT: return Pixel::Lanes::encode(il::IMPORT_ALL) | Pixel::Interpolated::MASK;
    case Opcode::DECLARE_SAMPLER:
      // A plain sampler is two-dimensional with normalised coordinates.
      return Sampler::Dimension::encode(il::TextureDimension::TWO_D) |
             Sampler::Coordinates::encode(il::CoordinateMode::NORMALISED);
    // For every other opcode, a control of zero is the one that goes without saying.
    default: return 0;
  }
}

// The text for a meaning; empty when it has none.
template <typename T, size_t N>
constexpr std::string_view text_of(const Word<T> (&words)[N], T meaning) {
  // A linear search in table order. For il::Scale::HALF in SCALES it passes "_x2", "_x4" and "_x8"
  // and returns "_d2".
  for (const Word<T>& word : words) {
    if (word.meaning == meaning) return word.text;
  }
  // No entry above has an empty text, so an empty result can only mean that the word is missing.
  // For opcodes and registers the caller can then fall back on the numbered form.
  return {};
}

}  // namespace tessu::test::syntax
