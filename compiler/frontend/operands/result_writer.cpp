/*
 * Decides once, in the constructor, where the instructions of a result write, and then keeps to
 * that choice. The write methods point each instruction at place_ and gather the wanted lanes that
 * it makes in produced_; finish uses that set to post-process the temporary and to send a special
 * output on. So finish must come after the last write: constant lanes, scaling and special outputs
 * are emitted nowhere else.
 */
#include "compiler/frontend/operands/result_writer.h"

#include "compiler/frontend/operands/input_registers.h"
#include "compiler/frontend/operands/special_outputs.h"

namespace tessu::compiler {
namespace {

Lanes constant_lanes(const il::LaneModes& modes) {
  return lanes_with_mode(modes, il::LaneMode::WRITE_ZERO) | lanes_with_mode(modes, il::LaneMode::WRITE_ONE);
}

bool is_writable(const ShaderUnit& unit, RegisterFile file) {
  const RegisterClass register_class = regfile_info(file).register_class;
  // Input registers can be written only by the kinds of program that process vertices.
  if (register_class == RegisterClass::INPUT) return processes_vertices(unit.kind);
  return is_one_of(register_class, RegisterClass::TEMP, RegisterClass::EXPORT, RegisterClass::SR,
                   RegisterClass::SYSTEM_VALUE);
}

bool can_saturate(const TargetDescription& target, RegisterFile file) {
  return target.traits.allows_output_modifiers && target.allows_dest_saturate(file);
}

}  // namespace

Lanes lanes_with_mode(const il::LaneModes& modes, il::LaneMode mode) {
  return Lanes::where([&](int lane) { return modes[lane] == mode; });
}

IrOperand writable_register(const Translation& translation, const InputOperand& destination) {
  const IrOperand reg = named_register(translation, destination);
  if (destination.index || destination.second || !is_writable(translation.unit, reg.file)) {
    translation.unit.abort(ErrorCode::UNSUPPORTED);
  }
  return reg;
}

ResultWriter::ResultWriter(Translation& translation, const InputOperand& destination)
    : translation_(&translation),
      destination_(destination),
      modifier_(destination.destination_modifier()),
      is_special_(is_special_output(translation.unit, destination)) {
  // The scale comes from a token and may lie outside the enumeration, so it is checked before
  // post_process asks for its factor.
  if (number_of(modifier_.scale) >= il::SCALE_COUNT) translation.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  translation.target.note_register_type(destination.type);

  // A special output has no register that could be written directly, so it gets a temporary and
  // skips the checks of writable_register.
  const IrOperand named = is_special_ ? translation.code.temporary() : writable_register(translation, destination);
  // For a special output this asks about the temporary's file, since that is what the instructions
  // write.
  clamps_explicitly_ = modifier_.saturate && !can_saturate(translation.target, named.file);
  redirected_ = modifier_.scale != il::Scale::NONE || !constant_lanes(modifier_.lanes).empty() || clamps_explicitly_ ||
                (destination.relative && !is_special_);
  // A special output already has its temporary, so post_process works on that one in place.
  place_ = redirected_ && !is_special_ ? translation.code.temporary() : named;
}

void ResultWriter::write(IrInstruction& instruction, Lanes lanes) {
  // An instruction that makes no wanted lane is erased here, so the caller must not use it
  // afterwards.
  if (!lanes.overlaps(wanted_lanes())) return instruction.erase();
  produced_ |= lanes & wanted_lanes();
  // A temporary may receive unwanted lanes, because finish masks them off through produced_. With
  // xyzw computed and xy wanted, the temporary gets all four and produced_ gains xy; a direct
  // write is masked to xy at once.
  instruction.dest = into(place_, redirected_ ? lanes : lanes & wanted_lanes());
  instruction.saturate = modifier_.saturate && !redirected_;
  translation_->code.place(instruction);
}

void ResultWriter::write_and_spread(IrInstruction& instruction, Lanes lanes) {
  const Lanes written = lanes & wanted_lanes();
  // One wanted lane needs no move, and with none write erases the instruction.
  if (written.count() < 2) return write(instruction, written);

  CodeBuilder& code = translation_->code;
  // Only the last wanted lane is computed: for x and z the instruction makes z, and the move
  // spreads z over both.
  const IrOperand value = code.result_of(instruction, Lanes::only(written.last()));
  write(code.make(Opcode::MOVE, {}, {splat(value, written.last())}), lanes);
}

void ResultWriter::finish() {
  // No instruction produces the constant lanes, so they are added here; a destination with nothing
  // but constants is still written.
  const Lanes lanes = produced_ | constant_lanes(modifier_.lanes);
  if (lanes.empty()) return;
  // Post-processing comes first, because the special output reads the finished value from place_.
  if (redirected_) post_process(translate_dest_operand(lanes));
  if (is_special_) write_special_output(*translation_, destination_, place_, lanes);
}

Destination ResultWriter::translate_dest_operand(Lanes lanes) {
  if (is_special_) return into(place_, lanes);
  return destination_.relative ? loop_relative_output(lanes) : into(named_register(*translation_, destination_), lanes);
}

Destination ResultWriter::loop_relative_output(Lanes lanes) {
  ShaderUnit& unit = translation_->unit;
  const RegisterFile file = named_register(*translation_, destination_).file;
  if (!destination_.relative->by_loop_counter) unit.abort(ErrorCode::BAD_RELATIVE_ADDRESS);
  LoopHeaderBlock* const loop = translation_->flow.innermost_loop();
  // Relative destinations are accepted only for input-class registers of a vertex program, and
  // only inside a loop.
  if (!loop || !unit.is_vertex() || regfile_info(file).register_class != RegisterClass::INPUT) {
    unit.abort(ErrorCode::UNSUPPORTED);
  }

  translation_->flow.note_index_use();
  translation_->record.interface_file = file;
  return {new_indexed_register(unit, RegisterFile::OLI, destination_.number), lanes};
}

// The last step writes the final place itself, which saves a move.
void ResultWriter::post_process(const Destination& final_place) {
  CodeBuilder& code = translation_->code;
  IrInstruction* last = nullptr;
  // Each step is held back until the next one is made, so the last is still unplaced when its
  // destination is changed. A scale alone becomes one MUL straight into the final place. A scale
  // with a constant one in w becomes MUL, MOVE to w, and a full MOVE to the final place.
  const auto step = [&](Opcode opcode, Lanes lanes, Terms sources) {
    if (last) code.place(*last);
    last = &code.make(opcode, into(place_, lanes), sources);
  };
  const auto fill = [&](il::LaneMode mode, float value) {
    const Lanes lanes = lanes_with_mode(modifier_.lanes, mode);
    if (!lanes.empty()) step(Opcode::MOVE, lanes, {value});
  };

  // Scaling precedes the constants, which would otherwise be scaled too; clamping leaves 0 and 1
  // as they are.
  if (modifier_.scale != il::Scale::NONE) step(Opcode::MUL, ALL_LANES, {place_, il::factor_of(modifier_.scale)});
  fill(il::LaneMode::WRITE_ZERO, 0);
  fill(il::LaneMode::WRITE_ONE, 1);
  if (clamps_explicitly_) {
    step(Opcode::MAX, ALL_LANES, {place_, 0.0f});
    step(Opcode::MIN, ALL_LANES, {place_, 1.0f});
  }
  // A step that covers only some lanes cannot deliver the others, and a relative destination may
  // have had no step at all, so a full move is added.
  if (!last || !last->written_lanes().full()) step(Opcode::MOVE, ALL_LANES, {place_});

  last->dest = final_place;
  last->saturate = modifier_.saturate && !clamps_explicitly_;
  code.place(*last);
}

}  // namespace tessu::compiler
