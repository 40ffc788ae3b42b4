#include "compiler/frontend/translator/declarations.h"

#include "compiler/core/registers/interface_codes.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/registers/register_arrays.h"
#include "compiler/core/rewrite/memory_export.h"
#include "compiler/frontend/operands/input_registers.h"
#include "compiler/frontend/operands/result_writer.h"
#include "compiler/frontend/operands/source_operands.h"

namespace tessu::compiler {
namespace {

using Type = il::RegisterType;

// Far beyond any target's files; they keep a hostile declaration from taking memory by the megabyte.
constexpr int MAX_RANGE_REGISTER = 255;
constexpr int MAX_ARRAY_NUMBER = 1023;
constexpr int MAX_ARRAY_SIZE = 1 << 16;

Register& declared_register(Translation& translation, const InputOperand& operand) {
  const IrOperand reg = named_register(translation, operand);
  return translation.unit.registers.get_register(reg.file, reg.number);
}

Declaration& interface_declaration(Translation& translation, const InputOperand& operand) {
  IrInstruction* const instruction = declared_register(translation, operand).interface_instruction();
  if (!instruction) translation.unit.abort(ErrorCode::UNSUPPORTED);
  return instruction->declaration;
}

DeclComponent component_for_usage(const Translation& translation, uint32_t control) {
  constexpr uint8_t CODES[il::USAGE_COUNT] = {0, 1, 2, 3, 4,  5,  6, 14, 15, 16, 6, 6, 17,
                                              6, 6, 6, 6, 12, 13, 6, 18, 6,  6,  6, 6, 0};
  const int usage = number_of(il::InterfaceControl::Purpose::get(control));
  if (usage >= il::USAGE_COUNT) translation.unit.abort(ErrorCode::UNSUPPORTED);
  return {ComponentKind::UNUSED, InterfaceCode{CODES[usage]},
          static_cast<uint16_t>(il::InterfaceControl::Index::get(control))};
}

il::LaneImports::Lanes lane_imports(const InputInstruction& input) {
  return input.first_extra ? il::LaneImports::get(*input.first_extra) : il::IMPORT_ALL;
}

Lanes imported_lanes(const InputInstruction& input) {
  Lanes lanes;
  for (int lane : ALL_LANES) {
    if (lane_imports(input)[lane] != il::LaneImport::UNUSED) lanes.add(lane);
  }
  return lanes;
}

ComponentKind component_kind(il::LaneImport import) { return ComponentKind{number_of(import)}; }

void note_interface_register(TranslationRecord& record, int number) {
  record.declared_register_range.include(number);
  record.interface_file = RegisterFile::PIVO;
}

// The lanes of a vertex input receive the channels of its element one after the other.
void read_vertex_input(Translation& translation, const InputInstruction& input, Lanes lanes, const IrOperand* index,
                       Block& block) {
  if (input.destination.modifier) {
    lanes = lanes_with_mode(input.destination.destination_modifier().lanes, il::LaneMode::WRITE);
  }
  if (input.destination.relative) translation.unit.abort(ErrorCode::UNSUPPORTED);
  const IrOperand reg = writable_register(translation, input.destination);
  if (lanes.empty()) return;

  Swizzle select;
  int channel = X;
  for (int lane : lanes) select.set(lane, channel++);
  translation.target.lower_special_fetch(il::VertexInputControl::Input::get(input.control), into(reg, lanes), select,
                                         index, block);
}

struct ConstantKindRow {
  Type type;
  LiteralKind kind;
};

constexpr ConstantKindRow CONSTANT_KINDS[] = {{Type::BOOLEAN_CONSTANT, LiteralKind::BOOLEAN},
                                              {Type::FLOAT_CONSTANT, LiteralKind::FLOAT},
                                              {Type::INTEGER_CONSTANT, LiteralKind::INTEGER},
                                              {Type::LITERAL, LiteralKind::INTEGER}};

// Answers false, and changes nothing, when the register has other values already.
bool declare_constant_values(Register& reg, LiteralKind kind, ChannelValues values, int count) {
  if (kind == LiteralKind::BOOLEAN) {
    values = {values[X], values[X], values[X], values[X]};
    count = LANE_COUNT;
  }
  IrInstruction& definition = *reg.first_definition();
  for (int channel : definition.literal.defined) {
    if (channel < count && definition.literal.keys[channel].bits != values[channel]) return false;
  }
  for (int channel = 0; channel < count; ++channel) definition.literal.define(channel, {kind, values[channel]});
  return add_literal_candidate(definition, values, count);
}

}  // namespace

void declare_input_range(Translation& translation, const InputInstruction& input) {
  ShaderUnit& unit = translation.unit;
  TranslationRecord& record = translation.record;
  const RegisterFile file = translation.target.target_register_file(input.sources[0].type);
  RegisterRange range{input.sources[0].number, input.sources[1].number};
  if (!is_one_of(file, RegisterFile::IN, RegisterFile::V, RegisterFile::INTEX, RegisterFile::PIVO)) return;
  if (file == RegisterFile::V && unit.is_paired_stage_flagged()) return;
  if (range.first < 0 || range.empty() || range.last > MAX_RANGE_REGISTER) unit.abort(ErrorCode::MALFORMED_PROGRAM);

  if (is_one_of(file, RegisterFile::IN, RegisterFile::V) && !unit.is_pixel()) {
    record.interface_flags.set(InterfaceFlag::VERTEX_INPUT_RANGE_DECLARED);
    record.vertex_input_range.include(range.first, range.last);
  } else {
    record.interface_flags.set(InterfaceFlag::INPUT_REGISTER_RANGE_DECLARED);
    record.interface_file = file;
    record.input_register_range.include(range.first, range.last);
    range = record.input_register_range;
  }
  if (!unit.is_vertex()) return;
  for (int number = range.first; number < range.last; ++number) unit.registers.get_register(file, number);
}

void declare_lane_codes(Translation& translation, const InputInstruction& input) {
  if (input.destination.type != Type::TEMPORARY) return;
  const il::LaneImports::Lanes codes = il::LaneImports::get(input.control);
  for (int lane : ALL_LANES) {
    if (codes[lane] != il::LaneImport::USED)
      translation.unit.temporary_defaults[lane] = DefaultValue{number_of(codes[lane])};
  }
}

void declare_pixel_input(Translation& translation, const InputInstruction& input) {
  using Control = il::PixelInputControl;
  if (!translation.unit.is_pixel()) return;
  const Register& reg = declared_register(translation, input.destination);
  if (!reg.is_input()) translation.unit.abort(ErrorCode::UNSUPPORTED);

  Declaration& declaration = reg.interface_instruction()->declaration;
  for (int lane : ALL_LANES) {
    declaration.components[lane] = {component_kind(Control::Lanes::get(input.control)[lane]),
                                    map_input_register_type(input.destination.type), static_cast<uint16_t>(reg.index)};
  }
  if (Control::Interpolated::get(input.control)) declaration.mode.set(DeclarationMode::INTERPOLATED);
  if (Control::ModeA::get(input.control)) declaration.mode.set(DeclarationMode::PIXEL_MODE_A);
  if (Control::ModeB::get(input.control)) declaration.mode.set(DeclarationMode::PIXEL_MODE_B);
  if (Control::ModeC::get(input.control)) declaration.mode.set(DeclarationMode::PIXEL_MODE_C);
}

void declare_interface_input(Translation& translation, const InputInstruction& input) {
  using Extra = il::InterfaceExtraToken;
  DeclComponent component = component_for_usage(translation, input.control);
  note_interface_register(translation.record, input.destination.number);

  Declaration& declaration = interface_declaration(translation, input.destination);
  const il::Token extra = input.first_extra.value_or(0);
  if (!Extra::NotInterpolated::get(extra)) declaration.mode.set(DeclarationMode::INTERPOLATED);
  if (Extra::ModeA::get(extra)) declaration.mode.set(DeclarationMode::MODE_A);
  if (Extra::ModeB::get(extra)) declaration.mode.set(DeclarationMode::MODE_B);
  for (int lane : imported_lanes(input)) {
    component.kind = component_kind(lane_imports(input)[lane]);
    declaration.components[lane] = component;
  }
}

void declare_interface_output(Translation& translation, const InputInstruction& input) {
  const DeclComponent component = component_for_usage(translation, input.control);
  const int number = input.destination.number;
  if (component.code == InterfaceCode::POSITION) translation.unit.registers.pivo_position_index = number;
  if (component.code == InterfaceCode::POINT_SIZE) translation.unit.registers.pivo_size_index = number;
  note_interface_register(translation.record, number);

  // A geometry program has no export until it writes one.
  if (translation.unit.kind == ShaderKind::GEOMETRY) return;
  Declaration& declaration = interface_declaration(translation, input.destination);
  for (int lane : imported_lanes(input)) declaration.components[lane] = component;
}

void declare_sampler(Translation& translation, const InputInstruction& input) {
  using Control = il::SamplerDeclarationControl;
  constexpr CoordinateMode MODES[] = {CoordinateMode::UNSPECIFIED, CoordinateMode::NORMALISED,
                                      CoordinateMode::UNNORMALISED, CoordinateMode::UNSPECIFIED};
  const int sampler = Control::Sampler::get(input.control);
  if (sampler >= translation.target.limits.resource_count) translation.unit.abort(ErrorCode::RESOURCE_LIMIT);

  SamplerRecord& record = translation.unit.samplers[sampler];
  record.coordinate_mode = MODES[number_of(Control::Coordinates::get(input.control))];
  record.scales_result = Control::ScalesResult::get(input.control);
  const auto dimension = TextureDimension{number_of(Control::Dimension::get(input.control))};
  if (dimension != TextureDimension::UNKNOWN) record.dimension = dimension;
}

void declare_array(Translation& translation, const InputInstruction& input) {
  ShaderUnit& unit = translation.unit;
  const InputOperand& operand = input.sources[0];
  IrOperand array = named_register(translation, operand);
  const int size = operand.immediate.value_or(-1);
  if (size < 0 || size > MAX_ARRAY_SIZE || array.number < 0 || array.number > MAX_ARRAY_NUMBER) {
    unit.abort(ErrorCode::MALFORMED_PROGRAM);
  }
  if (regfile_info(array.file).register_class != RegisterClass::MEMORY) unit.abort(ErrorCode::UNSUPPORTED);

  if (operand.type == Type::CONSTANT_BUFFER) {
    array.number += translation.resource_bases().constant_buffer;
  } else {
    reserve_register_array_id(unit, array.number);
    unit.arrays.sizes.at(array.number) = size;
  }
  if (!translation.target.has(TargetFlag::BUFFERS_AND_ARRAYS)) return;
  IndexAttributes& attributes = CodeBuilder(unit.entry()).emit(Opcode::ARRAY_DECL, into(array), {}).index;
  attributes.array = array.number;
  attributes.size = size;
}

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
    if (reg) declare_constant_values(*reg, kind, values, LANE_COUNT);
  };
  const CompileRequest& request = unit.compiler().request();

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

void declare_vertex_input(Translation& translation, const InputInstruction& input) {
  translation.record.export_register_range.include(input.destination.number);
  read_vertex_input(translation, input, imported_lanes(input), nullptr, translation.unit.entry());
}

void fetch_vertex(Translation& translation, const InputInstruction& input) {
  const IrOperand index = splat(translation.code.copy(translate_source_operand(translation, input.sources[0])), X);
  read_vertex_input(translation, input, ALL_LANES, &index, translation.code.block());
}

void write_stream(Translation& translation, const InputInstruction& input) {
  constexpr int LAST_DATA_REGISTER = 4;
  const int data_register = il::StreamWriteControl::Stream::get(input.control);

  MemoryExport store;
  store.index = translate_source_operand(translation, input.sources[0]);
  if (store.index.swizzle[X] != X) store.index = translation.code.copy(store.index);
  store.value = translate_source_operand(translation, input.sources[1]);
  store.stream = il::StreamWriteControl::Slot::get(input.control);
  store.data_register = data_register <= LAST_DATA_REGISTER ? data_register : 0;
  append_memory_export(translation.code.block(), store);
}

}  // namespace tessu::compiler
