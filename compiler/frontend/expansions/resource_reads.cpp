/*
 * Emits bounds checks and clamps around reads of resources. Limits come either from a size query
 * on the resource or from windows of driver state, which append_window_read fetches. The results
 * are then combined by selects and by minimum and maximum, not by branches, so the emitted code
 * stays in one block.
 */
#include "compiler/frontend/expansions/resource_reads.h"

namespace tessu::compiler {
namespace {

// The instruction's own field has room for no higher number.
constexpr int LAST_DIRECT_RESOURCE = 127;

// (width, height, slices, levels), as integers.
IrOperand resource_size(CodeBuilder& code, int resource) {
  const IrOperand size = code.temporary();
  if (resource <= LAST_DIRECT_RESOURCE) {
    code.emit(Opcode::RESOURCE_SIZE, into(size), {0}).edit_fetch().resource_index = resource;
  } else {
    // The number does not fit the instruction here, so the index register stands in for it and the
    // dimension is given explicitly.
    code.emit(Opcode::RESOURCE_SIZE_INDEXED, into(size), {0, IrOperand(RegisterFile::CF_INDEX, 0)})
        .edit_fetch()
        .dimension = code.unit().samplers.get(resource).dimension;
  }
  return size;
}

}  // namespace

void zero_if_index_out_of_range(CodeBuilder& code, const IrOperand& value, const IrOperand& index, int resource) {
  // A 1D array has its slice in y, directly after its one coordinate; the others have it in z. The
  // same lane serves the index and the reported size.
  const int lane = code.unit().samplers.get(resource).dimension == TextureDimension::ARRAY_1D ? Y : Z;
  const IrOperand reported = splat(resource_size(code, resource), lane);
  // A reported count of 0 is taken as one slice, so index 0 still passes. With 6 slices, index 5
  // keeps the value and index 6 clears it. The index must be an integer by now.
  const IrOperand slices = code.scalar(Opcode::INT_SELECT_EQUAL, {reported, 1, reported});
  const IrOperand beyond = code.scalar(Opcode::INT_GREATER_EQUAL_ALT, {splat(index, lane), slices});
  code.emit(Opcode::INT_SELECT_EQUAL, into(value), {beyond, value, 0.0f});
}

IrOperand append_window_read(CodeBuilder& code, const Term& entry, int state, Swizzle select) {
  // The entry may be a constant or a lane of some register; the move puts it into a register for
  // the fetch to read.
  const IrOperand number = code.scalar(Opcode::MOVE, {entry});
  const IrOperand value = code.temporary();
  FetchAttributes& read = code.emit(Opcode::WINDOW_READ, into(value), {number}).edit_fetch();
  read.input_number = state;
  read.select = select;
  return value;
}

void window_lod_clamp(CodeBuilder& code, const IrOperand& level, int sampler, int resource) {
  const TargetDescription& target = code.unit().target();
  // (bias, lowest, highest)
  const IrOperand bounds = append_window_read(code, sampler, target.traits.lod_window_state, Swizzle("xyz0"));
  const IrOperand first_level =
      splat(append_window_read(code, resource, target.resource_window_state(resource).state, Swizzle("_y__")), Y);
  const IrOperand biased = code.scalar(Opcode::ADD, {splat(level, Y), splat(bounds, X)});
  // Lane y must be final before the clamp below reads it. A level of 3 with bias 0.5 and first
  // level 1 becomes 2.5.
  code.emit(Opcode::ADD, into(level, Y), {biased, -first_level});

  const IrOperand levels = code.scalar(Opcode::INT_TO_FLOAT, {splat(resource_size(code, resource), W)});
  const IrOperand raised = code.scalar(Opcode::MAX, {splat(level, Y), splat(bounds, Y)});
  // The upper limits come after the lower one and so win over it. With bounds 0 to 2 and only two
  // levels, 2.5 is cut to 2 and then to 1, the last level.
  code.emit(Opcode::MIN, into(level, X),
            {code.scalar(Opcode::MIN, {raised, splat(bounds, Z)}), code.scalar(Opcode::ADD, {levels, -1.0f})});
}

IrOperand read_through_descriptor(CodeBuilder& code, const IrOperand& index, int resource, DescriptorNumber numbering,
                                  const IrOperand* descriptor) {
  const TargetDescription& target = code.unit().target();
  const ResourceWindow window = target.resource_window_state(resource);
  // A descriptor operand takes precedence over this number, but the window is still the
  // resource's.
  const int number = numbering == DescriptorNumber::FROM_TARGET ? window.descriptor : resource;
  // (size, 0, base, 0)
  const IrOperand extent =
      append_window_read(code, descriptor ? Term(splat(*descriptor, X)) : Term(number), window.state, Swizzle("x0z0"));

  const IrOperand inside = code.scalar(Opcode::INT_GREATER_ALT, {splat(extent, X), splat(index, X)});
  const IrOperand element = code.scalar(Opcode::INT_ADD, {splat(extent, Z), splat(index, X)});
  // An index outside the size reads entry 0 instead of base + index: with size 4 and base 100,
  // index 3 reads entry 103 and index 7 reads entry 0.
  return append_window_read(code, code.scalar(Opcode::SELECT_ALT_A, {inside, 0, element}),
                            target.traits.element_window_state, Swizzle("xy00"));
}

}  // namespace tessu::compiler
