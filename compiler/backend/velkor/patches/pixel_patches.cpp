/*
 * Rewrites a pixel program in place, first at its entry and then at its end. Readers of a system
 * input are pointed at a temporary, which new code in the entry block computes from the window
 * position register, whose signs and magnitudes carry several inputs at once. State flags of the
 * target may then append kill regions ahead of the exit block, and a colour and a fog export are
 * merged into one. The kill regions must come before that merge, because they look up the colour
 * through its separate export.
 */
#include "compiler/backend/velkor/patches/pixel_patches.h"

#include "compiler/core/flow/new_regions.h"
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

constexpr float WINDOW_ORIGIN = 4194304.0f;  // The hardware adds this, which keeps the position's sign free.
constexpr float PATTERN_ORIGIN = WINDOW_ORIGIN - 0.5f;
constexpr float PATTERN_SIZE = 32;
constexpr int KILL_TEXTURE = 0;

// System inputs

// Points the readers of the input at a new temporary, for the caller to define. Null when the program has no such
// input.
Register* replace_input(ShaderUnit& unit, RegisterFile file) {
  Register* const input = unit.registers.find_register(file, 0);
  if (!input) return nullptr;
  Register& temporary = unit.registers.new_temporary();
  // An instruction that reads the input in several sources has each of them redirected.
  for (IrInstruction* reader : input->uses) {
    for (int i : reader->all_source_indices()) {
      if (reader->source(i).value == input) redirect_source(*reader, i, temporary);
    }
  }
  // The old readers now use the temporary. The list is emptied before the caller adds code that
  // reads the input itself, and those new reads must stay on the input.
  input->uses.clear();
  return &temporary;
}

// For the lowerings that read the raw input. The program may not have declared it, so x gets its
// declaration here.
Register& declare_window_position(ShaderUnit& unit) {
  Register& window = unit.registers.get_register(RegisterFile::WP, 0);
  window.interface_instruction()->edit_declaration().components[X] = {ComponentKind::NO_DEFAULT,
                                                                      InterfaceCode::WINDOW_COORDINATE, 0};
  return window;
}

// Names the offset by constant kind, so no value is fixed here. The pair x, y fills both halves of
// the vector, of which the caller's ADD uses the first.
IrOperand window_offset(ShaderUnit& unit) {
  constexpr LiteralKey OFFSET_X = LiteralKey::reference(number_of(ConstantKind::WINDOW_OFFSET_X), 0);
  constexpr LiteralKey OFFSET_Y = LiteralKey::reference(number_of(ConstantKind::WINDOW_OFFSET_Y), 0);
  return literal_operand(unit, {OFFSET_X, OFFSET_Y, OFFSET_X, OFFSET_Y});
}

// With no mode set, an x of -4194404 becomes 4194404 - 4194304 + 0.5 = 100.5. A host offset is
// added in place of -4194304, so it has to account for the origin as well. The flip comes last and
// therefore negates the half too: a y of 20.5 becomes -20.5.
void adjust_window_position(ShaderUnit& unit) {
  Register* const position = replace_input(unit, RegisterFile::WP);
  if (!position) return;
  Register& window = unit.registers.get_register(RegisterFile::WP, 0);
  const Flags<DeclarationMode> mode = window.interface_instruction()->declaration().mode;
  const bool offset_by_host = mode.has(DeclarationMode::PIXEL_MODE_A);
  const bool flipped = mode.has(DeclarationMode::PIXEL_MODE_B);
  const bool whole_numbers = mode.has(DeclarationMode::PIXEL_MODE_C);

  CodeBuilder entry(unit.entry());
  const Destination xy(*position, Lanes("xy"));
  // The signs of x and y carry the face and a part of the primitive type, so abs() drops them
  // before the origin is taken off.
  entry.emit(Opcode::ADD, xy,
             {IrOperand(window).abs(), offset_by_host ? window_offset(unit) : -float_literal(unit, WINDOW_ORIGIN)});
  if (!whole_numbers) entry.emit(Opcode::ADD, xy, {*position, 0.5f});
  if (flipped) entry.emit(Opcode::MOVE, {*position, Lanes("y")}, {-splat(*position, Y)});
}

// The sign of a reciprocal tells -0 from +0.
void select_sign(ShaderUnit& unit, Register& reciprocal, Lanes lanes) {
  // 1 / -0 is minus infinity, which selects -1, and 1 / +0 is plus infinity, which selects 1. A
  // comparison of the input itself with zero would treat both zeros alike.
  CodeBuilder(unit.entry()).emit(Opcode::SELECT_GREATER_EQUAL, {reciprocal, lanes}, {reciprocal, 1.0f, -1.0f});
}

void lower_face_input(ShaderUnit& unit) {
  Register* const face = replace_input(unit, RegisterFile::FACE);
  if (!face) return;
  // The face is the sign of the window position's x, answered as 1 or -1.
  CodeBuilder(unit.entry()).emit(Opcode::RECIPROCAL_V0, *face, {splat(declare_window_position(unit), X)});
  select_sign(unit, *face, Lanes("x"));
}

// The coordinate is (|z|, |w|) of the window position. The sign of z has to go, because it belongs
// to the primitive type.
void lower_primitive_coordinate_input(ShaderUnit& unit) {
  Register* const coordinate = replace_input(unit, RegisterFile::PRIMC);
  if (!coordinate) return;
  CodeBuilder(unit.entry())
      .emit(Opcode::MOVE, {*coordinate, Lanes("xy")},
            {IrOperand(declare_window_position(unit), Swizzle("zwww")).abs()});
}

// The sign of the window position's y ends up in x, and the sign of its z in y. Both reciprocals
// must stand before the select, which reads and overwrites the two lanes together.
void lower_primitive_type_input(ShaderUnit& unit) {
  Register* const type = replace_input(unit, RegisterFile::PRIMT);
  if (!type) return;
  Register& window = declare_window_position(unit);
  CodeBuilder(unit.entry()).emit(Opcode::RECIPROCAL_V0, {*type, Lanes("x")}, {splat(window, Y)});
  CodeBuilder(unit.entry()).emit(Opcode::RECIPROCAL_V0, {*type, Lanes("y")}, {splat(window, Z)});
  select_sign(unit, *type, Lanes("xy"));
}

// Kill regions

Block& append_block_to_program(ShaderUnit& unit) { return insert_plain_block_after(*unit.exit().predecessors.back()); }

// Answers the then arm of a new if at the end of the program.
Block& append_if_positive(ShaderUnit& unit, const IrOperand& condition) {
  IrInstruction& branch = new_bound_instruction(unit, Opcode::BRANCH, {}, {condition});
  // The comparison is with zero, so a condition of exactly 0 skips the arm.
  branch.stored_compare = CompareKind::GREATER;
  Block& arm = append_block_to_program(unit);
  enclose_in_if(branch, arm, arm);
  return arm;
}

// Kills the pixel where the channel of the texel is zero, and answers the register that holds the texel.
Register& kill_by_texture(CodeBuilder& code, const IrOperand& coordinate, int channel) {
  Register& texel = code.unit().registers.new_temporary();
  code.emit(Opcode::SAMPLE, texel, {coordinate}).edit_fetch().resource_index = KILL_TEXTURE;
  code.emit(Opcode::SCALAR_KILL_EQUAL, {RegisterFile::KN, 0}, {splat(texel, channel)});
  return texel;
}

// Where the parameter's y is negative, the alpha of the texel at its zw says how much of the pixel is covered.
void insert_param_kill_region(ShaderUnit& unit, Register& parameter) {
  // Negating y turns the test for y < 0 into the test for a positive value that the helper offers.
  // A y of 0 leaves the pixel alone.
  CodeBuilder arm(append_if_positive(unit, -splat(parameter, Y)));
  Register& coverage = kill_by_texture(arm, swizzle(parameter, "zwzw"), W);
  // Without a colour export there is no alpha to scale, but the kill above still stands.
  if (!unit.exports.colour) return;
  Register& colour = *unit.exports.colour->source(1).value;
  // Scales alpha in the register that the export reads: 0.8 with a coverage of 0.5 leaves as 0.4.
  // Pixels that skip the arm keep their alpha.
  arm.emit(Opcode::MUL, {colour, Lanes("w")}, {splat(colour, W), splat(coverage, W)});
}

// The pattern is a texture that repeats across the window.
void insert_pattern_kill_region(ShaderUnit& unit, Register& parameter) {
  Register& work = unit.registers.new_temporary();
  const Destination x(work, Lanes("x")), xy(work, Lanes("xy"));

  CodeBuilder test(append_block_to_program(unit));
  // A negative z has a negative reciprocal, which saturates to 0, and then the parameter's y
  // decides. A z of 4 gives 0.25, which is kept and enters the arm whatever y is.
  test.emit(Opcode::RECIPROCAL, x, {splat(parameter, Z)}).saturate = true;
  test.emit(Opcode::SELECT_EQUAL, x, {splat(work, X), splat(parameter, Y), splat(work, X)});

  // Appended behind the test block, so that x is computed before the branch reads it.
  CodeBuilder arm(append_if_positive(unit, splat(work, X)));
  arm.move(work, IrOperand(parameter).abs());
  // For an x of 4194404 the sum is 4194303.5 - 4194404 = -100.5, and the abs() in the next step
  // makes that 100.5 / 32 = 3.140625. As the texture repeats, the fraction picks the place in the
  // pattern.
  arm.emit(Opcode::ADD, xy, {-IrOperand(work), float_literal(unit, PATTERN_ORIGIN, 0, PATTERN_ORIGIN, 0)});
  arm.emit(Opcode::MUL, xy, {IrOperand(work).abs(), 1 / PATTERN_SIZE});
  kill_by_texture(arm, work, X);
}

// Exports

void combine_colour_and_fog_exports(ShaderUnit& unit, IrInstruction& colour, IrInstruction& fog) {
  // Binding the destination would put the temporary in the output's place.
  IrInstruction& both = unit.new_instruction(Opcode::EXPORT_COLOUR_FOG, *colour.dest.value,  //
                                             {colour.source(1), fog.source(1)});
  both.edit_declaration() = colour.declaration();
  // The new export takes the place of the old two in the use lists of their values, which must
  // happen before they are erased.
  for (IrInstruction* separate : {&colour, &fog}) {
    separate->source(1).value->uses.replace(separate, &both);
    separate->erase();
  }
  unit.add_root(unit.exit().append(both));
  // The export that this pointed to has just been erased.
  unit.exports.colour = &both;
}

void patch_pixel_outputs(GpuTarget& target, ShaderUnit& unit) {
  const auto parameter = [&]() -> Register& { return unit.registers.get_register(RegisterFile::PARAM, 0); };
  // A region is inserted after the exit's last predecessor, so an exit without predecessors gets
  // none.
  const bool reaches_exit = !unit.exit().predecessors.empty();
  if (reaches_exit && target.query_state_flag(StateKey::PARAM_KILL)) insert_param_kill_region(unit, parameter());
  if (reaches_exit && target.query_state_flag(StateKey::PATTERN_KILL)) {
    target.program.generates_parameters = true;
    insert_pattern_kill_region(unit, parameter());
  }

  // A reference to the target's own field. The exchange below clears it, since the merge erases
  // the instruction that it points to. Without a colour export, the fog export stays as it is.
  IrInstruction*& fog = target.program.fog_export_instruction;
  if (fog && unit.exports.colour)
    combine_colour_and_fog_exports(unit, *unit.exports.colour, *std::exchange(fog, nullptr));
  // Called for its effect alone: the register is requested even when no kill region reads it.
  if (target.query_state_flag(StateKey::PARAM_REGISTER)) parameter();
}

}  // namespace

void patch_pixel_shader(GpuTarget& target, ShaderUnit& unit) {
  // This has to go first. The lowerings below add reads of the raw window position, and
  // replace_input would redirect those to the adjusted temporary.
  if (target.query_state_flag(StateKey::ADJUST_WINDOW_POSITION)) adjust_window_position(unit);
  lower_face_input(unit);
  lower_primitive_coordinate_input(unit);
  lower_primitive_type_input(unit);
  patch_pixel_outputs(target, unit);
}

}  // namespace tessu::compiler
