/*
 * Fills two parts of the compile result: the sets of constants in use and the integer table. One
 * function looks at a single source of an instruction and marks its base register. The other turns
 * the loop parameters of a literal definition into a table entry, whose kind follows from which
 * parameters are present.
 */
#include "compiler/backend/target/constant_records.h"

#include "compiler/core/context/result_writers.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

constexpr int UNCAPPED_LOOP_COUNT = 255;

// A limit buffer decides first, and loop_count then plays no part; without one, limit_converted
// plays none. With neither buffer nor start register, a loop_count of 16 gives CAPPED_LOOP_LIMIT
// and 255 gives LOOP_LIMIT.
ConstantKind binding_kind(const LoopParams& loop) {
  using Kind = ConstantKind;
  if (loop.limit_buffer == LoopParams::NONE) {
    const bool capped = loop.loop_count != UNCAPPED_LOOP_COUNT;
    if (loop.start_register == LoopParams::NONE) return capped ? Kind::CAPPED_LOOP_LIMIT : Kind::LOOP_LIMIT;
    return capped ? Kind::CAPPED_LOOP_LIMIT_AND_START : Kind::LOOP_LIMIT_AND_START;
  }
  if (loop.start_buffer == LoopParams::NONE) {
    return loop.limit_converted ? Kind::LOOP_BUFFERED_LIMIT_CONVERTED : Kind::LOOP_BUFFERED_LIMIT;
  }
  return loop.limit_converted ? Kind::LOOP_BUFFERED_LIMIT_AND_START_CONVERTED : Kind::LOOP_BUFFERED_LIMIT_AND_START;
}

int or_zero(int field) { return field == LoopParams::NONE ? 0 : field; }

}  // namespace

void mark_indexed_constant_used(CompileResult& result, const IrInstruction& instruction, int i) {
  const IrInstruction* producer = instruction.producer(i);
  // Steps through one MIX to its first source, so that the base is looked up on the instruction
  // behind it.
  if (producer && producer->is(OpcodeCategory::MIX)) producer = producer->producer(1);
  if (!producer) return;

  const IndexKind kind = operand_index_kind(instruction, i);
  if (kind == IndexKind::CONSTANT_BY_LOOP) result.constants_used.indexed.set(instruction.source_index_value(i));
  if (kind == IndexKind::CONSTANT_BY_ADDRESS && producer->producer(2)) {
    result.constants_used.indexed.set(producer->producer(2)->dest.number);
  }
}

bool result_append_constant_binding(CompileResult& result, const IrInstruction& definition, int component) {
  const LoopParams& loop = *definition.literal().loop_params;
  ResultConstantEntry* entry = result_append_int_entry(result, {definition.dest.number, component}, binding_kind(loop));
  if (!entry) return false;

  entry->limit_channel = loop.limit_channel;
  entry->argument = loop.limit_register;
  entry->limit_buffer = loop.limit_buffer;
  // An absent start is stored as 0, the same as a start in register 0, so the entry's kind has to
  // tell them apart. The limit fields are stored as they are, NONE included.
  entry->start_channel = or_zero(loop.start_channel);
  entry->start_register = or_zero(loop.start_register);
  entry->start_buffer = or_zero(loop.start_buffer);

  // With a limit buffer the limit register is left unmarked. A start register is marked in either
  // case.
  if (loop.limit_buffer == LoopParams::NONE) result.constants_used.watched.set(loop.limit_register);
  if (loop.start_register != LoopParams::NONE) result.constants_used.watched.set(loop.start_register);
  return true;
}

}  // namespace tessu::compiler
