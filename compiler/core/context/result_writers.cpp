/*
 * Fills the compile result: the tables of constants and the records of which resources a program
 * uses. The rows of the constant tables lie in memory that the result merely points to, with a
 * fixed capacity, so a put can fail and says so by false or null. A reset comes first; it empties
 * the tables but keeps their memory. The functions that record resource use do nothing while a
 * pair of stages is compiled.
 */
#include "compiler/core/context/result_writers.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "compiler/core/context/shader_compiler.h"

namespace tessu::compiler {
namespace {

using Tables = ResultConstantTables<ResultConstantEntry>;

// Works on a copy, in which the row pointers and capacities survive and the counts become 0. The
// rows keep their old contents until append_row takes them again.
template <typename Entry>
ResultConstantTables<Entry> emptied(ResultConstantTables<Entry> tables) {
  std::fill(std::begin(tables.counts), std::end(tables.counts), 0);
  return tables;
}

// A new, cleared row; null when there is no room.
template <typename Entry>
Entry* append_row(ResultConstantTables<Entry>& tables, int type, int register_number) {
  // A table without memory counts as full. In both cases the count stays as it was.
  if (!tables.entries[type] || tables.counts[type] >= tables.capacities[type]) return nullptr;
  Entry& row = tables.entries[type][tables.counts[type]++];
  // Assigning the whole row wipes what an earlier compilation may have left in it.
  row = {register_number};
  return &row;
}

// Appends without a search, so each call takes a row of its own, even for a component that already
// has one.
ResultConstantEntry* append_entry(CompileResult& result, int type, ConstantComponent where, ConstantKind kind) {
  ResultConstantEntry* entry = append_row(result.constant_entries, type, where.register_number);
  if (!entry) return nullptr;
  entry->component = where.component;
  entry->kind = kind;
  return entry;
}

// Keeps one row per register. Values for x and z of register 5 land in values[0] and values[2] of
// the same row, and a full table still accepts components of a register that it holds.
ResultConstantVector* vector_of(CompileResult& result, int type, int register_number) {
  ResultConstantTables<ResultConstantVector>& tables = result.constant_vectors;
  for (uint32_t row = 0; row < tables.counts[type]; ++row) {
    if (tables.entries[type][row].register_number == register_number) return &tables.entries[type][row];
  }
  return append_row(tables, type, register_number);
}

// The owner picks the form: a constant of the compiler becomes an entry for a single component,
// with its kind, and another one becomes part of a whole vector, where the kind is not recorded.
// False means that there was no room and nothing was stored.
bool put_constant(CompileResult& result, int type, ConstantKind kind, ConstantComponent where, uint32_t value,
                  ConstantOwner owner) {
  if (owner == ConstantOwner::COMPILER) {
    ResultConstantEntry* entry = append_entry(result, type, where, kind);
    if (entry) entry->value = value;
    return entry != nullptr;
  }
  ResultConstantVector* vector = vector_of(result, type, where.register_number);
  if (vector) vector->values[where.component] = value;
  return vector != nullptr;
}

}  // namespace

void reset_result(CompileResult& result, ShaderKind kind) {
  // The tables and the vertex inputs are set aside first, because constructing the new result
  // overwrites them.
  const auto entries = emptied(result.constant_entries);
  const auto vectors = emptied(result.constant_vectors);
  VertexInputRecord presets[MAX_VERTEX_INPUTS] = {};
  // The inputs of a vertex program hold what the host has preset, so they outlive the reset. For
  // other kinds the cleared array is copied back instead.
  if (kind == ShaderKind::VERTEX) std::copy_n(result.vertex.inputs, MAX_VERTEX_INPUTS, presets);

  // In place: the record is too large for the device's stack.
  new (&result) CompileResult();
  // These assignments must follow the construction, which would otherwise wipe them.
  result.shader_kind = kind;
  result.target_kind = TargetKind::VELKOR;
  result.constant_entries = entries;
  result.constant_vectors = vectors;
  std::copy_n(presets, MAX_VERTEX_INPUTS, result.vertex.inputs);
}

// The float travels as its bit pattern, so it is stored without conversion.
bool result_put_float_constant(CompileResult& result, ConstantComponent where, uint32_t bits, ConstantOwner owner) {
  return put_constant(result, Tables::FLOATS, ConstantKind::FLOAT, where, bits, owner);
}

bool result_put_int_constant(CompileResult& result, ConstantComponent where, uint32_t value, ConstantOwner owner) {
  return put_constant(result, Tables::INTEGERS, ConstantKind::INTEGER, where, value, owner);
}

// The value is stored as 0 or 1.
bool result_put_bool_constant(CompileResult& result, ConstantComponent where, bool value, ConstantOwner owner) {
  return put_constant(result, Tables::BOOLEANS, ConstantKind::BOOLEAN, where, value, owner);
}

// Takes a row among the floats that carries a kind and an argument instead of a value. There is no
// owner to choose, since a vector row has no place for them.
bool result_append_constant_reference(CompileResult& result, ConstantComponent where, ConstantKind code, int argument) {
  ResultConstantEntry* entry = append_entry(result, Tables::FLOATS, where, code);
  if (entry) entry->argument = argument;
  return entry != nullptr;
}

// Hands out the row for the caller to complete. The answer is null when the table is full.
ResultConstantEntry* result_append_int_entry(CompileResult& result, ConstantComponent where, ConstantKind kind) {
  return append_entry(result, Tables::INTEGERS, where, kind);
}

// The count rises with every call, while marking the same number again leaves the set unchanged.
void result_mark_power_constant(CompileResult& result, int number) {
  ++result.power_constant_count;
  result.constants_used.watched.set(number);
}

void mark_resource_used(ShaderCompiler& compiler, int resource) {
  if (!compiler.compiles_stage_pair) compiler.result().resources_used.resources.set(resource);
}

void mark_sampler_used(ShaderCompiler& compiler, int sampler) {
  if (!compiler.compiles_stage_pair) compiler.result().resources_used.samplers.set(sampler);
}

void mark_constant_buffer_used(ShaderCompiler& compiler, int buffer) {
  if (!compiler.compiles_stage_pair) compiler.result().resources_used.constant_buffers.set(buffer);
}

// A kind beyond the table is ignored, which keeps the index within by_kind.
void mark_resource_kind_used(ShaderCompiler& compiler, TextureDimension kind, int resource) {
  if (compiler.compiles_stage_pair || number_of(kind) >= RESOURCE_KIND_COUNT) return;
  compiler.result().resources_used.by_kind[number_of(kind)].set(resource);
}

// Counts uses, where the marks above only note that there is one. Numbers outside 0 to
// MAX_RESOURCES - 1 are skipped.
void count_resource_use(ShaderCompiler& compiler, int resource) {
  if (compiler.compiles_stage_pair || resource < 0 || resource >= MAX_RESOURCES) return;
  ++compiler.result().resources_used.fetch_counts[resource];
}

void mark_resource_channel_used(ShaderCompiler& compiler, int channel, int resource) {
  if (!compiler.compiles_stage_pair) compiler.result().resource_flow.by_channel[channel].set(resource);
}

}  // namespace tessu::compiler
