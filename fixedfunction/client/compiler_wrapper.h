// The driver's side of the compiler's interface. The device owns one, and the program managers of all its contexts
// share it. It keeps nothing from one compile to the next.
#pragma once

#include <cstdint>
#include <optional>

#include "compiler/include/compiler.h"
#include "fixedfunction/client/compiled_programs.h"
#include "fixedfunction/client/listing.h"
#include "platform/include/d3dm/types.h"

namespace tessu::fft {

class CompilerWrapper {
 public:
  CompilerWrapper() = default;
  CompilerWrapper(const CompilerWrapper&) = delete;
  CompilerWrapper& operator=(const CompilerWrapper&) = delete;
  ~CompilerWrapper();

  [[nodiscard]] Result create_compiler_client();

  // `supported_constants` is the number of constant registers that the render library has for the stage. After a
  // failure the program must not be bound. OUT_OF_MEMORY is also the answer when the driver's own memory runs out.
  [[nodiscard]] CompileStatus compile_pixel_program(CompiledPixelProgram& program, uint32_t supported_constants);
  // Each output goes where the pixel program expects it, and one that it does not read is dropped.
  [[nodiscard]] CompileStatus compile_vertex_program(CompiledVertexProgram& program, uint32_t supported_constants,
                                                     const PixelInputs& pixel_inputs);

  // For a debugger's use: the driver never calls it.
  void enable_dumps(const ListingHooks& hooks) { dumps_ = hooks; }

 private:
  CompileStatus compile(CompiledProgram& program, const CompileLinkInfo& link_info,
                        const ConstantRegisterSet& free_constants);

  CompilerHandle* handle_ = nullptr;
  std::optional<ListingHooks> dumps_;
};

// The constant registers that the compiler may take for its literals: those that neither the program uses nor, in a
// vertex program, the render library.
ConstantRegisterSet free_constant_registers(ShaderKind kind, uint32_t used, uint32_t supported);

}  // namespace tessu::fft
