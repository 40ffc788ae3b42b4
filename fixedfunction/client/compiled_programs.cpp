/*
 * Translates a finished compile into the records that the render library takes. The two read
 * functions run once the compiler has filled in a program's result: each copies the statistics
 * into the library's info record, derives its own stage's tables, and ends in read_constants. That
 * allocates the constant list and has rebuild_constant_list merge the compiler's entries into it.
 * inputs_of takes the linkage records out of a compiled pixel program, so that a vertex program
 * can be compiled against them; the pixel program therefore comes first.
 */
#include "fixedfunction/client/compiled_programs.h"

#include <algorithm>

namespace tessu::fft {
namespace {

// The values start at zero, so a component for which the compiler gives no entry reads as zero.
ProgramConstant blank_constant(const ResultConstantEntry& entry) {
  using Type = ProgramConstant::Type;
  using Class = ProgramConstant::Class;
  const auto of = [&](Type type, Class constant_class) {
    return ProgramConstant{type, 1, constant_class, static_cast<uint32_t>(entry.register_number), {}};
  };
  switch (entry.kind) {
    case ConstantKind::INTEGER: return of(Type::INTEGER, Class::ORDINARY);
    case ConstantKind::BOOLEAN: return of(Type::BOOLEAN, Class::ORDINARY);
    case ConstantKind::WINDOW_OFFSET_X:
    case ConstantKind::WINDOW_OFFSET_Y: return of(Type::FLOAT, Class::SPECIAL);
    case ConstantKind::MEMORY_EXPORT_ADDRESS: return of(Type::FLOAT, Class::STATE);
    default: return of(Type::FLOAT, Class::ORDINARY);
  }
}

// The old list is dropped before anything else, so a program without literals, or one whose
// allocation fails, ends with a null list and a count of zero that agree.
bool read_constants(CompiledProgram& program) {
  const LiteralConstants& literals = program.result.literal_constants();
  program.constant_list = nullptr;
  program.constant_list_count = 0;
  if (literals.count == 0) return true;

  // Entries are merged and never split, so one record for each entry is always room enough.
  program.constant_list = make_mu_array<ProgramConstant>(literals.count);
  if (!program.constant_list) return false;
  program.constant_list_count = rebuild_constant_list(literals.entries, literals.count, program.constant_list.get());
  return true;
}

void note_input(CompiledPixelProgram& program, const LinkageRecord& input) {
  constexpr uint32_t MASK_BITS = 32;
  // The cast turns a negative number into a large one: -1 becomes 255 and fails both limits, so an
  // unset register neither shifts the mask nor indexes the array.
  const auto is_below = [](int8_t number, uint32_t limit) { return static_cast<uint8_t>(number) < limit; };
  if (input.usage == LinkageUsage::COLOUR && is_below(input.register_number, MASK_BITS)) {
    // A colour in register 1 turns 0xFFFFFFFF into 0xFFFFFFFD.
    program.shade_mask &= ~(1u << input.register_number);
  }
  // A stage's coordinates are the interpolant of its own number.
  if (input.usage == LinkageUsage::GENERIC && is_below(input.usage_index, STAGE_COUNT)) {
    program.coordinate_registers[input.usage_index] = +input.register_number;
  }
}

// The first patch for the input wins, and an input without one gets an empty patch. The entry is
// reinterpreted bit for bit, so its layout must stay that of a FetchPatch.
FetchPatch fetch_of(const VertexProgramInfo& vertex, int32_t input) {
  for (uint32_t index = 0; index < vertex.vertex_fetch_patch_count; ++index) {
    const ResultOutputEntry& patch = vertex.vertex_fetch_patches[index];
    if (patch.input_number == input) return bit_cast<FetchPatch>(patch);
  }
  return {};
}

}  // namespace

PixelInputs inputs_of(const CompiledPixelProgram& program) {
  const PixelProgramInfo& pixel = program.result.pixel;
  PixelInputs inputs{};
  inputs.count = std::min<uint32_t>(pixel.input_count, MAX_LINKAGE_RECORDS);
  std::copy_n(pixel.inputs, inputs.count, inputs.records);
  return inputs;
}

bool read_pixel_result(CompiledPixelProgram& program) {
  const PixelProgramInfo& pixel = program.result.pixel;
  const PixelStatistics& statistics = pixel.statistics;
  program.info = {{statistics.highest_register, statistics.begins_with_fetch, statistics.reads_window_position,
                   statistics.window_position_register, statistics.export_mode, statistics.reserved,
                   statistics.generates_parameters}};

  // note_input only clears bits and fills in registers that it finds, so both must be reset before
  // the loop, or a program read a second time would keep traces of the first.
  program.shade_mask = CompiledPixelProgram::ALL_INTERPOLATED;
  program.coordinate_registers.fill(CompiledPixelProgram::NO_REGISTER);
  for (uint32_t index = 0; index < pixel.input_count; ++index) note_input(program, pixel.inputs[index]);
  return read_constants(program);
}

bool read_vertex_result(CompiledVertexProgram& program) {
  const VertexProgramInfo& vertex = program.result.vertex;
  const VertexStatistics& statistics = vertex.statistics;
  // A program that processes vertices is reported as writing memory, whatever the statistics say.
  program.info = {{statistics.highest_register, statistics.begins_with_fetch, statistics.export_count,
                   number_of(statistics.mode), program.processes_vertices ? 1 : statistics.writes_memory}};

  for (uint32_t input = 0; input < PW_VERTEX_INPUT_COUNT; ++input) {
    // The remap is the identity: input 5 is fed from attribute 5, whether or not the program reads
    // it.
    program.attribute_remap[input] = {{}, input, input, 0};
    program.fetches[input] = fetch_of(vertex, input);
  }
  return read_constants(program);
}

uint32_t rebuild_constant_list(const ResultConstantEntry* entries, uint32_t count, ProgramConstant* list) {
  ProgramConstant* end = list;
  // Entries for 5.x, 5.y and 6.x give two records: the first entry opens register 5, the second
  // finds it and adds y, and the third opens register 6.
  for (const ResultConstantEntry* entry = entries; entry != entries + count; ++entry) {
    const ProgramConstant blank = blank_constant(*entry);
    ProgramConstant* constant = std::find_if(
        list, end, [&](const ProgramConstant& listed) { return listed.register_number == blank.register_number; });
    // `constant` still points at the slot just filled after `end` has moved on, so the store below
    // serves new and known registers alike.
    if (constant == end) *end++ = blank;
    // A boolean has a single value, which goes in the first slot whatever component its entry
    // names.
    constant->values[blank.type == ProgramConstant::Type::BOOLEAN ? 0 : entry->component] = entry->value;
  }
  return end - list;
}

}  // namespace tessu::fft
