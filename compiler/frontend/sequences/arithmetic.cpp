/*
 * Builds arithmetic, moves and compares from simpler operations, with compute for intermediate
 * values and write for the result. Relations come from two tables indexed by the control field. A
 * select tests its first operand against zero and takes the second if the test holds, else the
 * third, so a comparison with anything else is first turned into a difference.
 */
#include "compiler/frontend/operands/elements.h"
#include "compiler/frontend/operands/source_operands.h"
#include "compiler/frontend/operands/special_outputs.h"
#include "compiler/frontend/sequences/canned_sequences.h"

namespace tessu::compiler::sequences {
namespace {

// There are three selects and four compares for six relations; the others exchange two operands.
struct Relation {
  Opcode opcode;
  bool exchanged;
};

// Both in the order of il::ValueCompare.
constexpr Relation SELECTS[] = {
    {Opcode::SELECT_EQUAL, true},    {Opcode::SELECT_EQUAL, false},  {Opcode::SELECT_GREATER_EQUAL, false},
    {Opcode::SELECT_GREATER, false}, {Opcode::SELECT_GREATER, true}, {Opcode::SELECT_GREATER_EQUAL, true},
};
// Here an exchange swaps the two compared operands, whereas in SELECTS it swaps the two values to
// choose from: less is greater with its operands swapped, but also the negation of greater or
// equal.
constexpr Relation COMPARES[] = {
    {Opcode::SET_NOT_EQUAL, false}, {Opcode::SET_EQUAL, false},        {Opcode::SET_GREATER_EQUAL, false},
    {Opcode::SET_GREATER, false},   {Opcode::SET_GREATER_EQUAL, true}, {Opcode::SET_GREATER, true},
};

// With less or equal and a tested value of 0, SELECT_GREATER fails and takes its third operand,
// which the exchange has made if_so.
void write_selected(Expansion& e, const IrOperand& tested, const Term& if_so, const Term& if_not) {
  const Relation& select = e.choose(SELECTS, il::CompareControl::Compare::get(e.control));
  e.write(select.opcode, {tested, select.exchanged ? if_not : if_so, select.exchanged ? if_so : if_not});
}

}  // namespace

void absolute(Expansion& e) { e.write(Opcode::MAX, {e.source(0), -e.source(0)}); }

void blend(Expansion& e) {
  e.write(Opcode::MAD, {e.compute(Opcode::ADD, {e.source(1), -e.source(2)}), e.source(0), e.source(2)});
}

void ceiling(Expansion& e) { e.write(Opcode::ADD, {e.source(0), e.compute(Opcode::FRACTION, {-e.source(0)})}); }

// The upper bound is applied last, so it wins if the bounds are crossed.
void clamp(Expansion& e) { e.write(Opcode::MIN, {e.compute(Opcode::MAX, {e.source(0), e.source(1)}), e.source(2)}); }

// r = |a| - trunc(|a| / |b|) |b|, brought back into [0, |b|) where rounding has left it outside, with the sign of a.
void modulo(Expansion& e) {
  const IrOperand a = e.source(0);
  const IrOperand b = e.source(1).abs();
  const IrOperand inverse = e.code.temporary();
  for (int lane : ALL_LANES) e.code.emit(Opcode::RECIPROCAL, into(inverse, lane), {splat(b, lane)});

  // For a = -7 and b = 3 the quotient is 2 and r is 7 - 2 * 3 = 1, which the sign of a finally
  // turns into -1.
  const IrOperand quotient = e.compute(Opcode::TRUNCATE, {e.compute(Opcode::MUL, {a.abs(), inverse})});
  IrOperand r = e.compute(Opcode::MAD, {-quotient, b, a.abs()});
  // If the quotient came out one too low, r has reached |b|: 6 by 3 with a quotient of 1 leaves 3,
  // and taking off 3 gives 0. The next step handles the opposite case, where r is negative.
  r = e.compute(Opcode::SELECT_EQUAL,
                {e.compute(Opcode::SET_GREATER_EQUAL, {r, b}), r, e.compute(Opcode::ADD, {r, -b})});
  r = e.compute(Opcode::SELECT_GREATER, {-r, e.compute(Opcode::ADD, {r, b}), r});
  r = e.compute(Opcode::SELECT_GREATER, {-a, -r, r});
  // A divisor of 0 gives a itself, whatever the steps above made of its reciprocal.
  e.write(Opcode::SELECT_EQUAL, {e.source(1), a, r});
}

// Takes the floor of a + 0.5, so halves go up: 2.5 becomes 3 and -2.5 becomes -2.
void round(Expansion& e) {
  const IrOperand raised = e.compute(Opcode::ADD, {e.source(0), 0.5f});
  e.write(Opcode::ADD, {raised, -e.compute(Opcode::FRACTION, {raised})});
}

void sign(Expansion& e) {
  const IrOperand a = e.source(0);
  e.write(Opcode::ADD, {e.compute(Opcode::SET_GREATER, {a, 0.0f}), -e.compute(Opcode::SET_GREATER, {0.0f, a})});
}

void subtract(Expansion& e) { e.write(Opcode::ADD, {e.source(0), -e.source(1)}); }

void move(Expansion& e) { e.write(Opcode::MOVE, {e.source(0)}); }

// Indexing makes the integer, in the one way that the register's first use has chosen. A write that wants the other way
// makes a whole number itself, which both leave alone.
void move_address(Expansion& e) {
  if (e.input.destination.type != il::RegisterType::ADDRESS) return move(e);
  const bool rounds = e.control != 0;
  const int number = e.input.destination.number;
  // This must be asked before get_register supplies the register, or a first use could not be told
  // from a later one.
  const bool is_new = !e.unit.registers.find_register(RegisterFile::SA, number);
  Register& address = e.unit.registers.get_register(RegisterFile::SA, number);
  if (is_new) address.rounds_address = rounds;

  if (address.rounds_address == rounds) return move(e);
  e.write(Opcode::FLOOR, {rounds ? e.compute(Opcode::ADD, {e.source(0), 0.5f}) : e.source(0)});
}

// Writes in either case: where source 0 is zero it writes back the old value, read through the
// destination operand. A default source modifier replaces the destination's, which would otherwise
// be decoded as if it belonged to a source.
void move_if_nonzero(Expansion& e) {
  InputOperand old = e.input.destination;
  const bool unreadable = old.relative || is_special_output(e.unit, old);
  if (unreadable && !is_memory_type(old.type)) e.unit.abort(ErrorCode::UNSUPPORTED);
  old.modifier = il::SourceModifier().encode();
  e.write(Opcode::SELECT_EQUAL, {e.source(0), translate_source_operand(e.translation, old), e.source(1)});
}

void move_marked(Expansion& e) {
  IrInstruction& copy = e.code.make(Opcode::MOVE, {}, {e.source(0)});
  e.result().write(copy);
  if (copy.is_live()) e.unit.pin(copy);
}

void select(Expansion& e) {
  const il::Threshold threshold = il::CompareControl::Against::get(e.control);
  if (number_of(threshold) >= il::THRESHOLD_COUNT) e.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  const IrOperand a = e.source(0);
  write_selected(e, threshold == il::Threshold::ZERO ? a : e.compute(Opcode::ADD, {a, -il::value_of(threshold)}),
                 e.source(1), e.source(2));
}

void set_compare(Expansion& e) {
  if (!e.translation.target.traits.input_opcode_variant) {
    return write_selected(e, e.compute(Opcode::ADD, {e.source(0), -e.source(1)}), 1.0f, 0.0f);
  }
  const Relation& compare = e.choose(COMPARES, il::CompareControl::Compare::get(e.control));
  // The flag serves as an index: for less it picks source 1 and then source 0, so 1 < 2 is tested
  // as 2 > 1.
  e.write(compare.opcode, {e.source(compare.exchanged), e.source(!compare.exchanged)});
}

}  // namespace tessu::compiler::sequences
