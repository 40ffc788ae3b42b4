/*
 * Turns vertex input reads into special fetches and stream writes into memory exports.
 * Declarations and explicit fetches share one helper: a declaration passes no index and fetches in
 * the entry block, while an explicit fetch passes an index and works in the current block.
 */
#include "compiler/core/rewrite/memory_export.h"
#include "compiler/frontend/operands/result_writer.h"
#include "compiler/frontend/operands/source_operands.h"
#include "compiler/frontend/translator/statements.h"

namespace tessu::compiler {
namespace {

// The lanes of a vertex input receive the channels of its element one after the other.
void read_vertex_input(Translation& translation, const InputInstruction& input, Lanes lanes, const IrOperand* index,
                       Block& block) {
  if (input.destination.modifier) {
    // The destination's own modifier replaces the caller's lanes, keeping just those in WRITE
    // mode.
    lanes = lanes_with_mode(input.destination.destination_modifier().lanes, il::LaneMode::WRITE);
  }
  if (input.destination.relative) translation.unit.abort(ErrorCode::UNSUPPORTED);
  const IrOperand reg = writable_register(translation, input.destination);
  if (lanes.empty()) return;

  Swizzle select;
  int channel = X;
  // Channels are packed rather than matched by name: with lanes y and w, y takes channel X and w
  // takes the next.
  for (int lane : lanes) select.set(lane, channel++);
  translation.target.lower_special_fetch(il::VertexInputControl::Input::get(input.control), into(reg, lanes), select,
                                         index, block);
}

}  // namespace

void declare_vertex_input(Translation& translation, const InputInstruction& input) {
  // The range grows even when the declaration imports no lanes and therefore emits no fetch.
  translation.record.declared_vertex_input_range.include(input.destination.number);
  read_vertex_input(translation, input, input.imported_lanes(), nullptr, translation.unit.entry());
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
  // An index whose first lane comes from elsewhere, such as a.y, is copied so that its value sits
  // in lane X.
  if (store.index.swizzle[X] != X) store.index = translation.code.copy(store.index);
  store.value = translate_source_operand(translation, input.sources[1]);
  store.stream = il::StreamWriteControl::Slot::get(input.control);
  // Registers 0 to 4 pass through and larger numbers fall back to 0, so 4 stays 4 but 5 becomes 0.
  store.data_register = data_register <= LAST_DATA_REGISTER ? data_register : 0;
  append_memory_export(translation.code.block(), store);
}

}  // namespace tessu::compiler
