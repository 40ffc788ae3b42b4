/*
 * Gives constant registers their literal values, from definitions in the program and from the
 * compile request. Both ways end in declare_constant_values, which refuses values that contradict
 * earlier ones. A refusal aborts the unit for a program's definition but is ignored for the
 * request, so the program's definitions have to be handled first to take precedence.
 */
#include "compiler/core/registers/literal_pool.h"
#include "compiler/frontend/operands/input_registers.h"
#include "compiler/frontend/translator/statements.h"

namespace tessu::compiler {
namespace {

using Type = il::RegisterType;

struct ConstantKindRow {
  Type type;
  LiteralKind kind;
};

// A type without a row here makes define_constant do nothing.
constexpr ConstantKindRow CONSTANT_KINDS[] = {{Type::BOOLEAN_CONSTANT, LiteralKind::BOOLEAN},
                                              {Type::FLOAT_CONSTANT, LiteralKind::FLOAT},
                                              {Type::INTEGER_CONSTANT, LiteralKind::INTEGER},
                                              {Type::LITERAL, LiteralKind::INTEGER}};

// Answers false, and changes nothing, when the register has other values already.
bool declare_constant_values(Register& reg, LiteralKind kind, ChannelValues values, int count) {
  // A boolean arrives as one word and fills all lanes, whatever count says: {1} becomes {1, 1, 1,
  // 1}.
  if (kind == LiteralKind::BOOLEAN) {
    values = {values[X], values[X], values[X], values[X]};
    count = LANE_COUNT;
  }
  IrInstruction& definition = *reg.first_definition();
  // All comparisons come before the first change. With X = 5 and Y = 6 defined, new values (5, 7)
  // fail at Y while the literal is still untouched. Bits are compared, so 0.0 and -0.0 differ,
  // while repeating the same values is accepted.
  for (int channel : definition.literal().defined) {
    if (channel < count && definition.literal().keys[channel].bits != values[channel]) return false;
  }
  for (int channel = 0; channel < count; ++channel) definition.edit_literal().define(channel, {kind, values[channel]});
  return add_literal_candidate(definition, values, count);
}

}  // namespace

void define_constant(Translation& translation, const InputInstruction& input) {
  for (const ConstantKindRow& row : CONSTANT_KINDS) {
    if (row.type != input.destination.type) continue;
    Register& reg = declared_register(translation, input.destination);
    if (!declare_constant_values(reg, row.kind, input.words, input.shape.words)) {
      translation.unit.abort(ErrorCode::UNSUPPORTED);
    }
  }
}

void declare_request_constants(ShaderUnit& unit) {
  const auto declare = [&](RegisterFile file, int number, LiteralKind kind, const ChannelValues& values) {
    Register* const reg = unit.registers.find_register(file, number);
    // A constant that the program does not name has no register and is passed over.
    if (reg) declare_constant_values(*reg, kind, values, LANE_COUNT);
  };
  const CompileRequest& request = unit.compiler().request();

  // Booleans and vectors are numbered by their position in the request, so the number advances
  // even for those passed over; literals carry their own register number.
  int number = 0;
  for (const uint32_t value : request.bool_constants.of(unit.kind)) {
    declare(RegisterFile::B, number++, LiteralKind::BOOLEAN, {value});
  }
  number = 0;
  for (const RequestVectorConstant& constant : request.vector_constants.of(unit.kind)) {
    declare(RegisterFile::I, number++, LiteralKind::INTEGER, bit_cast<ChannelValues>(constant.values));
  }
  for (const RequestLiteral& literal : request.literals.of(unit.kind)) {
    declare(RegisterFile::C, literal.key, LiteralKind::FLOAT, bit_cast<ChannelValues>(literal.values));
  }
}

}  // namespace tessu::compiler
