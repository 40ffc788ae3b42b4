/*
 * Records what a program declares about its input and output registers, samplers and arrays. Facts
 * about registers go into the TranslationRecord and into the Declaration held by a register's
 * interface instruction; sampler and array facts go to tables of the unit or the record. Numbers
 * and sizes read from the program are checked before they serve as an index or a loop bound. A
 * failed check calls abort, and the code after it relies on not being reached.
 */
#include "compiler/core/registers/interface_codes.h"
#include "compiler/core/registers/register_arrays.h"
#include "compiler/frontend/operands/input_registers.h"
#include "compiler/frontend/translator/statements.h"

namespace tessu::compiler {
namespace {

using Type = il::RegisterType;

// Far beyond any target's files; they keep a hostile declaration from taking memory by the megabyte.
constexpr int MAX_RANGE_REGISTER = 255;
constexpr int MAX_ARRAY_NUMBER = 1023;
constexpr int MAX_ARRAY_SIZE = 1 << 16;

// The reference is to the declaration inside the register's interface instruction, so callers edit
// it in place. A register without such an instruction ends the translation.
Declaration& interface_declaration(Translation& translation, const InputOperand& operand) {
  IrInstruction* const instruction = declared_register(translation, operand).interface_instruction();
  if (!instruction) translation.unit.abort(ErrorCode::UNSUPPORTED);
  return instruction->edit_declaration();
}

DeclComponent component_for_usage(const Translation& translation, uint32_t control) {
  const il::Usage usage = il::InterfaceControl::Purpose::get(control);
  // The field can hold numbers beyond the known usages, so it is checked before being mapped.
  if (number_of(usage) >= il::USAGE_COUNT) translation.unit.abort(ErrorCode::UNSUPPORTED);
  // The kind starts as UNUSED: declare_interface_input replaces it for each lane, while
  // declare_interface_output leaves it.
  return {ComponentKind::UNUSED, map_input_usage(usage),
          static_cast<uint16_t>(il::InterfaceControl::Index::get(control))};
}

// Converts by number, so the two enumerations must keep the same order.
ComponentKind component_kind(il::LaneImport import) { return ComponentKind{number_of(import)}; }

void note_interface_register(TranslationRecord& record, int number) {
  record.declared_register_range.include(number);
  record.interface_file = RegisterFile::PIVO;
}

}  // namespace

void declare_input_range(Translation& translation, const InputInstruction& input) {
  ShaderUnit& unit = translation.unit;
  TranslationRecord& record = translation.record;
  const RegisterFile file = translation.target.target_register_file(input.sources[0].type);
  // The last number is exclusive, as the loop below shows: 2 and 5 name registers 2, 3 and 4.
  RegisterRange range{input.sources[0].number, input.sources[1].number};
  // A range in another file is ignored rather than refused.
  if (!is_one_of(file, RegisterFile::IN, RegisterFile::V, RegisterFile::INTEX, RegisterFile::PIVO)) return;
  if (file == RegisterFile::V && unit.is_paired_stage_flagged()) return;
  // Must come before the range is recorded, since the loop at the end runs over it.
  if (range.first < 0 || range.empty() || range.last > MAX_RANGE_REGISTER) unit.abort(ErrorCode::MALFORMED_PROGRAM);

  if (is_one_of(file, RegisterFile::IN, RegisterFile::V) && !unit.is_pixel()) {
    record.vertex_input_range.include(range.first, range.last);
  } else {
    record.interface_file = file;
    record.input_register_range.include(range.first, range.last);
    // Goes on with everything recorded so far, so the loop below also covers the registers of
    // earlier declarations.
    range = record.input_register_range;
  }
  if (!unit.is_vertex()) return;
  // The returned register is not needed here; the call is made for its effect on the unit's
  // registers.
  for (int number = range.first; number < range.last; ++number) unit.registers.get_register(file, number);
}

void declare_lane_codes(Translation& translation, const InputInstruction& input) {
  // Temporaries have their defaults in the unit, other registers in the translation record; the
  // reference lets one loop fill either.
  std::array<DefaultValue, LANE_COUNT>& defaults = input.destination.type == Type::TEMPORARY
                                                       ? translation.unit.temporary_defaults
                                                       : translation.record.register_defaults;
  const il::LaneImports::Lanes codes = il::LaneImports::get(input.control);
  for (int lane : ALL_LANES) {
    // A lane marked USED keeps the default it had. Other codes are converted by number, so
    // DefaultValue has to match LaneImport there.
    if (codes[lane] != il::LaneImport::USED) defaults[lane] = DefaultValue{number_of(codes[lane])};
  }
}

void declare_pixel_input(Translation& translation, const InputInstruction& input) {
  using Control = il::PixelInputControl;
  // In other kinds of program the declaration has no effect.
  if (!translation.unit.is_pixel()) return;
  const Register& reg = declared_register(translation, input.destination);
  if (!reg.is_input()) translation.unit.abort(ErrorCode::UNSUPPORTED);

  Declaration& declaration = reg.interface_instruction()->edit_declaration();
  for (int lane : ALL_LANES) {
    // All four lanes are replaced, unlike in declare_interface_input, and the register's own index
    // serves as the usage index.
    declaration.components[lane] = {component_kind(Control::Lanes::get(input.control)[lane]),
                                    map_input_register_type(input.destination.type), static_cast<uint16_t>(reg.index)};
  }
  // Modes are set here and not cleared, so a second declaration of the same register adds to the
  // first.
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
  // Without the extra token all its fields read as 0, which means interpolated and neither mode A
  // nor mode B.
  const il::Token extra = input.first_extra.value_or(0);
  if (!Extra::NotInterpolated::get(extra)) declaration.mode.set(DeclarationMode::INTERPOLATED);
  if (Extra::ModeA::get(extra)) declaration.mode.set(DeclarationMode::MODE_A);
  if (Extra::ModeB::get(extra)) declaration.mode.set(DeclarationMode::MODE_B);
  // Lanes that are not imported keep their components, so two declarations can split one register:
  // one usage in x and y, another in z and w.
  for (int lane : input.imported_lanes()) {
    component.kind = component_kind(input.lane_imports()[lane]);
    declaration.components[lane] = component;
  }
}

void declare_interface_output(Translation& translation, const InputInstruction& input) {
  const DeclComponent component = component_for_usage(translation, input.control);
  const int number = input.destination.number;
  // The registers that carry position and point size are remembered by number, for geometry
  // programs too, as this comes before the return below.
  if (component.code == InterfaceCode::POSITION) translation.unit.registers.pivo_position_index = number;
  if (component.code == InterfaceCode::POINT_SIZE) translation.unit.registers.pivo_size_index = number;
  note_interface_register(translation.record, number);

  // A geometry program has no export until it writes one.
  if (translation.unit.kind == ShaderKind::GEOMETRY) return;
  Declaration& declaration = interface_declaration(translation, input.destination);
  for (int lane : input.imported_lanes()) declaration.components[lane] = component;
}

void declare_sampler(Translation& translation, const InputInstruction& input) {
  using Control = il::SamplerDeclarationControl;
  // Indexed by the number in the Coordinates field, whose first and last values both leave the
  // mode unspecified.
  constexpr CoordinateMode MODES[] = {CoordinateMode::UNSPECIFIED, CoordinateMode::NORMALISED,
                                      CoordinateMode::UNNORMALISED, CoordinateMode::UNSPECIFIED};
  const int sampler = Control::Sampler::get(input.control);
  // Has to precede the two uses of the number as an index below.
  if (sampler >= translation.target.limits.resource_count) translation.unit.abort(ErrorCode::RESOURCE_LIMIT);
  translation.record.declared_samplers.set(sampler);

  SamplerRecord& record = translation.unit.samplers[sampler];
  record.coordinate_mode = MODES[number_of(Control::Coordinates::get(input.control))];
  record.scales_result = Control::ScalesResult::get(input.control);
  const auto dimension = TextureDimension{number_of(Control::Dimension::get(input.control))};
  // An unknown dimension does not erase one recorded earlier, whereas the coordinate mode and
  // scaling are overwritten each time.
  if (dimension != TextureDimension::UNKNOWN) record.dimension = dimension;
}

void keep_opcode_122_control(Translation& translation, const InputInstruction& input) {
  // The control is stored whole, and a later instruction replaces an earlier one.
  translation.record.opcode_122_control = input.control;
}

void declare_array(Translation& translation, const InputInstruction& input) {
  ShaderUnit& unit = translation.unit;
  const InputOperand& operand = input.sources[0];
  IrOperand array = named_array(translation, operand);
  // A missing size becomes -1 and fails the check below, while a size of 0 passes. Both upper
  // limits are inclusive, so 65536 is still accepted.
  const int size = operand.immediate.value_or(-1);
  if (size < 0 || size > MAX_ARRAY_SIZE || array.number < 0 || array.number > MAX_ARRAY_NUMBER) {
    unit.abort(ErrorCode::MALFORMED_PROGRAM);
  }
  if (regfile_info(array.file).register_class != RegisterClass::MEMORY) unit.abort(ErrorCode::UNSUPPORTED);

  if (operand.type == Type::CONSTANT_BUFFER) {
    // The limit applied to the program's own number; the target's base is added afterwards. With a
    // base of 2, buffer 3 is recorded as 5, and the instruction below carries 5 as well.
    array.number += translation.resource_bases().constant_buffer;
    translation.record.constant_buffer_sizes.at(array.number) = size;
  } else {
    // The id is reserved before the size is stored under it.
    reserve_register_array_id(unit, array.number);
    unit.arrays.sizes.at(array.number) = size;
  }
  // Without this flag a target gets no instruction, but the sizes above are recorded all the same.
  if (!translation.target.has(TargetFlag::BUFFERS_AND_ARRAYS)) return;
  // Emitted into the entry block, wherever in the program the declaration stands.
  IndexAttributes& attributes = CodeBuilder(unit.entry()).emit(Opcode::ARRAY_DECL, into(array), {}).index;
  attributes.array = array.number;
  attributes.size = size;
}

}  // namespace tessu::compiler
