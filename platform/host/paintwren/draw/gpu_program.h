// A GPU program only remembers where its binaries and linker data are. A draw turns them into shaders it can run.
#pragma once

#include "platform/host/paintwren/context.h"
#include "platform/host/paintwren/microcode/executor.h"

namespace tessu {
namespace host::gpu {

class Binary {
 public:
  void assign(const void* bytes, uint32_t size);
  bool is_present() const { return size_ != 0; }
  // Decodes anew only when the bytes have changed.
  const Program& decoded();

 private:
  const uint8_t* bytes_ = nullptr;
  uint32_t size_ = 0;
  std::vector<uint8_t> decoded_bytes_;
  Program program_;
};

// A binary of the context's program, with the context's constants and its own literals.
struct Shader {
  Shader(const PwContext& context, PwShaderType type);

  const Program& program;
  Constants constants;
};

}  // namespace host::gpu

struct PwGpuProgram : host::Counted {
  static constexpr size_t TYPE_COUNT = static_cast<size_t>(PwShaderType::PIXEL) + 1;

  host::gpu::Binary& binary(PwShaderType type) { return binaries[static_cast<size_t>(type)]; }

  host::gpu::Binary binaries[TYPE_COUNT];
  LinkerData linker_data{};
  bool loads_literals = false;
};

}  // namespace tessu
