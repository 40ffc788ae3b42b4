/*
 * Emits the code that brings in a shader's inputs where naming a register is not enough, and
 * returns the operand that holds the value. translate_stage_input chooses by register type; for an
 * ordinary input, translate_input goes on to choose by stage and by the dimensions that the source
 * has. The value then comes from a vertex fetch, from registers declared at the entry, from a
 * window of registers or from patch memory. A vertex chosen by an index needs the gather that pins
 * the vertex addresses, which is built on first use and kept in the Translation, as the input
 * declarations are.
 */
#include "compiler/frontend/operands/stage_inputs.h"

#include "compiler/frontend/operands/input_registers.h"

namespace tessu::compiler {
namespace {

using Type = il::RegisterType;

// Inputs of primitives

IrOperand vertex_address(const Translation& translation, int vertex) {
  const InputSlot slot = translation.target.primitive_input(vertex);
  return {RegisterFile::SI, slot.index, slot.swizzle};
}

// The addresses of the vertices stand in consecutive physical registers, from this one, so that an index can pick one.
constexpr int FIRST_VERTEX_REGISTER = 2;

IrOperand pin_vertex_address(Translation& translation, CodeBuilder& code, int vertex) {
  ShaderUnit& unit = translation.unit;
  // Vertex 0 goes to register 2 and vertex 5 to register 7. read_primitive_vertex_input adds the
  // run-time index to the same base, so the order must have no gaps.
  const int number = FIRST_VERTEX_REGISTER + vertex;
  if (!unit.physical.is_free(number)) unit.abort(ErrorCode::REGISTER_TAKEN);
  unit.physical.exclude_from_allocation(number);

  Register& pinned = unit.registers.get_register(RegisterFile::P, number);
  CodeBuilder(unit.entry()).emit(Opcode::REGISTER_DECL, pinned, {});
  code.move(into(pinned, X), vertex_address(translation, vertex));
  return pinned;
}

IrInstruction& gather_vertices(Translation& translation) {
  constexpr int VERTEX_COUNTS[] = {1, 2, 3, 4, 6};
  constexpr int VERTICES_PER_GATHER = 3;
  const int count = VERTEX_COUNTS[number_of(translation.unit.layout.primitive)];

  // The copies and gathers go in next to the entry and not at the current position, because reads
  // in other branches share the result later.
  CodeBuilder code(*translation.unit.entry().successor());
  IrInstruction* gather = nullptr;
  for (int first = 0; first < count; first += VERTICES_PER_GATHER) {
    IrInstruction& next = code.make(Opcode::VERTEX_GATHER, {RegisterFile::BLK, first / VERTICES_PER_GATHER}, {});
    // The last gather may be short: with four vertices, the second one takes vertex 3 and the
    // result of the first.
    for (int vertex = first; vertex < min(count, first + VERTICES_PER_GATHER); ++vertex) {
      next.insert_source(pin_vertex_address(translation, code, vertex));
    }
    if (gather) next.insert_source(*gather->dest.value);
    gather = &code.place(next);
  }
  return *gather;
}

// The address of the vertex that the part selects.
IrOperand read_primitive_vertex_input(Translation& translation, const IndexPart& vertex) {
  if (!vertex.index) return splat(vertex_address(translation, vertex.offset()), X);
  if (!translation.vertex_gather) translation.vertex_gather = &gather_vertices(translation);

  // With a run-time index of 1 this selects register 3, where the address of vertex 1 was pinned.
  Register& selected =
      index_relative_register(translation, add_index_offset(translation, vertex), FIRST_VERTEX_REGISTER);
  return translation.code.scalar(Opcode::MOVE, {selected, *translation.vertex_gather->dest.value});
}

// In a pair of stages the inputs are not fetched: the stage before has left them in registers.
IrOperand declared_vertex_input(Translation& translation, int vertex, int number) {
  if (translation.target.traits.shares_vertex_inputs) vertex = 0;
  // A repeated read of the same vertex and number gets the value of the first. This works anywhere
  // in the unit because the declaration stands at the entry.
  for (const IrInstruction* known : translation.vertex_input_declarations) {
    if (known->declaration().index == number && known->declaration().vertex == vertex) return *known->dest.value;
  }
  CodeBuilder code(translation.unit.entry());
  const IrOperand input = code.temporary();
  IrInstruction& declaration = code.emit(Opcode::VERTEX_INPUT_DECL, into(input), {});
  declaration.edit_declaration().index = number;
  declaration.edit_declaration().vertex = vertex;
  declaration.flags.clear(InstructionFlag::TAKES_NO_SLOT);
  translation.vertex_input_declarations.push_back(&declaration);
  return input;
}

IrOperand translate_2d_indexed_source(Translation& translation, const IndexPart& vertex, const IndexPart& input) {
  CodeBuilder& code = translation.code;
  if (!vertex.index && input.index) translation.target.note_window_read();
  // The registers of a pair serve only a vertex that is known now. One chosen by an index takes
  // the address path below, even in a paired unit.
  if (!vertex.index && translation.unit.has_pairing_flag()) {
    if (!input.index) return declared_vertex_input(translation, vertex.offset(), input.offset());
    return code.compute(Opcode::INDEXED_READ, {IrOperand(RegisterFile::SMB, 0), add_index_offset(translation, input)});
  }

  IrOperand address = read_primitive_vertex_input(translation, vertex);
  if (input.index) {
    // The address counts in lanes, four to a vector, so input 2 lies 8 past the start of the
    // vertex.
    address = code.scalar(Opcode::INT_ADD, {address, add_index_offset(translation, input, LANES_PER_VECTOR_SHIFT)});
  }
  const IrOperand value = code.temporary();
  code.emit(Opcode::VERTEX_FETCH, into(value), {address}).edit_fetch().input_number = input.index ? 0 : input.offset();
  return value;
}

IrOperand translate_windowed_source(Translation& translation, const IndexPart& input) {
  TranslationRecord& record = translation.record;
  (translation.unit.is_vertex() ? record.indexes_vertex_inputs : record.indexes_interpolants) = true;
  return index_relative_register(translation, add_index_offset(translation, input), 0);
}

// Inputs of patches

IrOperand translate_buffer_element_read(Translation& translation, const InputOperand& source, PatchPoints points) {
  if (!source.second) translation.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  const IrOperand point = element_index(translation, source);
  const IrOperand offset = element_index(translation, *source.second, BYTES_PER_VECTOR_SHIFT);
  return translation.memory.read_point(translation.code, points, point, offset);
}

std::optional<IrOperand> translate_input(Translation& translation, const InputOperand& source) {
  const ShaderUnit& unit = translation.unit;
  // This test precedes those on the dimensions: in this phase even an input without any index
  // belongs to a point of the patch and is read from there.
  if (unit.kind == ShaderKind::HULL && unit.layout.phase == HullPhase::CONTROL_POINTS) {
    return translate_buffer_element_read(translation, source, PatchPoints::INPUT);
  }
  if (source.second) return translate_2d_indexed_source(translation, source, *source.second);
  if (source.index) return translate_windowed_source(translation, source);
  return std::nullopt;
}

}  // namespace

std::optional<IrOperand> translate_stage_input(Translation& translation, const InputOperand& source) {
  switch (source.type) {
    case Type::INPUT: return translate_input(translation, source);
    case Type::INPUT_ELEMENT: return translate_buffer_element_read(translation, source, PatchPoints::INPUT);
    case Type::OUTPUT_ELEMENT: return translate_buffer_element_read(translation, source, PatchPoints::OUTPUT);
    case Type::PATCH_CONSTANT:
      // A patch constant belongs to the patch as a whole, so its first dimension is already the
      // vector, and no point is worked out.
      return translation.memory.read_patch_constant(translation.code,
                                                    element_index(translation, source, BYTES_PER_VECTOR_SHIFT));
    default: return std::nullopt;
  }
}

}  // namespace tessu::compiler
