// Runs the context's vertex program on the attached attributes.
#pragma once

#include <unordered_map>

#include "platform/host/paintwren/draw/gpu_program.h"
#include "platform/host/paintwren/draw/vertex.h"

namespace tessu::host::gpu {

class VertexStage : private Resources {
 public:
  explicit VertexStage(const PwContext& context);

  // Each vertex is shaded once, and lasts as long as the stage. Null after a fault.
  const Vertex* shade(uint32_t index);
  // One more than the highest varying that any vertex has exported.
  int varying_count() const { return varying_count_; }

  // Carries out the program's stream writes. False after a fault.
  bool process(uint32_t source, uint32_t destination, const VertexAttributeRecord* outputs, uint32_t output_count);

 private:
  Float4 fetch_vertex(uint32_t input, uint32_t index) override;
  bool variant_agrees(uint32_t index, const Float4& position);

  const VertexAttributeRecord* inputs_[PW_VERTEX_INPUT_COUNT] = {};
  const Shader shader_;
  const Shader variant_shader_;
  const bool has_variant_;
  Executor executor_;
  Executor variant_executor_;
  std::unordered_map<uint32_t, Vertex> shaded_;
  int varying_count_ = 0;
};

}  // namespace tessu::host::gpu
