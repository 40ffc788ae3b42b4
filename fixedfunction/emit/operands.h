// The operands that generators write programs with. A `Source` can only be read; a `Register` can also be written.
//
// Narrowing a register narrows both ways, so that one name serves for writing a value and for reading it back:
//   r.xyz()   writes x, y, z    reads (x, y, z, 0)
//   r.w()     writes w          reads (w, w, w, w)
#pragma once

#include "compiler/include/il/controls.h"
#include "compiler/include/il/tokens.h"

namespace tessu::fft {

using il::RegisterType;
using il::Selector;

constexpr Selector LANES[] = {Selector::X, Selector::Y, Selector::Z, Selector::W};

class Source {
 public:
  constexpr Source(RegisterType type, int number) : type_(type), number_(number) {}

  constexpr RegisterType type() const { return type_; }
  constexpr int number() const { return number_; }
  constexpr const il::SourceModifier& reading() const { return reading_; }

  // Selects among the lanes as they are read now.
  constexpr Source swizzled(Selector x, Selector y, Selector z, Selector w) const {
    Source result = *this;
    result.reading_.selectors = {selected(x), selected(y), selected(z), selected(w)};
    return result;
  }
  constexpr Source lane(Selector lane) const { return swizzled(lane, lane, lane, lane); }
  constexpr Source x() const { return lane(Selector::X); }
  constexpr Source y() const { return lane(Selector::Y); }
  constexpr Source z() const { return lane(Selector::Z); }
  constexpr Source w() const { return lane(Selector::W); }
  constexpr Source xyz() const { return swizzled(Selector::X, Selector::Y, Selector::Z, Selector::ZERO); }
  constexpr Source xyz1() const { return swizzled(Selector::X, Selector::Y, Selector::Z, Selector::ONE); }

  // One of the registers of a matrix that starts here.
  constexpr Source row(int index) const { return {type_, number_ + index}; }

  constexpr Source operator-() const {
    Source result = *this;
    for (bool& negated : result.reading_.negate) negated = !negated;
    return result;
  }
  // 1 - v
  constexpr Source complemented() const { return with(&il::SourceModifier::complement, true); }
  // v - 0.5, after any complement
  constexpr Source biased() const { return with(&il::SourceModifier::bias, true); }
  constexpr Source divided_by_w() const { return with(&il::SourceModifier::divisor, il::Divisor::W); }

 private:
  constexpr Selector selected(Selector selector) const {
    return selector <= Selector::W ? reading_.selectors[number_of(selector)] : selector;
  }

  template <typename Value>
  constexpr Source with(Value il::SourceModifier::*field, Value value) const {
    Source result = *this;
    result.reading_.*field = value;
    return result;
  }

  RegisterType type_;
  int number_;
  il::SourceModifier reading_;
};

class Register : public Source {
 public:
  using Source::Source;

  constexpr const il::DestinationModifier& writing() const { return writing_; }
  constexpr bool writes(Selector lane) const { return writing_.lanes[number_of(lane)] == il::LaneMode::WRITE; }

  constexpr Register lane(Selector lane) const {
    Register result(Source::lane(lane), writing_);
    result.writing_.lanes = {};
    result.writing_.lanes[number_of(lane)] = il::LaneMode::WRITE;
    return result;
  }
  constexpr Register x() const { return lane(Selector::X); }
  constexpr Register y() const { return lane(Selector::Y); }
  constexpr Register z() const { return lane(Selector::Z); }
  constexpr Register w() const { return lane(Selector::W); }
  constexpr Register xyz() const {
    Register result(Source::xyz(), writing_);
    result.writing_.lanes[number_of(Selector::W)] = il::LaneMode::KEEP;
    return result;
  }

  // What is written is scaled, then held to 0..1.
  constexpr Register saturated(il::Scale scale = il::Scale::NONE) const {
    return {*this, {writing_.lanes, true, scale}};
  }

 private:
  constexpr Register(const Source& source, const il::DestinationModifier& writing)
      : Source(source), writing_(writing) {}

  il::DestinationModifier writing_;
};

constexpr Register temporary(int number) { return {RegisterType::TEMPORARY, number}; }
constexpr Source constant(int number) { return {RegisterType::FLOAT_CONSTANT, number}; }
constexpr Source vertex_input(int number) { return {RegisterType::VERTEX_INPUT, number}; }

// Selectors supply these values: the register is named but never read.
constexpr Source ZERO = Source(temporary(0)).lane(Selector::ZERO);
constexpr Source UNIT_Z = temporary(0).swizzled(Selector::ZERO, Selector::ZERO, Selector::ONE, Selector::ZERO);

// The condition of a branch, on the first lane of each side.
struct Comparison {
  Source left;
  il::BranchCompare relation;
  Source right;
};

constexpr Comparison operator<(const Source& a, const Source& b) { return {a, il::BranchCompare::LESS, b}; }
constexpr Comparison operator>=(const Source& a, const Source& b) { return {a, il::BranchCompare::GREATER_EQUAL, b}; }

}  // namespace tessu::fft
