/*
 * Works in two steps. complete_outputs supplies what the program left out: a zero export for a
 * pixel program without any, and the unwritten lanes of a position. complete_output_masks then
 * splits exports whose lanes may not go out together, into twins that share the source of their
 * original.
 */
#include "compiler/frontend/completion/outputs.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

// Naming an output makes its export.
void export_zero(ShaderUnit& unit, RegisterFile file) {
  Register& output = unit.registers.get_register(file, 0);
  CodeBuilder::after(unit.exit().start_marker()).move(output, 0.0f);
}

// The form in which such a target takes the depth d:  sat(max(d, 1/2 + e)) (1 - e) + sat(d (1 - e)),  e = 2^-24.
void insert_depth_sequence(IrInstruction& depth_export) {
  constexpr float JUST_ABOVE_HALF = 0.50000006f;
  constexpr float JUST_BELOW_ONE = 0.99999994f;
  CodeBuilder code = CodeBuilder::after(*depth_export.prev());
  const IrOperand depth = depth_export.source(1);
  const auto saturated = [&](Opcode opcode, float constant) {
    const IrOperand result = code.temporary();
    code.emit(opcode, into(result), {depth, constant}).saturate = true;
    return splat(result, X);
  };

  // For d = 0 the result is about 0.5, for d = 0.25 about 0.75, and for d = 1 it is just below 2.
  const IrOperand upper = saturated(Opcode::MAX, JUST_ABOVE_HALF);
  const IrOperand scaled = saturated(Opcode::MUL, JUST_BELOW_ONE);
  Register& result = *code.compute(Opcode::MAD, {upper, JUST_BELOW_ONE, scaled}).value;
  redirect_source(depth_export, 1, result);
}

void complete_pixel_outputs(ShaderUnit& unit) {
  TargetDescription& target = unit.target();
  const UnitExports& exports = unit.exports;
  if (!exports.colour && !exports.depth && !exports.depth_stencil && !exports.sample_mask) {
    // Depth is chosen only where the unit has a resource and the first one is not TYPED; otherwise
    // colour is written.
    const bool needs_depth = target.traits.pixel_needs_depth_export && !unit.resources.empty() &&
                             unit.resources[0].layout != ResourceLayout::TYPED;
    export_zero(unit, needs_depth ? RegisterFile::EZ : RegisterFile::EC);
  }
  if (exports.depth && target.has(TargetFlag::CLAMPS_DEPTH)) insert_depth_sequence(*exports.depth);
  target.finish_pixel_outputs(unit);
}

// A twin in front of the export takes over those lanes.
void split_off_lanes(IrInstruction& output, Lanes lanes) {
  IrInstruction& twin = insert_before(output, output.clone());
  // Each lane is struck from one of the two: with a mask of xyzw and the lanes xyz, the twin keeps
  // xyz and the output keeps w.
  for (int lane : ALL_LANES) (lanes.has(lane) ? output : twin).dest.mask.set(lane, LaneWrite::NOTHING);
  twin.source(1).value->uses.push_back(&twin);
}

void split_off_all_but_alpha(IrInstruction& output) {
  if (is_one_of(output.dest.file, RegisterFile::EP, RegisterFile::MEM)) return;
  const Lanes computed = output.dest.mask.computed_lanes();
  // A w that is alone needs no split, and neither does an export that computes no w.
  if (computed.has(W) && computed.count() > 1) split_off_lanes(output, Lanes("xyz"));
}

// For xyz the first twin takes x and the second y, and the output is left with z.
void split_into_lanes(IrInstruction& output) {
  while (output.written_lanes().count() > 1) split_off_lanes(output, Lanes::only(output.written_lanes().first()));
}

}  // namespace

// The lanes that the program never writes are those of (0, 0, 0, 1).
void TargetDescription::complete_partial_outputs(IrInstruction* position_export, ShaderUnit& unit) {
  if (!position_export) unit.abort(ErrorCode::NO_POSITION_OUTPUT);
  const Lanes missing = ~position_export->written_lanes();
  if (missing.empty()) return;
  // A program that wrote only x and y gets z = 0 and w = 1 from this move. It stands at the start
  // of the export's block, so the export reads all four lanes and its mask can be full.
  CodeBuilder::after(position_export->block()->start_marker())
      .move(into(position_export->source(1), missing), float_literal(unit, 0, 0, 0, 1));
  position_export->dest.mask = ALL_LANES;
}

void complete_outputs(ShaderUnit& unit) {
  if (unit.is_pixel()) return complete_pixel_outputs(unit);
  if (processes_vertices(unit.kind) && unit.kind != ShaderKind::HULL) {
    unit.target().complete_partial_outputs(unit.exports.position, unit);
  }
}

void complete_output_masks(ShaderUnit& unit) {
  for (IrInstruction& output : unit.exit().instructions()) {
    if (!is_export_instruction(output) || output.dest.file == RegisterFile::ES || output.info().capability.supported) {
      continue;
    }
    // With both options on, the split of w wins and the other lanes stay together.
    if (unit.option_enabled(Option::SPLIT_EXPORT_ALPHA)) {
      split_off_all_but_alpha(output);
    } else if (unit.option_enabled(Option::SPLIT_EXPORT_LANES)) {
      split_into_lanes(output);
    }
  }
}

}  // namespace tessu::compiler
