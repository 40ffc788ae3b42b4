/*
 * Makes vertex programs and puts the one that a draw needs on the GPU together with its constants.
 * `init_vertex_manager` must succeed first, since all compiling relies on the compiler and the
 * constant limit that it stores. After that each draw builds a key, finds or makes the program for
 * it, binds it and loads its constants.
 */
#include "fixedfunction/vertex/manager.h"

#include <utility>

#include "fixedfunction/vertex/constants.h"
#include "fixedfunction/vertex/generator.h"
#include "fixedfunction/vertex/inputs.h"

namespace tessu::fft {
namespace {

// The values are computed with the program's own layout, so they land in the registers that its
// code was generated to read.
void load_vertex_constants(const VertexConstantLayout& layout, const PipelineState& state, const GpuBinding& gpu) {
  load_constants(gpu, PwConstantBank::VERTEX, compute_vertex_constants(layout, state), 0, layout.register_count());
}

}  // namespace

Result VertexProgramManager::init_vertex_manager(CompilerWrapper& compiler, const PixelLinkage& fixed_linkage) {
  // Only the address is kept, so the compiler must outlive its use by this manager.
  compiler_ = &compiler;
  supported_constants_ = supported_constant_registers(PwShaderType::VERTEX);
  if (cache_.init_program_cache() != FftResult::SUCCESS) return Result::E_FAIL;

  plain_program_ = make_fixed_program(generate_fixed_vertex_program_1, fixed_linkage);
  textured_program_ = make_fixed_program(generate_fixed_vertex_program_2, fixed_linkage);
  if (!plain_program_ || !textured_program_) return Result::E_FAIL;

  for (uint8_t transform = 0; transform < POSITION_TRANSFORM_COUNT; ++transform) {
    // The index is the value of the transform, so the enum must go on counting from 0 without
    // gaps.
    variants_[transform] = make_program(position_only_key(PositionTransform{transform}), fixed_linkage).program;
    if (!variants_[transform]) return Result::E_FAIL;
  }
  return Result::OK;
}

const VertexProgramState* VertexProgramManager::select_vertex_program(const PipelineState& state,
                                                                      const PixelLinkage& linkage,
                                                                      const GpuBinding& gpu) {
  VertexProgramKey key = build_vertex_key(state);
  // Must be set before the lookup. Otherwise two draws that differ only in their pixel program's
  // inputs would share a program compiled for one of them.
  key.pixel_linkage = linkage.number;
  const VertexProgramState* program = cache_.find_or_make(key, [&] { return make_program(key, linkage); });
  if (program == nullptr) return nullptr;
  bind_vertex_binaries(gpu, *program, choose_vertex_variant(*program));
  // Needed even when the program was found in the cache: the key records which lights are on, for
  // example, but not their colours.
  load_vertex_constants(program->constants, state, gpu);
  return program;
}

// The second value of the result tells a lack of memory from a key whose program cannot be
// generated or compiled.
VertexProgramManager::MadeVertexProgram VertexProgramManager::make_program(const VertexProgramKey& key,
                                                                           const PixelLinkage& linkage) {
  MuPtr<VertexProgramState> program = make_mu<VertexProgramState>();
  if (!program) return {nullptr, true};
  program->key = key;
  program->inputs = assign_vertex_inputs(key);
  program->constants = layout_vertex_constants(key);
  program->constant_count = program->constants.register_count();
  program->processes_vertices = key.stream.enabled;

  // Checked before generating, so a layout that is even one register too large costs no generation
  // or compiling.
  const FftResult result = program->constant_count > supported_constants_
                               ? reported(FftResult::OUT_OF_CONSTANT_SPACE)
                               : generate_vertex_program(key, program->tokens);
  if (result != FftResult::SUCCESS) return {nullptr, result == FftResult::OUT_OF_MEMORY};
  return compiled(std::move(program), linkage);
}

// Such a program has no key, so the fields that `make_program` derives from one are not filled in,
// and the cause of a failure is dropped.
MuPtr<VertexProgramState> VertexProgramManager::make_fixed_program(FftResult (*generate)(TokenVector&),
                                                                   const PixelLinkage& linkage) {
  MuPtr<VertexProgramState> program = make_mu<VertexProgramState>();
  if (!program || generate(program->tokens) != FftResult::SUCCESS) return nullptr;
  return compiled(std::move(program), linkage).program;
}

// Takes the program over: it is handed back once compiled, and released if compiling fails.
VertexProgramManager::MadeVertexProgram VertexProgramManager::compiled(MuPtr<VertexProgramState> program,
                                                                       const PixelLinkage& linkage) {
  const CompileStatus status = compiler_->compile_vertex_program(*program, supported_constants_, linkage.key);
  if (status != CompileStatus::OK) return {nullptr, status == CompileStatus::OUT_OF_MEMORY};
  return {std::move(program)};
}

}  // namespace tessu::fft
