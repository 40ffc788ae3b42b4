#include "driver/device/render_context.h"

namespace tessu {
namespace {

// What no render state changes.
void set_fixed_state(PwContext* library) {
  pw_state_enables(library, PwEnable::ALPHA_TO_COVERAGE, false);
  pw_state_enables(library, PwEnable::SAMPLE_COVERAGE, false);
  pw_state_enables(library, PwEnable::CLIPPING, true);
  pw_sample_coverage(library, 1.0f, false);
  pw_line_width(library, 1.0f);
  pw_point_size(library, 1.0f);
  pw_rop(library, PwRasterOperation::COPY);
  pw_pixel_center(library, PwPixelCentre::ON_INTEGERS);
  pw_round_mode(library, PwRoundMode::TO_EVEN);
  pw_clip_mode(library, PwClipMode::DEPTH_FROM_ZERO);
  pw_provoking_mode(library, PwProvokingVertex::FIRST);
  pw_state_enables(library, PwEnable::LOGIC_OPERATION, false);
  pw_rop(library, PwRasterOperation::COPY);
}

}  // namespace

RenderContext::RenderContext(DeviceObject& device) : device_(device) { device_.add_context(*this); }

Result RenderContext::init_context() {
  library_ = pw_context_create(device_.handle(), device_.settings());
  if (!library_ || failed(programs.init_programs(device_.compiler()))) return Result::E_FAIL;
  gpu_program_ = pw_gpuprogram_alloc(library_);
  if (!gpu_program_) return Result::E_FAIL;
  set_fixed_state(library_);
  return Result::OK;
}

RenderContext::~RenderContext() {
  if (gpu_program_) pw_gpuprogram_free(library_, gpu_program_);
  if (library_) pw_context_destroy(library_);
  device_.remove_context(*this);
}

void RenderContext::bind_stream(VertexBuffer* stream) {
  stream_ = stream;
  state.vertex_format = stream ? stream->format() : VertexFormat();
}

void RenderContext::bind_texture(uint32_t stage, Texture* texture) {
  textures_[stage] = texture;
  state.stages[stage].has_texture = texture != nullptr;
}

void RenderContext::set_back_buffer(Surface& surface) {
  render_target = back_buffers_[0] = back_buffers_[1] = &surface;
}

// The target stays what the last target change or back buffer made it, as the render library has it: both slots hold
// the one back buffer, so a target that is the back buffer stays it, and one that the application set stays too.
void RenderContext::flip() { current_back_buffer_ ^= 1; }

void RenderContext::unbind(const Resource& resource) {
  for (Surface** surface : {&render_target, &depth_stencil, &back_buffers_[0], &back_buffers_[1]}) {
    if (*surface == &resource) *surface = nullptr;
  }
  if (indices == &resource) indices = nullptr;
  if (stream_ == &resource) bind_stream(nullptr);
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    if (textures_[stage] == &resource) bind_texture(stage, nullptr);
  }
}

void RenderContext::forget(const Resource& resource) { device_.forget(resource); }

}  // namespace tessu
