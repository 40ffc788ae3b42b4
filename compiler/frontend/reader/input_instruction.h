// One instruction of the token language, taken apart. The caller's tokens are never written: a retry reads them again.
#pragma once

#include <array>
#include <optional>

#include "compiler/core/operands/channels.h"
#include "compiler/include/il/controls.h"

namespace tessu::compiler {

// A register that holds an integer index.
struct IndexRegister {
  il::RegisterType type = il::RegisterType::TEMPORARY;
  int number = 0;
  il::SourceModifier modifier;
};

// One dimension of an operand's address.
struct IndexPart {
  il::RegisterType type = il::RegisterType::TEMPORARY;
  int number = 0;
  // With the token's wide flag, the number with the low half of the word after the token as its high half. That word
  // belongs to what follows the token, and only arrays, buffers and memory take their number from it (and check it).
  std::optional<int64_t> wide_number;
  std::optional<il::RelativeToken> relative;
  std::optional<IndexRegister> index;
  std::optional<int32_t> immediate;

  bool is_direct() const { return !relative && !index; }
  int64_t array_number() const { return wide_number.value_or(number); }
  // The part of the address that is known now.
  int32_t offset() const { return immediate.value_or(index ? 0 : number); }
};

struct InputOperand : IndexPart {
  std::optional<il::Token> modifier;
  std::optional<IndexPart> second;

  il::SourceModifier source_modifier() const {
    return modifier ? il::SourceModifier::decode(*modifier) : il::SourceModifier::implied(type);
  }
  il::DestinationModifier destination_modifier() const {
    return modifier ? il::DestinationModifier::decode(*modifier) : il::DestinationModifier::implied(type);
  }

  // Of an array or a buffer: the last dimension numbers the element.
  const IndexPart& element() const { return second ? *second : *this; }

  // Of an operand that spans consecutive registers.
  InputOperand row(int row) const {
    InputOperand result = *this;
    if (immediate) {
      result.immediate = static_cast<int32_t>(static_cast<uint32_t>(*immediate) + row);
    } else if (index) {
      if (row > 0) result.immediate = row;
    } else {
      result.number += row;
      if (wide_number) result.wide_number = *wide_number + row;
    }
    return result;
  }

  // The rows of a matrix that begins at the diffuse colour go on with the specular one.
  InputOperand source_row(int row) const {
    if (type != il::RegisterType::DIFFUSE || row == 0) return this->row(row);
    InputOperand specular = *this;
    specular.type = il::RegisterType::SPECULAR;
    specular.number = 0;
    return specular;
  }
};

struct InputInstruction {
  static constexpr int MAX_SOURCES = 3;
  static constexpr int MAX_WORDS = 4;

  il::Opcode opcode = il::Opcode::NO_OPERATION;
  uint32_t control = 0;
  std::optional<il::Token> first_extra;
  std::optional<il::Token> second_extra;
  il::Shape shape;
  InputOperand destination;
  std::array<InputOperand, MAX_SOURCES> sources;
  std::array<il::Token, MAX_WORDS> words{};

  int label() const { return static_cast<int>(words[0]); }

  // Of a declaration: how it takes each lane, and the lanes that it takes at all.
  il::LaneImports::Lanes lane_imports() const {
    return first_extra ? il::LaneImports::get(*first_extra) : il::IMPORT_ALL;
  }
  Lanes imported_lanes() const {
    return Lanes::where([&](int lane) { return lane_imports()[lane] != il::LaneImport::UNUSED; });
  }
};

}  // namespace tessu::compiler
