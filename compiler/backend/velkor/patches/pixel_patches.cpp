#include "compiler/backend/velkor/patches/pixel_patches.h"

#include "compiler/core/flow/new_regions.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/register_code.h"

namespace tessu::compiler {
namespace {

constexpr float WINDOW_ORIGIN = 4194304.0f;  // The hardware adds this, which keeps the position's sign free.
constexpr float PATTERN_ORIGIN = WINDOW_ORIGIN - 0.5f;
constexpr float PATTERN_SIZE = 32;
constexpr int KILL_TEXTURE = 0;

IrOperand lane_of(Register& reg, int channel) { return {reg, Swizzle::replicate(channel)}; }

// System inputs

// Points the readers of the input at a new temporary, for the caller to define. Null when the program has no such
// input.
Register* replace_input(ShaderUnit& unit, RegisterFile file) {
  Register* const input = unit.registers.find_register(file, 0);
  if (!input) return nullptr;
  Register& temporary = unit.registers.new_temporary();
  for (IrInstruction* reader : input->uses) {
    for (int i : reader->all_source_indices()) {
      if (reader->source(i).value == input) redirect_source(*reader, i, temporary);
    }
  }
  input->uses.clear();
  return &temporary;
}

Register& declare_window_position(ShaderUnit& unit) {
  Register& window = unit.registers.get_register(RegisterFile::WP, 0);
  window.interface_instruction()->declaration.components[X] = {ComponentKind::NO_DEFAULT,
                                                               InterfaceCode::WINDOW_COORDINATE, 0};
  return window;
}

IrOperand window_offset(ShaderUnit& unit) {
  constexpr LiteralKey OFFSET_X = LiteralKey::reference(number_of(ConstantKind::WINDOW_OFFSET_X), 0);
  constexpr LiteralKey OFFSET_Y = LiteralKey::reference(number_of(ConstantKind::WINDOW_OFFSET_Y), 0);
  return literal_operand(unit, {OFFSET_X, OFFSET_Y, OFFSET_X, OFFSET_Y});
}

void adjust_window_position(ShaderUnit& unit) {
  Register* const position = replace_input(unit, RegisterFile::WP);
  if (!position) return;
  Register& window = unit.registers.get_register(RegisterFile::WP, 0);
  const Flags<DeclarationMode> mode = window.interface_instruction()->declaration.mode;
  const bool offset_by_host = mode.has(DeclarationMode::PIXEL_MODE_A);
  const bool flipped = mode.has(DeclarationMode::PIXEL_MODE_B);
  const bool whole_numbers = mode.has(DeclarationMode::PIXEL_MODE_C);

  Block& entry = unit.entry();
  const Destination xy(*position, Lanes("xy"));
  append_bound(entry, Opcode::ADD, xy,
               {IrOperand(window).abs(), offset_by_host ? window_offset(unit) : -float_literal(unit, WINDOW_ORIGIN)});
  if (!whole_numbers) append_bound(entry, Opcode::ADD, xy, {*position, float_literal(unit, 0.5f)});
  if (flipped) append_bound(entry, Opcode::MOVE, {*position, Lanes("y")}, {-lane_of(*position, Y)});
}

// The sign of a reciprocal tells -0 from +0.
void select_sign(ShaderUnit& unit, Register& reciprocal, Lanes lanes) {
  append_bound(unit.entry(), Opcode::SELECT_GREATER_EQUAL, {reciprocal, lanes},
               {reciprocal, float_literal(unit, 1), float_literal(unit, -1)});
}

void lower_face_input(ShaderUnit& unit) {
  Register* const face = replace_input(unit, RegisterFile::FACE);
  if (!face) return;
  append_bound(unit.entry(), Opcode::RECIPROCAL_V0, *face, {lane_of(declare_window_position(unit), X)});
  select_sign(unit, *face, Lanes("x"));
}

void lower_primitive_coordinate_input(ShaderUnit& unit) {
  Register* const coordinate = replace_input(unit, RegisterFile::PRIMC);
  if (!coordinate) return;
  append_bound(unit.entry(), Opcode::MOVE, {*coordinate, Lanes("xy")},
               {IrOperand(declare_window_position(unit), Swizzle("zwww")).abs()});
}

void lower_primitive_type_input(ShaderUnit& unit) {
  Register* const type = replace_input(unit, RegisterFile::PRIMT);
  if (!type) return;
  Register& window = declare_window_position(unit);
  append_bound(unit.entry(), Opcode::RECIPROCAL_V0, {*type, Lanes("x")}, {lane_of(window, Y)});
  append_bound(unit.entry(), Opcode::RECIPROCAL_V0, {*type, Lanes("y")}, {lane_of(window, Z)});
  select_sign(unit, *type, Lanes("xy"));
}

// Kill regions

Block& append_block_to_program(ShaderUnit& unit) { return insert_plain_block_after(*unit.exit().predecessors.back()); }

// Answers the then arm of a new if at the end of the program.
Block& append_if_positive(ShaderUnit& unit, const IrOperand& condition) {
  IrInstruction& branch = new_bound_instruction(unit, Opcode::BRANCH, {}, {condition});
  branch.stored_compare = CompareKind::GREATER;
  Block& arm = append_block_to_program(unit);
  enclose_in_if(branch, arm, arm);
  return arm;
}

// Kills the pixel where the channel of the texel is zero, and answers the register that holds the texel.
Register& kill_by_texture(Block& block, const IrOperand& coordinate, int channel) {
  Register& texel = block.unit().registers.new_temporary();
  append_bound(block, Opcode::SAMPLE, texel, {coordinate}).fetch.resource_index = KILL_TEXTURE;
  append_bound(block, Opcode::SCALAR_KILL_EQUAL, {RegisterFile::KN, 0}, {lane_of(texel, channel)});
  return texel;
}

// Where the parameter's y is negative, the texel at its zw says how much of the pixel is covered.
void insert_param_kill_region(ShaderUnit& unit, Register& parameter) {
  Block& arm = append_if_positive(unit, -lane_of(parameter, Y));
  Register& coverage = kill_by_texture(arm, {parameter, Swizzle("zwzw")}, W);
  if (!unit.exports.colour) return;
  Register& colour = *unit.exports.colour->source(1).value;
  append_bound(arm, Opcode::MUL, {colour, Lanes("w")}, {lane_of(colour, W), lane_of(coverage, W)});
}

// The pattern is a texture that repeats across the window.
void insert_pattern_kill_region(ShaderUnit& unit, Register& parameter) {
  Register& work = unit.registers.new_temporary();
  const Destination x(work, Lanes("x")), xy(work, Lanes("xy"));

  Block& test = append_block_to_program(unit);
  append_bound(test, Opcode::RECIPROCAL, x, {lane_of(parameter, Z)}).saturate = true;
  append_bound(test, Opcode::SELECT_EQUAL, x, {lane_of(work, X), lane_of(parameter, Y), lane_of(work, X)});

  Block& arm = append_if_positive(unit, lane_of(work, X));
  append_bound(arm, Opcode::MOVE, work, {IrOperand(parameter).abs()});
  append_bound(arm, Opcode::ADD, xy, {-IrOperand(work), float_literal(unit, PATTERN_ORIGIN, 0, PATTERN_ORIGIN, 0)});
  append_bound(arm, Opcode::MUL, xy, {IrOperand(work).abs(), float_literal(unit, 1 / PATTERN_SIZE)});
  kill_by_texture(arm, work, X);
}

// Exports

void combine_colour_and_fog_exports(ShaderUnit& unit, IrInstruction& colour, IrInstruction& fog) {
  // Binding the destination would put the temporary in the output's place.
  IrInstruction& both = unit.new_instruction(Opcode::EXPORT_COLOUR_FOG, *colour.dest.value,  //
                                             {colour.source(1), fog.source(1)});
  both.declaration = colour.declaration;
  for (IrInstruction* separate : {&colour, &fog}) {
    separate->source(1).value->uses.replace(separate, &both);
    separate->erase();
  }
  unit.add_root(unit.exit().append(both));
  unit.exports.colour = &both;
}

void patch_pixel_outputs(GpuTarget& target, ShaderUnit& unit) {
  const auto parameter = [&]() -> Register& { return unit.registers.get_register(RegisterFile::PARAM, 0); };
  const bool reaches_exit = !unit.exit().predecessors.empty();
  if (reaches_exit && target.query_state_flag(StateKey::PARAM_KILL)) insert_param_kill_region(unit, parameter());
  if (reaches_exit && target.query_state_flag(StateKey::PATTERN_KILL)) {
    target.program.generates_parameters = true;
    insert_pattern_kill_region(unit, parameter());
  }

  IrInstruction*& fog = target.program.fog_export_instruction;
  if (fog && unit.exports.colour)
    combine_colour_and_fog_exports(unit, *unit.exports.colour, *std::exchange(fog, nullptr));
  if (target.query_state_flag(StateKey::PARAM_REGISTER)) parameter();
}

}  // namespace

void patch_pixel_shader(GpuTarget& target, ShaderUnit& unit) {
  if (target.query_state_flag(StateKey::ADJUST_WINDOW_POSITION)) adjust_window_position(unit);
  lower_face_input(unit);
  lower_primitive_coordinate_input(unit);
  lower_primitive_type_input(unit);
  patch_pixel_outputs(target, unit);
}

}  // namespace tessu::compiler
