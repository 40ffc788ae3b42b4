// An algebraic rule looks at some lanes of an instruction and says what they could be computed by instead.
//
// The same rule serves the whole instruction and a single channel of it: the simplifier offers it all written lanes
// first, and then, as far as the rule's reach goes, each lane alone.
#pragma once

#include "compiler/core/rewrite/terms.h"
#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

// What a rule answers. The default says that it does not apply.
struct Rewrite {
  enum class Form : uint8_t { NONE, CONSTANT, VALUE, MOVE, BINARY };

  // The instruction's result modifiers go on applying to these three.
  static Rewrite constant(LiteralKey key) { return {Form::CONSTANT, Opcode::MOVE, {}, {}, key}; }
  static Rewrite move(const IrOperand& a) { return {Form::MOVE, Opcode::MOVE, a, {}, {}}; }
  static Rewrite binary(Opcode opcode, const IrOperand& a, const IrOperand& b) {
    return {Form::BINARY, opcode, a, b, {}};
  }
  // The finished result, times 2^output_scale.
  static Rewrite value(const IrOperand& a, int output_scale = 0) {
    return {Form::VALUE, Opcode::MOVE, a, {}, {}, output_scale};
  }

  // Times 2^more, by way of the output scale.
  Rewrite doubled(int more) const {
    Rewrite result = *this;
    result.doublings += more;
    return result;
  }

  explicit operator bool() const { return form != Form::NONE; }

  Form form = Form::NONE;
  Opcode opcode = Opcode::NONE;
  IrOperand a;
  IrOperand b;
  LiteralKey key;
  int doublings = 0;
};

// What becomes of a single channel to which the rule applies.
enum class Reach : uint8_t {
  WHOLE,         // nothing: the rule is for all written lanes or none
  NOTES,         // its value is noted for value numbering
  MAY_SPLIT,     // it is split off and rewritten where the options allow that, and else noted
  ALWAYS_SPLITS  // it is split off and rewritten
};

struct Rule {
  Rewrite (*apply)(Subject& s, Lanes lanes);
  Reach reach;
};

// In the order in which they are tried.
using Rules = Span<const Rule>;

template <int COUNT>
constexpr Rules rules_of(const Rule (&table)[COUNT]) {
  return {table, COUNT};
}

// Each family has none for the opcodes of the others.
Rules float_rules(Opcode opcode);
Rules dot_product_rules(Opcode opcode);
Rules choice_rules(const OpcodeInfo& info);
Rules integer_rules(Opcode opcode);
Rules division_rules(Opcode opcode);

}  // namespace tessu::compiler
