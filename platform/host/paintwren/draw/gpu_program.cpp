/*
 * Records what the calls hand over and puts it together when a shader is built. Binaries and
 * linker data are stored in the program, loading the executable binds that program to the context,
 * and constants and samplers go straight into the context's bindings. The Shader constructor then
 * decodes the wanted binary if needed, copies a constant bank and lays the program's literals over
 * it, so it needs a bound program.
 */
#include "platform/host/paintwren/draw/gpu_program.h"

#include <algorithm>
#include <cstring>

#include "platform/host/paintwren/draw/control.h"

namespace tessu {
namespace host::gpu {
namespace {

struct ConstantList {
  const ProgramConstant* records;
  uint32_t count;
};

ConstantList constant_list_of(const LinkerData& data, PwShaderType type) {
  if (type == PwShaderType::PIXEL) return {data.pixel_constants, data.pixel_constant_count};
  if (type == PwShaderType::POSITION_ONLY) return {data.variant_constants, data.variant_constant_count};
  return {data.vertex_constants, data.vertex_constant_count};
}

template <typename Number>
std::array<Number, LANE_COUNT> values_of(const ProgramConstant& record) {
  std::array<Number, LANE_COUNT> values;
  // Copies the bits instead of converting numbers, so the same storage can be read as floats or as
  // integers, according to the record's type.
  std::memcpy(values.data(), record.values, sizeof values);
  return values;
}

// A literal of the state class names the slot of a stream write, and the library supplies that slot's address.
Float4 literal_of(const ProgramConstant& record) {
  const Float4 values = values_of<float>(record);
  if (record.constant_class != ProgramConstant::Class::STATE) return values;
  // The slot is held as a float, so 2.0 names slot 2.
  return stream_address_literal(static_cast<uint32_t>(values[X]));
}

void load(const ProgramConstant& record, Constants& constants) {
  const uint32_t number = record.register_number;
  const auto integers = values_of<int32_t>(record);
  switch (record.type) {
    case ProgramConstant::Type::FLOAT:
      // A register number beyond the array is skipped, here and in the other cases, so that no
      // record writes outside the constants.
      if (number < constants.literals.size()) constants.literals[number] = literal_of(record);
      break;
    case ProgramConstant::Type::INTEGER:
      if (number < constants.loops.size()) constants.loops[number] = {integers[X], integers[Y], integers[Z]};
      break;
    case ProgramConstant::Type::BOOLEAN:
      // Any integer other than 0 in the first lane counts as true.
      if (number < constants.booleans.size()) constants.booleans[number] = integers[X] != 0;
      break;
  }
}

}  // namespace

// Only the address is kept, so the bytes must stay in place for as long as the binary may be
// decoded. A size of 0 makes the binary count as absent.
void Binary::assign(const void* bytes, uint32_t size) {
  bytes_ = static_cast<const uint8_t*>(bytes);
  size_ = size;
}

const Program& Binary::decoded() {
  // Compares the contents and not the address, because the bytes can be rewritten in place without
  // a new call to assign. A change of length counts as a difference too.
  if (!std::equal(bytes_, bytes_ + size_, decoded_bytes_.begin(), decoded_bytes_.end())) {
    decoded_bytes_.assign(bytes_, bytes_ + size_);
    program_ = Program(bytes_, size_);
  }
  return program_;
}

// The program member refers to the binary's own decoded copy, so the GPU program has to outlive
// the shader. The constants are the shader's own.
Shader::Shader(const PwContext& context, PwShaderType type)
    : program(context.bindings.program->binary(type).decoded()) {
  // The position-only variant shares the vertex bank, though it has its own list of literals.
  const PwConstantBank bank = type == PwShaderType::PIXEL ? PwConstantBank::PIXEL : PwConstantBank::VERTEX;
  static_assert(sizeof constants.floats == CONSTANT_BANK_WORDS * sizeof(float));
  std::memcpy(constants.floats.data(), context.bindings.constants[index_of(bank)], sizeof constants.floats);
  if (!context.bindings.program->loads_literals) return;
  const ConstantList list = constant_list_of(context.bindings.program->linker_data, type);
  // Runs after the bank is copied, so a literal replaces a bank value in the same register, and of
  // two records for one register the later wins.
  for (uint32_t i = 0; i < list.count; ++i) load(list.records[i], constants);
}

}  // namespace host::gpu

using namespace host;

void pw_gpushader_supportedvalues(PwShaderType type, uint32_t* instructions, uint32_t* constant_registers,
                                  uint32_t* temporary_registers) {
  constexpr uint32_t INSTRUCTION_COUNT = 512;
  constexpr uint32_t PIXEL_CONSTANT_COUNT = 224;
  admit_call(__func__, type);
  *instructions = INSTRUCTION_COUNT;
  *constant_registers = type == PwShaderType::PIXEL ? PIXEL_CONSTANT_COUNT : gpu::FLOAT_CONSTANT_COUNT;
  *temporary_registers = gpu::Executor::TEMPORARY_COUNT;
}

PwGpuProgram* pw_gpuprogram_alloc(PwContext*) { return admit_call(__func__) ? new PwGpuProgram : nullptr; }

void pw_gpuprogram_free(PwContext* context, PwGpuProgram* program) {
  admit_call(__func__);
  // Unbinds the program first, so that the context does not keep a pointer to freed memory.
  if (context->bindings.program == program) context->bindings.program = nullptr;
  delete program;
}

void pw_gpuprogram_setshaderbinary(PwGpuProgram* program, uint32_t count, const PwShaderType* types,
                                   const void* const* binaries, const uint32_t* sizes) {
  admit_call(__func__, count);
  for (uint32_t i = 0; i < count; ++i) {
    // Types above PIXEL have no entry in the program's array of binaries and are passed over.
    if (types[i] <= PwShaderType::PIXEL) program->binary(types[i]).assign(binaries[i], sizes[i]);
  }
}

void pw_gpuprogram_setlinkerdata(PwContext*, PwGpuProgram* program, const LinkerData* data,
                                 uint32_t vertex_input_count) {
  admit_call(__func__, vertex_input_count);
  program->linker_data = *data;
}

int pw_gpuprogram_loadexecutable(PwContext* context, PwGpuProgram* program, bool load_literals) {
  // A refused call leaves the earlier program bound.
  if (!admit_call(__func__, load_literals)) return -1;
  context->bindings.program = program;
  program->loads_literals = load_literals;
  return 0;
}

void pw_gpuprogram_loadconstants(PwContext* context, uint32_t, PwConstantBank bank, uint32_t first_word,
                                 uint32_t words_per_register, uint32_t register_count, const float* values) {
  admit_call(__func__, bank, first_word, words_per_register, register_count);
  // The product needs 64 bits: 65536 words times 65536 registers would wrap to 0 in 32 bits and
  // slip past the check below.
  const uint64_t word_count = uint64_t{words_per_register} * register_count;
  if (bank > PwConstantBank::PIXEL || first_word + word_count > CONSTANT_BANK_WORDS) {
    return report_draw_fault("constants are loaded beyond their bank");
  }
  std::copy_n(values, word_count, context->bindings.constants[index_of(bank)] + first_word);
}

int pw_gpuprogram_loadsamplers(PwContext* context, uint32_t count, const uint32_t* samplers,
                               PwTexture* const* textures) {
  if (!admit_call(__func__, count)) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    // The samplers set before a number out of range stay bound, although the call then fails.
    if (samplers[i] >= SAMPLER_COUNT) return -1;
    context->bindings.samplers[samplers[i]] = textures[i];
  }
  return 0;
}

}  // namespace tessu
