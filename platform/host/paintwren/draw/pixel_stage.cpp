/*
 * Runs the pixel program for each covered pixel and passes its colour on to be merged. While the
 * program runs, its texture fetches come back to this stage's sample method. A fetch that needs
 * gradients makes a second executor run the same program on neighbouring pixels, with a probe that
 * only notes the coordinates. begin_primitive must precede cover, since each run reads the
 * interpolator it stores.
 */
#include "platform/host/paintwren/draw/pixel_stage.h"

#include "platform/host/paintwren/draw/control.h"
#include "platform/host/paintwren/draw/output_merger.h"
#include "platform/host/paintwren/draw/sampler.h"

namespace tessu::host::gpu {
namespace {

Float4 step_between(const Float4& from, const Float4& to) { return {to[X] - from[X], to[Y] - from[Y]}; }

}  // namespace

PixelStage::PixelStage(const PwContext& context)
    : context_(context),
      shader_(context, PwShaderType::PIXEL),
      executor_(shader_.program, shader_.constants, *this),
      probe_executor_(shader_.program, shader_.constants, probe_) {
  // Gives a value to the registers past the varying count, which interpolation does not fill
  // although the program receives the whole array.
  varyings_.fill(Value::of({}));
}

void PixelStage::begin_primitive(const Interpolator& interpolator) {
  // Only the address is kept, so the interpolator must live until the primitive's last pixel.
  interpolator_ = &interpolator;
  depth_ = interpolator.depth();
  // The cached coordinates belong to the previous primitive's varyings.
  block_.reset();
}

void PixelStage::cover(int x, int y) {
  // After one fault the remaining pixels are skipped, so it is reported once.
  if (failed_) return;
  pixel_ = {x, y};
  const Results& results = run(executor_, pixel_);
  // A killed pixel is an ordinary outcome and need not export a colour.
  if (results.error.empty() && results.killed) return;
  const Value& colour = results.exports[EXPORT_COLOUR];
  if (!results.error.empty() || colour.defined != ALL_LANES) {
    report_draw_fault("pixel program: " + (results.error.empty() ? "the colour is not exported whole" : results.error));
    failed_ = true;
    return;
  }
  merge_fragment(context_,
                 {x, y, static_cast<float>(depth_.at(x, y)) + setup_.depth_offset, colour.lanes, setup_.face});
}

const Results& PixelStage::run(Executor& executor, Pixel pixel) {
  interpolator_->interpolate(pixel.x, pixel.y, setup_.varying_count, varyings_.data());
  return executor.run_pixel(varyings_.data(), varyings_.size());
}

Float4 PixelStage::sample(const SampleRequest& request) {
  const PwTexture* texture = context_.bindings.samplers[request.sampler];
  if (request.opcode != FetchOpcode::SAMPLE || !texture || !texture->image.levels[0].is_loaded()) return DEFAULT_VALUE;
  float level = request.level;
  // The probes run only if the texture's result depends on the level, and the requested level is
  // then added as a bias.
  if (request.computes_level && depends_on_level(*texture)) {
    level += level_of_detail(*texture, request.gradients ? *request.gradients : gradients_of(request.sampler));
  }
  return lanes_of(sample_texture(*texture, request.coordinates[X], request.coordinates[Y], level));
}

Gradients PixelStage::gradients_of(uint32_t sampler) {
  // Pixel (5, 7) belongs to the block at (4, 6), so its gradients come from (4, 6), (5, 6) and (4,
  // 7). All four pixels of a block share them, for every sampler.
  const Pixel corner = {pixel_.x - pixel_.x % 2, pixel_.y - pixel_.y % 2};
  if (!block_ || block_->corner.x != corner.x || block_->corner.y != corner.y) {
    // probe_at returns the same array each time, so each result has to be taken over before the
    // next run. Braces evaluate from left to right.
    block_ = Block{corner, probe_at(corner), probe_at({corner.x + 1, corner.y}), probe_at({corner.x, corner.y + 1})};
  }
  const Float4& origin = block_->at_corner[sampler];
  return {step_between(origin, block_->to_the_right[sampler]), step_between(origin, block_->below[sampler])};
}

const PixelStage::SamplerCoordinates& PixelStage::probe_at(Pixel pixel) {
  run(probe_executor_, pixel);
  return probe_.coordinates;
}

Float4 PixelStage::Probe::sample(const SampleRequest& request) {
  // If a program samples one sampler twice, the later coordinates replace the earlier ones.
  coordinates[request.sampler] = request.coordinates;
  return DEFAULT_VALUE;
}

}  // namespace tessu::host::gpu
