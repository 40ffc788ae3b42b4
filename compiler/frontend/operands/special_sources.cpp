/*
 * Turns a source that cannot be read as a plain register into instructions that fetch it, and
 * returns the operand that holds the value. translate_special_source sorts by register type: stage
 * inputs go by vertex, window or patch point, while arrays, memory and buffers go through
 * translate_indexed_source. That path makes the read first; place_indexed_access then works out
 * the index, fills it in and places the read, so that the index code stands ahead of its use. The
 * vertex gather and the input declarations are built once, kept in the Translation and shared by
 * later reads.
 */
#include "compiler/frontend/operands/special_sources.h"

#include "compiler/core/context/result_writers.h"
#include "compiler/frontend/operands/input_registers.h"

namespace tessu::compiler {
namespace {

using Type = il::RegisterType;

// Global memory and input windows are addressed by lane.
constexpr int LANES_PER_VECTOR_SHIFT = 2;

constexpr int BUFFER_INDEX_REGISTER = 1;

// Arrays and buffers

// Chooses a buffer at run time.
IrOperand load_address_register(Translation& translation, const IndexPart& part) {
  CodeBuilder& code = translation.code;
  const IrOperand address(RegisterFile::AR, 0);
  const IrOperand buffer(RegisterFile::CF_INDEX, BUFFER_INDEX_REGISTER);
  // The constant offset stays out of the run-time index, because translate_indexed_source puts it
  // into the read's `index.array` through `source.offset()`; adding it here as well would count it
  // twice. For buffer 3 + r, only r goes into the address register, and the read carries the 3.
  IndexPart without_offset = part;
  without_offset.immediate.reset();
  // The index is an integer already, so the copy must not convert it.
  code.emit(Opcode::INDEXED_COPY, into(address), {add_index_offset(translation, without_offset)}).index.conversion =
      IndexConversion::NONE;
  code.emit(Opcode::SET_RESOURCE_INDEX, into(buffer), {splat(address, X)});
  return buffer;
}

IrOperand indexed_storage(Translation& translation, const InputOperand& source) {
  // With two dimensions, an index on the first one picks the buffer, so its number is unknown
  // until run time. An index on a lone dimension picks the element and leaves the storage fixed.
  if (source.second && source.index) return load_address_register(translation, source);
  if (source.type == Type::THIS_BUFFER) return {RegisterFile::CB, translation.target.traits.special_register_number};

  IrOperand storage = named_register(translation, source);
  if (source.type == Type::CONSTANT_BUFFER) {
    // Buffer numbers in the program are relative to the resource base, and it is the sum that is
    // marked as used and read. With a base of 4, buffer 2 becomes 6.
    storage.number += translation.resource_bases().constant_buffer;
    mark_constant_buffer_used(translation.unit.compiler(), storage.number);
  }
  return storage;
}

// Inputs of primitives

IrOperand vertex_address(const Translation& translation, int vertex) {
  const InputSlot slot = translation.target.primitive_input(vertex);
  return {RegisterFile::SI, slot.index, slot.swizzle};
}

// The addresses of the vertices stand in consecutive physical registers, from this one, so that an index can pick one.
constexpr int FIRST_VERTEX_REGISTER = 2;

IrOperand pin_vertex_address(Translation& translation, CodeBuilder& code, int vertex) {
  ShaderUnit& unit = translation.unit;
  const int number = FIRST_VERTEX_REGISTER + vertex;
  // The number follows from the vertex, so a register that is taken cannot be replaced by another
  // one: the compile ends.
  if (!unit.physical.is_free(number)) unit.abort(ErrorCode::REGISTER_TAKEN);
  unit.physical.exclude_from_allocation(number);

  Register& pinned = unit.registers.get_register(RegisterFile::P, number);
  CodeBuilder(unit.entry()).emit(Opcode::REGISTER_DECL, pinned, {});
  code.move(into(pinned, X), vertex_address(translation, vertex));
  return pinned;
}

// Copies the address of each vertex of the primitive into its pinned register and ties the copies
// to gathers of up to three vertices. A later gather also takes the result of the one before, so
// the last one, which is returned, depends on all the copies. Six vertices give a gather of 0 to
// 2, then one of 3 to 5 and the first result.
IrInstruction& gather_vertices(Translation& translation) {
  constexpr int VERTEX_COUNTS[] = {1, 2, 3, 4, 6};
  constexpr int VERTICES_PER_GATHER = 3;
  const int count = VERTEX_COUNTS[number_of(translation.unit.layout.primitive)];

  CodeBuilder code(*translation.unit.entry().successor());
  IrInstruction* gather = nullptr;
  for (int first = 0; first < count; first += VERTICES_PER_GATHER) {
    // Made here but placed only after the loop below, since pinning the vertices emits the moves
    // that must come before the gather.
    IrInstruction& next = code.make(Opcode::VERTEX_GATHER, {RegisterFile::BLK, first / VERTICES_PER_GATHER}, {});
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

  Register& selected =
      index_relative_register(translation, add_index_offset(translation, vertex), FIRST_VERTEX_REGISTER);
  // The gather's result is a second source to make this read depend on it. Without it, nothing
  // would tie a read through an index to the moves that fill the pinned registers, and it could be
  // ordered ahead of them.
  return translation.code.scalar(Opcode::MOVE, {selected, *translation.vertex_gather->dest.value});
}

// In a pair of stages the inputs are not fetched: the stage before has left them in registers.
IrOperand declared_vertex_input(Translation& translation, int vertex, int number) {
  // Where the vertices share their inputs, the vertex is set to 0 before the search, so that reads
  // of different vertices find the same declaration.
  if (translation.target.traits.shares_vertex_inputs) vertex = 0;
  for (const IrInstruction* known : translation.vertex_input_declarations) {
    if (known->declaration.index == number && known->declaration.vertex == vertex) return *known->dest.value;
  }
  CodeBuilder code(translation.unit.entry());
  const IrOperand input = code.temporary();
  IrInstruction& declaration = code.emit(Opcode::VERTEX_INPUT_DECL, into(input), {});
  declaration.declaration.index = number;
  declaration.declaration.vertex = vertex;
  declaration.flags.clear(InstructionFlag::TAKES_NO_SLOT);
  translation.vertex_input_declarations.push_back(&declaration);
  return input;
}

IrOperand translate_2d_indexed_source(Translation& translation, const IndexPart& vertex, const IndexPart& input) {
  CodeBuilder& code = translation.code;
  if (!vertex.index && input.index) translation.target.note_window_read();
  if (!vertex.index && translation.unit.has_pairing_flag()) {
    if (!input.index) return declared_vertex_input(translation, vertex.offset(), input.offset());
    return code.compute(Opcode::INDEXED_READ, {IrOperand(RegisterFile::SMB, 0), add_index_offset(translation, input)});
  }

  IrOperand address = read_primitive_vertex_input(translation, vertex);
  if (input.index) {
    address = code.scalar(Opcode::INT_ADD, {address, add_index_offset(translation, input, LANES_PER_VECTOR_SHIFT)});
  }
  const IrOperand value = code.temporary();
  // An input that is chosen by an index is in the address already, constant part included, so the
  // number must be 0 here or that part would be added again.
  code.emit(Opcode::VERTEX_FETCH, into(value), {address}).fetch.input_number = input.index ? 0 : input.offset();
  return value;
}

// Emits no fetch: the result is a register addressed relative to base 0. The flag records which
// kind of input is reached in this way, vertex inputs or interpolants.
IrOperand translate_windowed_source(Translation& translation, const IndexPart& input) {
  translation.record.interface_flags.set(translation.unit.is_vertex() ? InterfaceFlag::VERTEX_INPUT_BY_INDEX
                                                                      : InterfaceFlag::INTERPOLANT_BY_INDEX);
  return index_relative_register(translation, add_index_offset(translation, input), 0);
}

// Inputs of patches

IrOperand translate_buffer_element_read(Translation& translation, const InputOperand& source, PatchPoints points) {
  // The first dimension picks the point and the second the vector within it, as a byte offset. A
  // source with one dimension cannot give both.
  if (!source.second) translation.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  const IrOperand point = element_index(translation, source);
  const IrOperand offset = element_index(translation, *source.second, BYTES_PER_VECTOR_SHIFT);
  return translation.memory.read_point(translation.code, points, point, offset);
}

std::optional<IrOperand> translate_input(Translation& translation, const InputOperand& source) {
  const ShaderUnit& unit = translation.unit;
  if (unit.kind == ShaderKind::HULL && unit.layout.phase == HullPhase::CONTROL_POINTS) {
    return translate_buffer_element_read(translation, source, PatchPoints::INPUT);
  }
  if (source.second) return translate_2d_indexed_source(translation, source, *source.second);
  if (source.index) return translate_windowed_source(translation, source);
  return std::nullopt;
}

}  // namespace

void place_indexed_access(Translation& translation, IrInstruction& access, int index_source, Type type,
                          const IndexPart& element) {
  const TargetDescription& target = translation.target;
  const bool by_loop = element.relative && element.relative->by_loop_counter;
  if (!target.flags.has_any({TargetFlag::BUFFERS_AND_ARRAYS, TargetFlag::ARRAYS_IN_REGISTERS})) {
    translation.unit.abort(ErrorCode::UNSUPPORTED);
  }
  // The loop counter is the one relative address that is accepted here; other run-time indices
  // have to come as an index register.
  if (element.relative && !by_loop) translation.unit.abort(ErrorCode::BAD_RELATIVE_ADDRESS);

  IrOperand index;
  if (by_loop) {
    translation.record.interface_flags.set(InterfaceFlag::ARRAY_BY_LOOP);
    index = loop_relative_register(translation, RegisterFile::TRI, element.immediate.value_or(0));
  } else {
    // Global memory counts in lanes, so its element 3 becomes index 12; for the other types the
    // element number stays as it is.
    index = element_index(translation, element, type == Type::GLOBAL ? LANES_PER_VECTOR_SHIFT : 0);
  }
  // The access is not placed yet, so a copy that is needed to straighten the swizzle still lands
  // before it.
  if (!target.accepts_operand_swizzle(access, index_source, index.swizzle)) index = translation.code.copy(index);
  access.set_source(index_source, index);
  translation.code.place(access);
}

IrOperand translate_indexed_source(Translation& translation, const InputOperand& source) {
  CodeBuilder& code = translation.code;
  const IndexPart& element = source.second ? *source.second : source;
  const IrOperand value = code.temporary();

  if (source.type == Type::IMMEDIATE_BUFFER) {
    IrInstruction& read = code.make(Opcode::IMMEDIATE_BUFFER_READ, into(value), {});
    read.set_source(2, {RegisterFile::ICB, -1});  // The buffer as a whole.
    place_indexed_access(translation, read, 1, source.type, element);
    return value;
  }

  const IrOperand storage = indexed_storage(translation, source);
  const bool is_buffer = is_one_of(storage.file, RegisterFile::CB, RegisterFile::CF_INDEX);
  // Here the storage is the first source and the element the second; the immediate buffer's read
  // above has them the other way round.
  IrInstruction& read =
      code.make(is_buffer ? Opcode::CONSTANT_BUFFER_READ : Opcode::INDEXED_READ, into(value), {storage});
  read.index.array = storage.file == RegisterFile::CF_INDEX ? source.offset() : storage.number;
  place_indexed_access(translation, read, 2, source.type, element);
  return value;
}

std::optional<IrOperand> translate_special_source(Translation& translation, const InputOperand& source) {
  switch (source.type) {
    case Type::INPUT: return translate_input(translation, source);
    case Type::INPUT_ELEMENT: return translate_buffer_element_read(translation, source, PatchPoints::INPUT);
    case Type::OUTPUT_ELEMENT: return translate_buffer_element_read(translation, source, PatchPoints::OUTPUT);
    case Type::PATCH_CONSTANT:
      return translation.memory.read_patch_constant(translation.code,
                                                    element_index(translation, source, BYTES_PER_VECTOR_SHIFT));
    default: break;
  }
  // An element of the immediate buffer with a constant number yields nothing and is left to the
  // caller; only one chosen by an index needs a read.
  const bool indexed = is_memory_type(source.type) ||
                       is_one_of(source.type, Type::CONSTANT_BUFFER, Type::THIS_BUFFER) ||
                       (source.type == Type::IMMEDIATE_BUFFER && source.index);
  return indexed ? std::optional(translate_indexed_source(translation, source)) : std::nullopt;
}

}  // namespace tessu::compiler
