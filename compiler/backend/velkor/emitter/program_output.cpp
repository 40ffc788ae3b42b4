// What the host needs besides the words: how to set the processor up for the program, and where its inputs and
// outputs lie.
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/registers/allocated_registers.h"

namespace tessu::compiler {
namespace {

constexpr uint32_t EXPORTS_ONE_COLOUR = 2;

// With more than one of the three the processor has no mode to offer.
VertexMode vertex_mode(bool point_size, bool fog_factor, bool writes_memory) {
  // None of the three gives this mode as well.
  if (point_size + fog_factor + writes_memory != 1) return VertexMode::POSITION_ONLY;
  if (point_size) return VertexMode::POINT_SIZE;
  return fog_factor ? VertexMode::FOG_FACTOR : VertexMode::MEMORY_EXPORT;
}

template <typename Record>
void write_selectors(Record& record, const InterfaceDeclaration& declaration) {
  // A declared lane selects itself. With only x and y declared, the selectors are 0, 1, unused,
  // unused.
  for (int lane : ALL_LANES) record.selectors[lane] = declaration.channels.has(lane) ? lane : LINKAGE_CHANNEL_UNUSED;
}

LinkageRecord linkage_record(const InterfaceDeclaration& declaration) {
  LinkageRecord record{declaration.usage, static_cast<int8_t>(declaration.usage_index),
                       static_cast<int8_t>(declaration.register_number)};
  write_selectors(record, declaration);
  return record;
}

// Appends the records in the order of the declarations. The number of inputs must have been
// checked before, as write_program_output does.
void write_pixel_inputs(PixelProgramInfo& info, const ProgramInterface& program) {
  for (const InterfaceDeclaration& input : program.inputs) {
    LinkageRecord& record = info.inputs[info.input_count++] = linkage_record(input);
    record.flags = static_cast<uint8_t>(LinkageRecord::Default::encode(input.default_value) |
                                        LinkageRecord::AuxFlag::encode(input.aux_flag) |
                                        LinkageRecord::InvertedFlag::encode(input.inverted_flag));
  }
}

// The records take the place of the presets from which they learn their usages.
void write_vertex_inputs(VertexProgramInfo& info, const ProgramInterface& program) {
  // Presets are found by register number, but records are stored in order of declaration, so they
  // are gathered here first. If register 1 were declared before register 0, writing in place would
  // overwrite preset 0 before it was read.
  VertexInputRecord records[MAX_VERTEX_INPUTS];
  for (const InterfaceDeclaration& input : program.inputs) {
    const VertexInputRecord& preset = info.inputs[input.register_number];
    VertexInputRecord& record = records[info.input_count++];
    record = {preset.usage, preset.usage_index, static_cast<int8_t>(input.extra),
              static_cast<int8_t>(input.register_number)};
    write_selectors(record, input);
  }
  for (uint32_t i = 0; i < info.input_count; ++i) info.inputs[i] = records[i];
}

void write_vertex_outputs(VertexProgramInfo& info, const ProgramInterface& program) {
  for (const InterfaceDeclaration& output : program.outputs) {
    LinkageRecord& record = info.outputs[info.output_count++] = linkage_record(output);
    if (output.usage != LinkageUsage::FOG) continue;
    // Fog is a single value, so all four lanes read x.
    for (int32_t& selector : record.selectors) selector = X;
  }
}

}  // namespace

// Fills in the statistics from what earlier steps left in the target's program record, so it must
// run after the words are finished.
void GpuTarget::publish_program_info(ShaderUnit& unit) {
  // Registers count from 0, so 3 in use make 2 the highest. A program that uses none still reports
  // 0.
  const int highest_register = max(registers_used(unit) - 1, 0);
  CompileResult& result = compiler_.result();

  if (!unit.is_vertex()) {
    PixelStatistics& statistics = result.pixel.statistics;
    // Generated parameters take one register more, beyond those that the program itself uses.
    statistics.highest_register = program.generates_parameters ? highest_register + 1 : highest_register;
    statistics.begins_with_fetch = program.begins_with_fetch;
    statistics.reads_window_position = program.reads_window_position;
    statistics.export_mode = EXPORTS_ONE_COLOUR;
    statistics.window_position_register = program.window_position_register;
    statistics.generates_parameters = program.generates_parameters;
    return;
  }

  const bool writes_memory = program.writes_position_to_memory;
  // A point size from the vertex counts as a fog factor here, so with no other extra output it
  // selects FOG_FACTOR.
  const bool fog_factor = unit.exports.fog_factor || program.point_size_from_vertex;
  VertexStatistics& statistics = result.vertex.statistics;
  statistics.export_count = program.export_count;
  statistics.highest_register = highest_register;
  statistics.begins_with_fetch = program.begins_with_fetch;
  statistics.mode = vertex_mode(unit.exports.point_size != nullptr, fog_factor, writes_memory);
  statistics.writes_memory = writes_memory;
}

// The size is checked before the copy, because the result has room for MAX_PROGRAM_WORDS only. The
// size is stored in bytes: 30 words make 120.
void GpuTarget::write_program_output(ShaderUnit& unit, Span<const uint32_t> words) {
  if (words.size() > MAX_PROGRAM_WORDS) unit.abort(ErrorCode::PROGRAM_TOO_LONG);
  CompileResult& result = compiler_.result();
  result.program_size = words.size() * sizeof(uint32_t);
  std::memcpy(result.program_words, words.begin(), result.program_size);

  if (unit.is_vertex()) {
    write_vertex_inputs(result.vertex, program);
    write_vertex_outputs(result.vertex, program);
    // Linkage is what passes between the two stages, so a vertex program counts its outputs and a
    // pixel program its inputs.
    result.linkage_count = result.vertex.output_count;
  } else {
    // This must come before write_pixel_inputs, which fills the records without a check.
    if (program.inputs.count > MAX_LINKAGE_RECORDS) unit.abort(ErrorCode::INTERFACE_LIMIT);
    write_pixel_inputs(result.pixel, program);
    result.linkage_count = result.pixel.input_count;
  }
}

}  // namespace tessu::compiler
