/*
 * Adds outputs to a vertex program, mostly in its exit block. State flags decide on the fog output
 * and the point size, while the link info, if there is one, decides on the output slots and on a
 * copy of the position in memory. Fog and point size come before the remapping, so that it works
 * on the outputs as they finally stand. What later stages must know is noted in target.program.
 */
#include "compiler/backend/velkor/patches/vertex_patches.h"

#include <limits>

#include "compiler/backend/velkor/patches/output_linking.h"
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/memory_export.h"

namespace tessu::compiler {
namespace {

// The flag is queried for the indices 0 to 4, and one that is on is enough to clamp.
constexpr int POINT_SIZE_CLAMP_SWITCHES = 5;

// At the top of EXIT, the move precedes the export that naming the output may add.
void write_output(ShaderUnit& unit, const Destination& output, const IrOperand& value) {
  unit.exit().prepend(new_bound_instruction(unit, Opcode::MOVE, output, {value}));
}

void ensure_fog_output(ShaderUnit& unit) {
  const auto exports_fog = [](const IrInstruction& instruction) {
    return instruction.dest.file == RegisterFile::INFOG;
  };
  // A fog output that the program writes itself is left alone. Otherwise it becomes (0, 0, 0, 1).
  if (any_of(unit.exit().instructions(), exports_fog)) return;
  write_output(unit, {RegisterFile::INFOG, 0}, float_literal(unit, 0, 0, 0, 1));
}

void export_point_size_from_vertex(GpuTarget& target, ShaderUnit& unit) {
  // The fetch goes into the entry block, ahead of the move in the exit block that reads its x.
  target.lower_special_fetch(POINT_SIZE_INPUT, {RegisterFile::V, POINT_SIZE_INPUT}, {}, nullptr, unit.entry());
  write_output(unit, {RegisterFile::ES, 0, Lanes("y")}, {RegisterFile::V, POINT_SIZE_INPUT, Swizzle::replicate(X)});
  target.program.point_size_from_vertex = true;
}

void clamp_point_size(const GpuTarget& target, ShaderUnit& unit) {
  const auto is_on = [&](int index) { return target.query_state_flag(StateKey::POINT_SIZE_CLAMP, index); };
  IrInstruction* const output = unit.exports.point_size;
  if (!output || !target.point_size_bounds || !any_of(from_to(0, POINT_SIZE_CLAMP_SWITCHES - 1), is_on)) return;

  // Clamps in place, just before the export reads the register. With bounds of 1 and 64, a size of
  // 0.25 becomes 1 and a size of 100 becomes 64.
  Register& size = *output->source(1).value;
  const auto limit = [&](Opcode opcode, float bound) {
    insert_before(*output, new_bound_instruction(unit, opcode, size, {size, float_literal(unit, bound)}));
  };
  limit(Opcode::MAX, target.point_size_bounds->smallest);
  limit(Opcode::MIN, target.point_size_bounds->largest);
}

// Stores the projected position, brought into the unit cube:
//   s = saturate(position.xyz * (3/8, 3/8, 1/6) / |w| + 1/2)
//   memory = (s.x, s.y, 3/4 s.z + (w < 0 ? 1 : 0))
void append_position_memory_export(ShaderUnit& unit, Register& position) {
  constexpr float MINUS_INFINITY = -std::numeric_limits<float>::infinity();
  CodeBuilder code(unit.exit());
  Register& divisor = unit.registers.new_temporary();
  Register& scaled = unit.registers.new_temporary();
  Register& projected = unit.registers.new_temporary();
  Register& packed = unit.registers.new_temporary();

  // The 1 in x lets the w lane pass the MAD below undivided. y is overwritten with 1 / |w| in the
  // next step.
  code.move(divisor, float_literal(unit, 1, 0, 0, 0));
  code.emit(Opcode::RECIPROCAL, {divisor, Lanes("y")}, {splat(position, W).abs()});
  // Minus infinity turns the sign of w into a flag: a negative w gives plus infinity, which
  // saturates to 1, and a positive w gives 0.
  code.emit(Opcode::MUL, scaled, {position, float_literal(unit, 0.375f, 0.375f, 1.0f / 6, MINUS_INFINITY)});
  code.emit(Opcode::MAD, projected, {scaled, swizzle(divisor, "yyyx"), float_literal(unit, 0.5f, 0.5f, 0.5f, 0)})
      .saturate = true;
  // For x = 1, z = 3 and w = 2, projected holds 0.6875 in x and 0.75 in z, so z is stored as
  // 0.5625. With w = -2 it is 1.5625. As 3/4 s.z stays below 1, the sign of w can be told from the
  // sum.
  code.emit(Opcode::MAD, {packed, Lanes("xyz")},
            {projected, float_literal(unit, 0, 0, 0.75f, 0), swizzle(projected, "xyww")});

  MemoryExport store;
  store.index = {RegisterFile::SI, il::STREAM_INDEX_REGISTER};
  store.value = packed;
  store.lanes = Lanes("xyz");
  append_memory_export(unit.exit(), store);
}

}  // namespace

void patch_vertex_shader(GpuTarget& target, ShaderUnit& unit) {
  if (target.query_state_flag(StateKey::FOG)) ensure_fog_output(unit);
  if (target.query_state_flag(StateKey::POINT_SIZE_FROM_VERTEX)) export_point_size_from_vertex(target, unit);
  // Follows the step above, so that a size taken from the vertex can be clamped too.
  clamp_point_size(target, unit);

  const CompileLinkInfo* const link = unit.compiler().request().link_info;
  if (!link) return;
  if (link->mode == LinkMode::LINKED) target.program.export_count = remap_outputs_to_linked_inputs(unit, *link);
  // Independent of the link mode. The flag is set only together with the export, so a program
  // without a position reports none.
  if (link->writes_position_to_memory != 0 && unit.exports.position) {
    target.program.writes_position_to_memory = true;
    append_position_memory_export(unit, *unit.exports.position->source(1).value);
  }
}

}  // namespace tessu::compiler
