/*
 * Plays the host for one compile result. execute fills the constants from the environment first
 * and from the result's own lists second, checks that the fetch patches land on their fetches,
 * runs the vertex or the pixel stage, and names the raw exports as slots. An error at one of these
 * steps ends the work with empty results. results_of and observable key memory without its stream,
 * so that a compiled run and a reduced reference run can be compared lane by lane.
 */
#include "tests/models/execution/execution.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <utility>

#include "platform/host/paintwren/microcode/executor.h"
#include "tests/models/microcode/printer.h"

namespace tessu::test {
namespace {

namespace gpu = host::gpu;
using Usage = Slot::Usage;
using Tables = ResultConstantTables<ResultConstantEntry>;

// Patches locate a fetch in bytes, while check_patches needs an index into the program's work
// words: offset 36 is word 3.
constexpr size_t WORK_WORD_BYTES = 12;
// With five bits the mask is 31, so input 33 is patched in as resource 1.
constexpr int RESOURCE_BITS = 5;

// Copies the range, so callers may loop over a temporary. A count of 0 gives an empty vector.
template <typename Entry>
std::vector<Entry> rows(const Entry* first, uint32_t count) {
  return {first, first + count};
}

// The type picks both the row of entries and its count, so one helper serves the tables of single
// entries and those of whole vectors.
template <typename Entry>
std::vector<Entry> rows(const ResultConstantTables<Entry>& tables, int type) {
  return rows(tables.entries[type], tables.counts[type]);
}

std::vector<ResultConstantEntry> literals_of(const CompileResult& compiled) {
  return rows(compiled.literal_constants().entries, compiled.literal_constants().count);
}

// A vertex result lists what it writes and a pixel result what it reads; the same count measures
// either list.
std::vector<LinkageRecord> linkage_of(const CompileResult& compiled) {
  return rows(compiled.has_vertex_info() ? compiled.vertex.outputs : compiled.pixel.inputs, compiled.linkage_count);
}

Slot slot_of(const LinkageRecord& record) { return {static_cast<Usage>(record.usage), record.usage_index}; }

// A lane counts as carried unless its selector is marked unused.
gpu::Lanes lanes_of(const LinkageRecord& record) {
  gpu::Lanes lanes = gpu::NO_LANES;
  for (int lane = 0; lane < gpu::LANE_COUNT; ++lane) {
    if (record.selectors[lane] != LINKAGE_CHANNEL_UNUSED) lanes |= gpu::lane_bit(lane);
  }
  return lanes;
}

// Writes a lane only if the value defines it and the mask admits it. Other lanes keep what they
// had, so a lane that was not written stays empty instead of turning into 0, and repeated merges
// into one slot add up.
void merge(LaneValues& into, const gpu::Value& value, gpu::Lanes lanes = gpu::ALL_LANES) {
  for (int lane = 0; lane < gpu::LANE_COUNT; ++lane) {
    if (gpu::has_lane(value.defined & lanes, lane)) into[lane] = value.lanes[lane];
  }
}

// Components 0, 1 and 2 are count, start and step. Component 3 has no place in a loop constant and
// is dropped, which lets callers pass all four lanes of a vector.
void load_loop_word(gpu::LoopConstant& loop, uint32_t component, uint32_t value) {
  int32_t* const words[] = {&loop.count, &loop.start, &loop.step};
  if (component < std::size(words)) *words[component] = static_cast<int32_t>(value);
}

// The value a host would put in a literal register. Both window offsets stand as 1. An export
// address keeps its number as the bits of a float, so it is decoded before it is cut to an
// integer. Kinds not named here give 0.
float literal_value(const ResultConstantEntry& entry) {
  if (entry.kind == ConstantKind::FLOAT) return float_of(entry.value);
  if (entry.kind == ConstantKind::WINDOW_OFFSET_X || entry.kind == ConstantKind::WINDOW_OFFSET_Y) return 1;
  const bool is_address = entry.kind == ConstantKind::MEMORY_EXPORT_ADDRESS;
  return is_address ? gpu::stream_address_literal(static_cast<uint32_t>(float_of(entry.value)))[0] : 0;
}

// An integer or a boolean is loaded only when the result calls it used; a float may be reached through an index.
void load_callers_constants(gpu::Constants& constants, const ConstantUsage& used, const Environment& environment) {
  for (int i = 0; i < Environment::FLOAT_CONSTANT_COUNT; ++i) constants.floats[i] = environment.constants[i];
  for (int i = 0; i < Environment::INTEGER_CONSTANT_COUNT; ++i) {
    const auto& [count, start, step, unused] = environment.integers[i];
    if (used.integers.test(i)) constants.loops[i] = {count, start, step};
  }
  for (int i = 0; i < Environment::BOOLEAN_CONSTANT_COUNT; ++i) {
    // A boolean that the result does not list as used stays false even if the environment sets it.
    constants.booleans[i] = used.booleans.test(i) && environment.booleans[i];
  }
}

// Must run after load_callers_constants, because a constant that the program defines itself
// replaces the caller's in the same register.
std::string load_listed_constants(gpu::Constants& constants, const CompileResult& compiled) {
  for (const ResultConstantEntry& entry : literals_of(compiled)) {
    constants.literals.at(entry.register_number)[entry.component] = literal_value(entry);
  }
  for (uint32_t component = 0; component < gpu::LANE_COUNT; ++component) {
    for (const ResultConstantVector& vector : rows(compiled.constant_vectors, Tables::FLOATS)) {
      constants.floats.at(vector.register_number)[component] = float_of(vector.values[component]);
    }
    for (const ResultConstantVector& vector : rows(compiled.constant_vectors, Tables::INTEGERS)) {
      load_loop_word(constants.loops.at(vector.register_number), component, vector.values[component]);
    }
  }
  // The first of the vector's values decides; a value other than 0 is true.
  for (const ResultConstantVector& vector : rows(compiled.constant_vectors, Tables::BOOLEANS)) {
    constants.booleans.set(vector.register_number, vector.values[0] != 0);
  }
  // Checked before the entries are loaded, since the value of such an entry is not itself a loop
  // word.
  if (leaves_loop_counts_to_host(compiled)) return "a loop constant is left to the host";
  for (const ResultConstantEntry& entry : rows(compiled.constant_entries, Tables::INTEGERS)) {
    load_loop_word(constants.loops.at(entry.register_number), entry.component, entry.value);
  }
  return "";
}

// A word has room for the low bits of an input number only.
uint32_t resource_of(const ResultOutputEntry& patch) { return patch.input_number & ((1 << RESOURCE_BITS) - 1); }

// Answers the program's fetches and samples from the environment. It keeps a reference, so the
// environment must outlive it. The map leads from the shortened resource in a word back to the
// full input number of the patch.
class EnvironmentResources : public gpu::Resources {
 public:
  EnvironmentResources(const CompileResult& compiled, const Environment& environment) : environment_(environment) {
    // The patches belong to the vertex half of a result, so for a pixel program the map stays
    // empty.
    if (!compiled.has_vertex_info()) return;
    for (const ResultOutputEntry& patch :
         rows(compiled.vertex.vertex_fetch_patches, compiled.vertex.vertex_fetch_patch_count)) {
      attached_[resource_of(patch)] = patch.input_number;
    }
  }

  gpu::Float4 fetch_vertex(uint32_t input, uint32_t /*index*/) override {
    // The index plays no part, as the environment holds the inputs of a single vertex. A resource
    // without a patch reads the default value.
    return attached_.count(input) ? environment_.input({Usage::ELEMENT, attached_[input]}) : DEFAULT_VALUE;
  }
  gpu::Float4 sample(const gpu::SampleRequest& request) override {
    return environment_.sample(request.sampler, request.coordinates[0], request.coordinates[1]);
  }

 private:
  const Environment& environment_;
  std::map<uint32_t, int> attached_;
};

// Makes sure that a host following the patches would change the vertex fetches they mean. An
// offset past the program, a word of another kind and a different resource all count as a miss,
// and the first miss is reported.
std::string check_patches(const VertexProgramInfo& info, const gpu::Program& program) {
  for (const ResultOutputEntry& patch : rows(info.vertex_fetch_patches, info.vertex_fetch_patch_count)) {
    const size_t address = patch.byte_offset / WORK_WORD_BYTES;
    const auto* word =
        address < program.work().size() ? std::get_if<gpu::FetchWord>(&program.work()[address]) : nullptr;
    if (!word || word->opcode != gpu::FetchOpcode::VERTEX || word->resource != resource_of(patch)) {
      return "the patch of input " + std::to_string(patch.input_number) + " misses its fetch";
    }
  }
  return "";
}

// The position in the vector is the register number. Inputs in registers 0 and 2 give three
// elements, of which number 1 is left as constructed.
std::vector<gpu::Value> interpolants_of(const CompileResult& compiled, const Environment& environment) {
  std::vector<gpu::Value> registers;
  for (const LinkageRecord& input : linkage_of(compiled)) {
    registers.resize(std::max<size_t>(registers.size(), input.register_number + 1));
    // Merged by lanes, so that two inputs can share a register.
    registers[input.register_number].merge(gpu::Value::of(environment.input(slot_of(input))), lanes_of(input));
  }

  // What the hardware generates comes whole. The result says where the window position goes; the rest follows.
  if (const PixelStatistics& statistics = compiled.pixel.statistics; statistics.reads_window_position) {
    registers.resize(std::max<size_t>(registers.size(), statistics.window_position_register + 1));
    registers[statistics.window_position_register] =
        gpu::Value::of(environment.input(test::slot_of(il::RegisterType::WINDOW_POSITION)));
  }
  // Has to come after the resizes above: the parameter takes the first register behind those
  // already filled.
  if (environment.inputs.count(PARAMETER_SLOT)) registers.push_back(gpu::Value::of(environment.input(PARAMETER_SLOT)));
  return registers;
}

Results results_of(const gpu::Results& run, const CompileResult& compiled, const CompileResult* pixel) {
  Results results;
  results.killed = run.killed;
  // The stream is written as 0, just as observable does. Later writes to the same element and slot
  // overwrite the lanes they define.
  for (const gpu::MemoryWrite& write : run.memory_writes) {
    merge(results.memory[{0, static_cast<int>(write.element), static_cast<int>(write.slot)}], write.value);
  }

  if (!compiled.has_vertex_info()) {
    for (int i = 0; i < gpu::COLOUR_EXPORT_COUNT; ++i) {
      merge(results.outputs[{Usage::PIXEL_COLOUR, i}], run.exports[gpu::EXPORT_COLOUR + i]);
    }
    merge(results.outputs[{Usage::DEPTH}], run.exports[gpu::EXPORT_DEPTH]);
    return results;
  }

  merge(results.outputs[{Usage::POSITION}], run.exports[gpu::EXPORT_POSITION]);
  merge(results.outputs[{Usage::POINT_SIZE}], run.exports[gpu::EXPORT_POINT_SIZE]);
  // With a pixel program the names come from its inputs: if it expects a slot in register 2,
  // export 2 is reported under that slot.
  for (const LinkageRecord& record : linkage_of(pixel ? *pixel : compiled)) {
    // These two were taken from their own exports above; merging an interpolant register over them
    // would spoil them.
    if (record.usage == LinkageUsage::POSITION || record.usage == LinkageUsage::POINT_SIZE) continue;
    merge(results.outputs[slot_of(record)], run.exports.at(record.register_number), lanes_of(record));
  }
  return results;
}

}  // namespace

// The compiled program is judged by its result alone, so a constant, patch or kill that the result
// misstates surfaces as an error or as a wrong output.
Execution execute(const CompileResult& compiled, const Environment& environment, const CompileResult* pixel,
                  gpu::Company company) {
  const gpu::Program program(compiled.program_words, compiled.program_size);
  gpu::Constants constants;
  load_callers_constants(constants, compiled.constants_used, environment);
  std::string error = load_listed_constants(constants, compiled);
  if (error.empty() && compiled.has_vertex_info()) error = check_patches(compiled.vertex, program);
  if (!error.empty()) return {{}, error};

  EnvironmentResources resources(compiled, environment);
  gpu::Executor executor(program, constants, resources, gpu::Executor::DEFAULT_STEP_LIMIT, company);
  const auto run_stage = [&]() -> const gpu::Results& {
    // Inputs are float vectors, so an index travels in the first lane and is converted back.
    const auto index = [&](int number) { return static_cast<uint32_t>(environment.input({Usage::INDEX, number})[0]); };
    if (compiled.has_vertex_info()) {
      return executor.run_vertex(index(il::VERTEX_INDEX_REGISTER), index(il::STREAM_INDEX_REGISTER));
    }
    const std::vector<gpu::Value> interpolants = interpolants_of(compiled, environment);
    return executor.run_pixel(interpolants.data(), interpolants.size());
  };

  const gpu::Results& run = run_stage();
  if (!run.error.empty()) return {{}, run.error, run.steps > gpu::Executor::DEFAULT_STEP_LIMIT};
  // The outputs are discarded even if they look right, because the value read depended on when the
  // fetch finished.
  if (run.unserialised_reads != 0) return {{}, "a word reads a fetched value without waiting for it"};
  // A result that announces a kill may still run without one; the reverse is an error.
  if (run.killed && !compiled.pixel.kill_used) return {{}, "the result does not own up to its kill"};
  return {results_of(run, compiled, pixel), ""};
}

// One entry of another kind among the integer constants is enough. Without entries the answer is
// no.
bool leaves_loop_counts_to_host(const CompileResult& compiled) {
  const std::vector<ResultConstantEntry> entries = rows(compiled.constant_entries, Tables::INTEGERS);
  return std::any_of(entries.begin(), entries.end(),
                     [](const ResultConstantEntry& entry) { return entry.kind != ConstantKind::INTEGER; });
}

Results observable(const Results& results, const CompileResult* pixel) {
  Results seen{results.outputs, {}, results.killed};
  for (const auto& [address, lanes] : results.memory) seen.memory[{0, address.vertex, address.slot}] = lanes;
  // Unlinked, every output counts as seen.
  if (!pixel) return seen;

  // Position and point size are kept whole even though the pixel program does not list them as
  // inputs.
  std::map<Slot, gpu::Lanes> read = {{{Usage::POSITION}, gpu::ALL_LANES}, {{Usage::POINT_SIZE}, gpu::ALL_LANES}};
  // Several inputs may read different lanes of one slot, hence the union.
  for (const LinkageRecord& input : linkage_of(*pixel)) read[slot_of(input)] |= lanes_of(input);
  for (auto& [slot, lanes] : seen.outputs) {
    for (int lane = 0; lane < gpu::LANE_COUNT; ++lane) {
      // A slot that the pixel program does not name has no lanes here and is emptied whole. If it
      // reads only the first two lanes of a slot, the last two are reset.
      if (!gpu::has_lane(read[slot], lane)) lanes[lane].reset();
    }
  }
  return seen;
}

std::string to_string(const CompileResult& compiled) {
  std::ostringstream text;
  text << print_microcode(compiled.program_words, compiled.program_size);
  // No register has this number, so the first literal prints its heading.
  int last_register = -1;
  for (const ResultConstantEntry& entry : literals_of(compiled)) {
    // The exchange compares with the previous register and stores the new one, which is then
    // printed. Entries for registers 4, 4 and 5 give one k4 with two values and one k5.
    if (std::exchange(last_register, entry.register_number) != entry.register_number) text << "  k" << last_register;
    text << ' ' << literal_value(entry);
  }
  text << '\n';
  for (const LinkageRecord& record : linkage_of(compiled)) {
    text << "  " << to_string(slot_of(record)) << " in " << int{record.register_number} << ';';
  }
  return text.str() + '\n';
}

}  // namespace tessu::test
