/*
 * Produces an operand in two stages: read_register fetches the raw value, and
 * translate_source_operand applies the modifiers to it in a fixed order. The way to read depends
 * on the addressing, the register type and where the target keeps its constants; the tests in
 * read_register go from special to general, and read_directly takes what is left. Each modifier
 * step returns either the same operand with a changed swizzle or sign, or a new temporary filled
 * by emitted code. Source registers are therefore not altered, and a step can build on the result
 * of the one before.
 */
#include "compiler/frontend/operands/source_operands.h"

#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/registers/register_classes.h"
#include "compiler/frontend/operands/elements.h"
#include "compiler/frontend/operands/input_registers.h"
#include "compiler/frontend/operands/stage_inputs.h"

namespace tessu::compiler {
namespace {

using Type = il::RegisterType;

constexpr int LOW_CONSTANT_COUNT = 8;

// Addressing

IrOperand address_lane(Translation& translation, const il::RelativeToken& relative) {
  // The lane comes straight from a token, and a swizzle can only replicate a lane that exists.
  if (relative.lane >= LANE_COUNT) translation.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  return {translation.unit.registers.get_register(RegisterFile::SA, relative.address_register),
          Swizzle::replicate(relative.lane)};
}

// For a target that keeps its constants in a buffer.
IrOperand read_constant_register(Translation& translation, const InputOperand& source) {
  const ShaderUnit& unit = translation.unit;
  CodeBuilder& code = translation.code;
  translation.target.prepare_constant_buffer_reads();
  const auto load = [&](const Term& index) {
    return code.compute(Opcode::CONSTANT_BUFFER_READ, {buffer_of_constants(translation.unit), index});
  };

  if (source.relative) {
    const IrOperand address = address_lane(translation, *source.relative);
    // Address registers hold floats, and each knows whether it rounds: 2.7 selects 3 when it does
    // and 2 when it does not. Reading the flag is possible because address_lane returns a bound
    // register.
    IrOperand index = code.compute(
        address.value->rounds_address ? Opcode::FLOAT_TO_INT_ROUND : Opcode::FLOAT_TO_INT_FLOOR, {address});
    // The constant part is added after the conversion, as an integer: 2.7 floored, plus 5, reads
    // constant 7.
    if (source.number != 0) index = code.compute(Opcode::INT_ADD, {index, source.number});
    return load(splat(index, X));
  }

  // A constant that the program defines itself is taken from its literal and not from the buffer.
  // Each lane has its own key, hence four moves. It returns before the clamp below.
  if (const Register* defined = unit.registers.find_register(RegisterFile::C, source.number)) {
    const IrOperand value = code.temporary();
    for (int lane : ALL_LANES) code.move(into(value, lane), defined->first_definition()->literal().keys[lane]);
    return value;
  }

  const IrOperand value = load(source.number);
  // Under the window option constants 0 to 7 are limited to -1..1, so 3.0 reads as 1.0 and -4.0 as
  // -1.0. Reads through an address register have returned above and are not limited.
  const bool clamped = source.number < LOW_CONSTANT_COUNT && unit.option_enabled(Option::LOW_CONSTANT_WINDOW) &&
                       !unit.option_enabled(Option::UNCLAMPED_LOW_CONSTANTS);
  return clamped ? code.compute(Opcode::MAX, {code.compute(Opcode::MIN, {value, 1.0f}), -1.0f}) : value;
}

IrOperand read_by_address(Translation& translation, const InputOperand& source) {
  if (source.type != Type::FLOAT_CONSTANT) translation.unit.abort(ErrorCode::BAD_RELATIVE_ADDRESS);
  if (!translation.target.traits.constants_in_register_file) return read_constant_register(translation, source);

  const IrOperand address = address_lane(translation, *source.relative);
  // The fixed number becomes the register's base, so the copy needs to bring only the address. The
  // constant itself is its second source.
  Register& constant = new_indexed_register(translation.unit, RegisterFile::CBI, source.number);
  IrInstruction& copy =
      translation.code.emit(Opcode::INDEXED_COPY, constant, {address, IrOperand(RegisterFile::C, source.number)});
  copy.index.conversion = address.value->rounds_address ? IndexConversion::ROUND : IndexConversion::FLOOR;
  return constant;
}

IrOperand read_by_loop_index(Translation& translation, const InputOperand& source) {
  TranslationRecord& record = translation.record;
  switch (source.type) {
    case Type::FLOAT_CONSTANT: return loop_relative_register(translation, RegisterFile::CLI, source.offset());
    case Type::INDEXED_TEMPORARY: return translate_indexed_source(translation, source);
    // Vertex inputs and interpolants both end up in file VLI, so the record notes which kind is
    // being indexed.
    case Type::VERTEX_INPUT: record.indexes_vertex_inputs = true; break;
    case Type::INTERFACE_INPUT:
    case Type::INTERPOLANT:
    case Type::TEXTURE_COORDINATE:
      record.indexes_interpolants = true;
      record.interface_file = translation.target.target_register_file(source.type);
      break;
    default: translation.unit.abort(ErrorCode::UNSUPPORTED);
  }
  return loop_relative_register(translation, RegisterFile::VLI, source.offset());
}

IrOperand read_directly(Translation& translation, const InputOperand& source) {
  const ShaderUnit& unit = translation.unit;
  // Elements and stage inputs have been dealt with by now, so an index register left over has no
  // meaning here.
  if (source.index || is_one_of(source.type, Type::BOOLEAN_CONSTANT, Type::INTEGER_CONSTANT)) {
    unit.abort(ErrorCode::UNSUPPORTED);
  }
  if (source.type == Type::FLOAT_CONSTANT && !translation.target.traits.constants_in_register_file) {
    return read_constant_register(translation, source);
  }
  const IrOperand reg = named_register(translation, source);
  // Looks the literal up without creating it: one that was not declared earlier has no value to
  // read.
  if (source.type == Type::LITERAL && !unit.registers.find_register(reg.file, reg.number)) {
    unit.abort(ErrorCode::MISSING_DECLARATION);
  }
  return reg;
}

// A target without constant buffers has just one, which is its constant registers.
IrOperand read_buffer_as_constant(Translation& translation, const InputOperand& source) {
  const IndexPart& element = source.element();
  if (!source.is_direct() || !element.is_direct()) translation.unit.abort(ErrorCode::UNSUPPORTED);
  // Element 12 of the buffer is read as constant register 12. The new operand has no index of any
  // kind, so the read is a plain one.
  InputOperand constant;
  constant.type = Type::FLOAT_CONSTANT;
  constant.number = element.offset();
  return read_directly(translation, constant);
}

IrOperand read_register(Translation& translation, const InputOperand& source) {
  translation.target.note_register_type(source.type);
  if (source.relative) {
    return source.relative->by_loop_counter ? read_by_loop_index(translation, source)
                                            : read_by_address(translation, source);
  }
  // This test has to precede is_element, which accepts constant buffers too and would send them to
  // the indexed read.
  if (source.type == Type::CONSTANT_BUFFER && !translation.target.has(TargetFlag::BUFFERS_AND_ARRAYS)) {
    return read_buffer_as_constant(translation, source);
  }
  if (is_element(source)) return translate_indexed_source(translation, source);
  if (const std::optional<IrOperand> input = translate_stage_input(translation, source)) return *input;
  return read_directly(translation, source);
}

// Modifiers

IrOperand select_lanes(CodeBuilder& code, const IrOperand& reg, const il::Selectors& selectors) {
  Swizzle channels;
  Lanes constant_lanes;
  std::array<float, LANE_COUNT> constants{};
  for (int lane : ALL_LANES) {
    // A larger value is neither a channel nor a constant, so it cannot be honoured.
    if (selectors[lane] > il::Selector::ONE) code.unit().abort(ErrorCode::MALFORMED_PROGRAM);
    if (selectors[lane] <= il::Selector::W) {
      channels.set(lane, number_of(selectors[lane]));
    } else {
      constant_lanes.add(lane);
      constants[lane] = selectors[lane] == il::Selector::ONE ? 1 : 0;
    }
  }
  if (constant_lanes.empty()) return reg.swizzled(channels);

  // The literal holds zeros in the lanes that come from the register; the masked move below keeps
  // them out. For selectors x, y, 0, 1 the copy brings x and y, and the move then writes 0 to z
  // and 1 to w.
  const IrOperand literal = float_literal(code.unit(), constants[X], constants[Y], constants[Z], constants[W]);
  // With constants in all lanes the register is not read.
  if (constant_lanes.full()) return code.copy(literal);
  const IrOperand value = code.copy(reg.swizzled(channels));
  code.move(into(value, constant_lanes), literal);
  return value;
}

IrOperand shift_range(CodeBuilder& code, IrOperand v, const il::SourceModifier& modifier) {
  // The complement comes first, and the other two act on 1 - v. Bias and doubling together make 2v
  // - 1, which one MAD computes: 0.75 with all three gives 0.25 and then -0.5.
  if (modifier.complement) v = code.compute(Opcode::ADD, {-v, 1.0f});
  if (modifier.bias && modifier.times_two) return code.compute(Opcode::MAD, {v, 2.0f, -code.operand_of(1.0f)});
  if (modifier.times_two) return code.compute(Opcode::MUL, {v, 2.0f});
  return modifier.bias ? code.compute(Opcode::ADD, {v, -0.5f}) : v;
}

IrOperand sign_of(CodeBuilder& code, const IrOperand& v) {
  // Both selects compare their first source with zero. The first turns positive values into 1 and
  // the second negative ones into -1: 3 gives 1, 0 stays 0, and -0.2 passes the first unchanged
  // and becomes -1.
  const IrOperand at_most_one = code.compute(Opcode::SELECT_GREATER, {v, 1.0f, v});
  return code.compute(Opcode::SELECT_GREATER_EQUAL, {at_most_one, at_most_one, -1.0f});
}

// The lanes before the divisor's are divided by it.
IrOperand divide_by_lane(CodeBuilder& code, const IrOperand& v, int divisor) {
  // Sets the bits below the divisor's: for divisor 2 the mask is binary 011, lanes x and y. With
  // (6, 4, 2, 5) the result is (3, 2, 2, 5).
  const Lanes divided = Lanes::from_bits((1u << divisor) - 1);
  const IrOperand result = code.temporary();
  // W can hold the reciprocal for a while because it is never among the divided lanes. The final
  // move must come last, since it replaces the reciprocal with the real w.
  code.emit(Opcode::RECIPROCAL, into(result, W), {splat(v, divisor)});
  code.emit(Opcode::MUL, into(result, divided), {v, splat(result, W)});
  code.move(into(result, ~divided), v);
  return result;
}

IrOperand negate_lanes(CodeBuilder& code, const IrOperand& v, const std::array<bool, LANE_COUNT>& negate) {
  const Lanes negated = Lanes::where([&](int lane) { return negate[lane]; });
  // An operand can carry the negation of all lanes or of none; a mixture needs a copy whose
  // negated lanes are then overwritten.
  if (negated.empty() || negated.full()) return v.negated_if(negated.full());
  const IrOperand result = code.copy(v);
  code.move(into(result, negated), -v);
  return result;
}

IrOperand saturated(CodeBuilder& code, const IrOperand& v) {
  const IrOperand result = code.temporary();
  // Saturation belongs to the instruction that writes a value and not to an operand, so it takes a
  // move.
  code.move(into(result), v).saturate = true;
  return result;
}

}  // namespace

IrOperand translate_source_operand(Translation& translation, const InputOperand& source) {
  CodeBuilder& code = translation.code;
  const il::SourceModifier modifier = source.source_modifier();

  // The selectors apply first, so the later steps, the divisor's lane included, see lanes in their
  // selected order.
  IrOperand v = select_lanes(code, read_register(translation, source), modifier.selectors);
  v = shift_range(code, v, modifier);
  if (modifier.sign) v = sign_of(code, v);
  if (modifier.divisor != il::Divisor::NONE && modifier.divisor <= il::Divisor::W) {
    v = divide_by_lane(code, v, number_of(modifier.divisor));
  }
  // The absolute value is taken before the negation, so the two together give -|v|.
  v = negate_lanes(code, modifier.absolute ? v.abs() : v, modifier.negate);
  return modifier.saturate ? saturated(code, v) : v;
}

}  // namespace tessu::compiler
