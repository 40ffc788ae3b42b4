/*
 * Reads and writes single elements of arrays, constant buffers and memory. Both directions follow
 * one path: the public function resolves the storage to a file and number, makes the instruction
 * unplaced, and hands it to place_indexed_access. That helper checks the target, works out the
 * index, sets it as a source and only then places the instruction. The order matters: the swizzle
 * check needs the instruction to exist, and the code that computes the index has to come before it
 * in the block.
 */
#include "compiler/frontend/operands/elements.h"

#include "compiler/core/context/result_writers.h"
#include "compiler/frontend/operands/input_registers.h"

namespace tessu::compiler {
namespace {

using Type = il::RegisterType;

// Source 1 is the storage in a read and the value in a write, so the index is source 2 in both.
// The immediate buffer read is the exception: its index is source 1 and the buffer source 2.
constexpr int INDEX_SOURCE = 2;
constexpr int BUFFER_INDEX_REGISTER = 1;
constexpr IrOperand WHOLE_IMMEDIATE_BUFFER{RegisterFile::ICB, -1};

// Chooses a buffer at run time.
IrOperand load_address_register(Translation& translation, const IndexPart& part) {
  CodeBuilder& code = translation.code;
  const IrOperand address(RegisterFile::AR, 0);
  const IrOperand buffer(RegisterFile::CF_INDEX, BUFFER_INDEX_REGISTER);
  // The constant part of the buffer number is left out of the address, because
  // translate_indexed_source puts it in the instruction's index.array. For buffer r1.x + 3 the
  // address register gets r1.x and index.array gets 3; adding it here too would count it twice.
  IndexPart without_offset = part;
  without_offset.immediate.reset();
  code.emit(Opcode::INDEXED_COPY, into(address), {add_index_offset(translation, without_offset)}).index.conversion =
      IndexConversion::NONE;
  code.emit(Opcode::SET_RESOURCE_INDEX, into(buffer), {splat(address, X)});
  return buffer;
}

IrOperand indexed_storage(Translation& translation, const InputOperand& source) {
  if (source.second && source.index) return load_address_register(translation, source);
  if (source.type == Type::THIS_BUFFER) return {RegisterFile::CB, translation.target.traits.special_register_number};

  IrOperand storage = named_array(translation, source);
  if (source.type == Type::CONSTANT_BUFFER) {
    // The base has to be added before the buffer is marked, so that the mark lands on the number
    // that the read will use.
    storage.number += translation.resource_bases().constant_buffer;
    mark_constant_buffer_used(translation.unit.compiler(), storage.number);
  }
  return storage;
}

// Global memory is addressed by lane.
void place_indexed_access(Translation& translation, IrInstruction& access, int index_source,
                          const InputOperand& operand) {
  const IndexPart& element = operand.element();
  const TargetDescription& target = translation.target;
  const bool by_loop = element.relative && element.relative->by_loop_counter;
  if (!target.flags.has_any({TargetFlag::BUFFERS_AND_ARRAYS, TargetFlag::ARRAYS_IN_REGISTERS})) {
    translation.unit.abort(ErrorCode::UNSUPPORTED);
  }
  if (element.relative && !by_loop) translation.unit.abort(ErrorCode::BAD_RELATIVE_ADDRESS);

  IrOperand index;
  if (by_loop) {
    index = loop_relative_register(translation, RegisterFile::TRI, element.immediate.value_or(0));
  } else {
    // Global memory counts in lanes and the program in vectors, so with four lanes to a vector
    // element 3 becomes index 12. The loop path above applies no such shift.
    index = element_index(translation, element, operand.type == Type::GLOBAL ? LANES_PER_VECTOR_SHIFT : 0);
  }
  if (!target.accepts_operand_swizzle(access, index_source, index.swizzle)) index = translation.code.copy(index);
  access.set_source(index_source, index);
  translation.code.place(access);
}

}  // namespace

bool is_element(const InputOperand& source) {
  return is_memory_type(source.type) || is_one_of(source.type, Type::CONSTANT_BUFFER, Type::THIS_BUFFER) ||
         (source.type == Type::IMMEDIATE_BUFFER && source.index);
}

IrOperand translate_indexed_source(Translation& translation, const InputOperand& source) {
  CodeBuilder& code = translation.code;
  const IrOperand value = code.temporary();

  if (source.type == Type::IMMEDIATE_BUFFER) {
    IrInstruction& read = code.make(Opcode::IMMEDIATE_BUFFER_READ, into(value), {});
    read.set_source(2, WHOLE_IMMEDIATE_BUFFER);
    place_indexed_access(translation, read, 1, source);
    return value;
  }

  const IrOperand storage = indexed_storage(translation, source);
  const bool is_buffer = is_one_of(storage.file, RegisterFile::CB, RegisterFile::CF_INDEX);
  IrInstruction& read =
      code.make(is_buffer ? Opcode::CONSTANT_BUFFER_READ : Opcode::INDEXED_READ, into(value), {storage});
  // A buffer chosen at run time has only the constant part of its number here; any other storage
  // has its whole number.
  read.index.array = storage.file == RegisterFile::CF_INDEX ? source.offset() : storage.number;
  place_indexed_access(translation, read, INDEX_SOURCE, source);
  return value;
}

void write_element(Translation& translation, const InputOperand& destination, const IrOperand& value, Lanes lanes) {
  const IrOperand storage = named_array(translation, destination);
  IrInstruction& write = translation.code.make(Opcode::INDEXED_WRITE, into(storage, lanes), {value});
  write.index.array = storage.number;
  place_indexed_access(translation, write, INDEX_SOURCE, destination);
  // Others can see all but the program's own arrays.
  if (destination.type != Type::INDEXED_TEMPORARY) translation.unit.add_root(write);
}

}  // namespace tessu::compiler
