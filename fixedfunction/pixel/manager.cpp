/*
 * Keeps one compiled pixel program for each distinct key and binds it for a draw. A state is
 * reduced to a key; when the cache has no program for it, generation, compilation and the linkage
 * lookup run in that order, and a failure in any of them leaves the program out of the cache.
 * Linkages sit in a cache of their own, so programs with equal inputs share one, and a flush of
 * programs leaves it alive. Initialisation must come first, since it sets up the compiler and
 * tables that selection uses.
 */
#include "fixedfunction/pixel/manager.h"

#include <utility>

#include "fixedfunction/pixel/generator.h"

namespace tessu::fft {
namespace {

void load_pixel_constants(const PixelConstantLayout& layout, const PipelineState& state, const GpuBinding& gpu) {
  if (layout.register_count == 0) return;
  const PixelConstants values = compute_pixel_constants(layout, state);
  for (int number = 0; number < layout.register_count; ++number) {
    if (layout.is_used(number)) load_constants(gpu, PwConstantBank::PIXEL, values, number, 1);
  }
}

}  // namespace

template <typename Generate>
PixelProgramManager::MadePixelProgram PixelProgramManager::make_program(uint32_t constant_count, Generate generate) {
  MuPtr<PixelProgramState> program = make_mu<PixelProgramState>();
  // The flag tells find_or_make that memory ran out, which it answers with a flush and a second
  // try; it retries no other failure.
  if (!program) return {nullptr, true};
  const FftResult generated = generate(program->tokens);
  if (generated != FftResult::SUCCESS) return {nullptr, generated == FftResult::OUT_OF_MEMORY};
  program->constant_count = constant_count;
  const CompileStatus status = compiler_->compile_pixel_program(*program, supported_constants_);
  if (status != CompileStatus::OK) return {nullptr, status == CompileStatus::OUT_OF_MEMORY};
  // A linkage is refused only for lack of memory.
  program->linkage = linkage_of(*program);
  if (program->linkage == nullptr) return {nullptr, true};
  return {std::move(program)};
}

Result PixelProgramManager::init_pixel_manager(CompilerWrapper& compiler) {
  compiler_ = &compiler;
  supported_constants_ = supported_constant_registers(PwShaderType::PIXEL);
  if (cache_.init_program_cache() != FftResult::SUCCESS) return Result::E_FAIL;
  if (linkages_.init_program_cache() != FftResult::SUCCESS) return Result::E_FAIL;

  // The plain program takes its colour from constant register 0, hence a count of 1; the textured
  // one reads no constant.
  plain_program_ = make_program(1, generate_fixed_pixel_program_1).program;
  textured_program_ = make_program(0, generate_fixed_pixel_program_2).program;
  return plain_program_ && textured_program_ ? Result::OK : Result::E_FAIL;
}

const PixelProgramState* PixelProgramManager::select_pixel_program(const PipelineState& state, const GpuBinding& gpu) {
  const PixelProgramKey key = build_pixel_key(state);
  const PixelProgramState* program = cache_.find_or_make(key, [&] { return make_keyed_program(key); });
  if (program == nullptr) return nullptr;
  bind_pixel_binary(gpu, *program);
  load_pixel_constants(program->constants, state, gpu);
  return program;
}

PixelProgramManager::MadePixelProgram PixelProgramManager::make_keyed_program(const PixelProgramKey& key) {
  const PixelConstantLayout constants = assign_pixel_constants(key);
  MadePixelProgram made =
      make_program(constants.register_count, [&](TokenVector& tokens) { return generate_pixel_program(key, tokens); });
  if (made.program) {
    // Set before the program is handed back, because the cache hashes this key when it links the
    // program in.
    made.program->key = key;
    made.program->constants = constants;
  }
  return made;
}

const PixelLinkage* PixelProgramManager::linkage_of(const CompiledPixelProgram& program) {
  const PixelInputs inputs = inputs_of(program);
  if (const PixelLinkage* known = linkages_.lookup_program(inputs)) return known;

  MuPtr<PixelLinkage> linkage = make_mu<PixelLinkage>();
  if (!linkage) return nullptr;
  linkage->key = inputs;
  // The count before insertion, so linkages are numbered 0, 1, 2 and so on as they turn up.
  linkage->number = linkages_.program_count();
  return &linkages_.insert_program(std::move(linkage));
}

}  // namespace tessu::fft
