/*
 * Works out what is known of a value's sign, and of its place between -1 and 1, from the classes
 * of the values it is computed from. classify_result reads the records of the sources, combines
 * their classes by opcode, allows for output scale and saturate, and enters the outcome in the
 * records of the result's numbers, from which later instructions are classified in turn. The
 * queries about a single source may also use facts from branches, which hold on some paths only
 * and so stay out of the records.
 */
#include "compiler/ssa/simplify/subject/classification.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

using Op = Opcode;

// A record serves the whole unit, so these two, from which records are made, know nothing of branches.

SignClass sign_read(const Subject& s, int k, int lane) {
  const ValueNumber number = s.number(k, lane);
  // The number of a constant already includes the source's modifiers, so its class is final: a
  // negated 2.0 is classified as -2.0. Any other number stands for the value before the modifiers,
  // and its recorded class must still pass through modified().
  if (const auto bits = s.bits_of_number(number)) return classify_sign(float_of(*bits));
  return modified(s.numbering.tables.value_record(number).sign, s.instruction.source(k));
}

UnitClass unit_read(const Subject& s, int k, int lane) {
  const ValueNumber number = s.number(k, lane);
  if (const auto bits = s.bits_of_number(number)) return classify_unit(float_of(*bits));
  return modified(s.numbering.tables.value_record(number).unit, s.instruction.source(k));
}

bool yields_zero_to_one(const IrInstruction& instruction) {
  return instruction.is(Op::FRACTION, Op::SET_EQUAL, Op::SET_GREATER, Op::SET_GREATER_EQUAL, Op::SET_NOT_EQUAL);
}

// The operations whose rule is the same for both kinds of class.
template <typename Read>
auto combined_class(const IrInstruction& instruction, Read read) -> decltype(read(1)) {
  switch (instruction.opcode()) {
    case Op::MOVE: return read(1);
    case Op::ADD: return combine(Combination::SUM, read(1), read(2));
    case Op::MUL: return combine(Combination::PRODUCT, read(1), read(2));
    case Op::MAX: return combine(Combination::MAXIMUM, read(1), read(2));
    case Op::MIN: return combine(Combination::MINIMUM, read(1), read(2));
    case Op::SELECT_EQUAL:
    case Op::SELECT_GREATER:
    case Op::SELECT_GREATER_EQUAL:
    case Op::INT_SELECT_EQUAL:
    case Op::INT_SELECT_GREATER:
    case Op::INT_SELECT_GREATER_EQUAL: return combine(Combination::EITHER, read(2), read(3));
    default: return {};
  }
}

// Neither reciprocal maps zero to zero, and only the plain one has a value below it.
SignClass sign_of_reciprocal(SignClass sign, bool of_root) {
  const bool kept =
      is_one_of(sign, SignClass::POSITIVE, SignClass::NOT_NEGATIVE) || (sign == SignClass::NEGATIVE && !of_root);
  return kept ? sign : SignClass::UNKNOWN;
}

SignClass sign_class_before_saturate(const Subject& s, int lane) {
  const auto read = [&](int k) { return sign_read(s, k, lane); };
  if (yields_zero_to_one(s.instruction)) return SignClass::NOT_NEGATIVE;
  switch (s.instruction.opcode()) {
    // The product is classed first and then added to the third source: NEGATIVE times NEGATIVE is
    // POSITIVE, and it stays so when a NOT_NEGATIVE is added.
    case Op::MAD: return combine(Combination::SUM, combine(Combination::PRODUCT, read(1), read(2)), read(3));
    case Op::DOT3:
    // Equal sources, modifiers included, make this a sum of squares.
    case Op::DOT4: return s.are_equal(1, 2, s.state.source(1).lanes) ? SignClass::NOT_NEGATIVE : SignClass::UNKNOWN;
    case Op::RECIPROCAL_V0:
    case Op::RECIPROCAL_V1:
    case Op::RECIPROCAL: return sign_of_reciprocal(read(1), false);
    case Op::RSQRT_V0:
    case Op::RSQRT_V1:
    case Op::RSQRT: return sign_of_reciprocal(read(1), true);
    default: return combined_class(s.instruction, read);
  }
}

SignClass recorded_sign(const Subject& s, ValueNumber number) {
  const std::optional<uint32_t> bits = s.bits_of_number(number);
  return bits ? classify_sign(float_of(*bits)) : s.numbering.tables.value_record(number).sign;
}

bool is_known_not_zero(const Subject& s, int k, int lane) {
  const IrOperand source = s.operand(k);
  // Facts are looked up by producer and channel, so a lane that selects a fixed 0 or 1 can have
  // none.
  if (!source.producer || !is_channel(source.swizzle[lane])) return false;
  const BranchFact* const fact = s.numbering.fact_about(*source.producer, source.swizzle[lane]);
  return fact && fact->sign == SignClass::NOT_ZERO;
}

// A float zero may be -0.0, which is the least of the integers.
SignClass as_integer(SignClass sign) {
  const bool excludes_zero = is_one_of(sign, SignClass::NEGATIVE, SignClass::POSITIVE, SignClass::NOT_ZERO);
  return excludes_zero ? sign : SignClass::UNKNOWN;
}

}  // namespace

bool compares_integers(const IrInstruction& instruction) {
  // The range test below relies on the integer comparisons standing together in Opcode, with
  // INT_EQUAL first and INT_NOT_EQUAL last.
  const Opcode opcode = instruction.opcode();
  return instruction.info().has(Capability::INTEGER_OPERATION) ||
         (opcode >= Op::INT_EQUAL && opcode <= Op::INT_NOT_EQUAL) ||
         instruction.is(Op::INT_SELECT_EQUAL, Op::INT_SELECT_GREATER, Op::INT_SELECT_GREATER_EQUAL) ||
         is_integer_kind(compare_kind(instruction));
}

SignClass unmodified_sign_class(const Subject& s, int k, int lane) {
  const SignClass sign = recorded_sign(s, s.unmodified_number(k, lane));
  return is_known_not_zero(s, k, lane) ? without_zero(sign) : sign;
}

SignClass source_sign_class(const Subject& s, int k, int lane) {
  const IrOperand& source = s.instruction.source(k);
  // This comes before the test for constants, so in strict mode even a constant with a modifier is
  // UNKNOWN.
  if (s.number(k, lane) == NO_VALUE_NUMBER || (source.has_modifier() && s.is_strict())) return SignClass::UNKNOWN;

  const bool of_integers = compares_integers(s.instruction);
  if (const std::optional<uint32_t> bits = s.constant(k, lane)) {
    // The same bits may differ in class: 0x80000000 is ZERO as a float, being -0.0, but NEGATIVE
    // as an integer.
    return of_integers ? classify_sign(static_cast<int32_t>(*bits)) : classify_sign(float_of(*bits));
  }
  // Branch facts speak of the value before its modifiers, so they have to be merged in first. A
  // NOT_NEGATIVE value that a branch has shown not to be zero becomes POSITIVE, and a negated
  // source then delivers NEGATIVE.
  const SignClass sign = modified(unmodified_sign_class(s, k, lane), source);
  return of_integers ? as_integer(sign) : sign;
}

UnitClass unit_class_before_saturate(const Subject& s, int lane) {
  const UnitClass computed = yields_zero_to_one(s.instruction)
                                 ? UnitClass::ZERO_TO_ONE
                                 : combined_class(s.instruction, [&](int k) { return unit_read(s, k, lane); });
  // A comparison's result with an output scale of 1 may reach 2 and becomes UNKNOWN; with a scale
  // of -1 it stays ZERO_TO_ONE.
  return scaled(computed, s.instruction.output_scale);
}

void classify_result(const Subject& s) {
  if (!writes_temp_register(s.instruction) || s.instruction.is_phi()) return;
  for (int lane : s.lanes()) {
    const ValueNumber number = s.state.computed[lane];
    if (number <= UNDEFINED_VALUE_NUMBER) continue;

    // The sign needs no adjustment for the output scale, a positive factor. The unit class does,
    // and before saturate: a ONE scaled by 1 is UNKNOWN, and saturating that gives ZERO_TO_ONE.
    SignClass sign = sign_class_before_saturate(s, lane);
    UnitClass unit = unit_class_before_saturate(s, lane);
    if (s.instruction.saturate) {
      sign = saturated(sign);
      unit = saturated(unit);
    }
    // The instruction may only hand on a value of which more is known.
    ValueNumberRecord& record = s.numbering.tables.value_record(number);
    // The two classes are filled in independently, and one that is already known stays even if the
    // new one is narrower.
    if (record.sign == SignClass::UNKNOWN) record.sign = sign;
    if (record.unit == UnitClass::UNKNOWN) record.unit = unit;
  }
}

}  // namespace tessu::compiler
