// What the runtime draws through: a context of the render library, and all the state that command buffers set.
#pragma once

#include <cstdint>

#include "driver/device/device.h"
#include "driver/resources/buffers.h"
#include "driver/resources/resource_owner.h"
#include "driver/resources/surface.h"
#include "driver/resources/texture.h"
#include "driver/state/pipeline_state.h"
#include "fixedfunction/context_programs.h"
#include "platform/include/paintwren/context.h"
#include "platform/include/paintwren/programs.h"

namespace tessu {

// What the render library was last told of the states that depend on the targets, whatever has become of those since.
struct TargetDependentState {
  bool blends_with_target_alpha = true;
  bool has_depth_states = false;  // Depth states wait while there is no depth surface, and go with the next one.
  float depth_offset = 0;
};

class RenderContext final : public ResourceOwner, public ContextHandle {
 public:
  explicit RenderContext(DeviceObject& device);
  Result init_context();

  DeviceObject& device() const { return device_; }
  PwGpuProgram* gpu_program() const { return gpu_program_; }

  // These are bound through functions because the pipeline state holds a summary of them.
  VertexBuffer* stream() const { return stream_; }
  void bind_stream(VertexBuffer* stream);
  Texture* texture(uint32_t stage) const { return textures_[stage]; }
  void bind_texture(uint32_t stage, Texture* texture);

  void set_back_buffer(Surface& surface);
  // Turns to the other back-buffer slot after a present, leaving the render target as it is.
  void flip();

  void unbind(const Resource& resource);

  PipelineState state;
  fft::ContextPrograms programs;
  Surface* render_target = nullptr;
  Surface* depth_stencil = nullptr;
  IndexBuffer* indices = nullptr;
  Presentation presentation{};
  bool in_scene = false;
  bool has_been_asked_for_lighting = false;
  // Whether the runtime's automatic depth surface, the first since the context or its last back buffer was made, has
  // come and been bound as it was made.
  bool has_adopted_depth_surface = false;
  TargetDependentState sent;
  RenderContext* next_on_device = nullptr;

 private:
  ~RenderContext() override;

  void forget(const Resource& resource) override;

  DeviceObject& device_;
  PwGpuProgram* gpu_program_ = nullptr;
  VertexBuffer* stream_ = nullptr;
  Texture* textures_[STAGE_COUNT] = {};
  Surface* back_buffers_[2] = {};
  uint32_t current_back_buffer_ = 0;
};

inline RenderContext* context_of(ContextHandle* handle) { return static_cast<RenderContext*>(handle); }

}  // namespace tessu
