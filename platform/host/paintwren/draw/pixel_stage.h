// Runs the context's pixel program for each pixel that the rasteriser covers, and merges the colour into the target.
//
// A texture's level of detail needs the program's coordinates at neighbouring pixels. When a sample depends on it, the
// program is run at three corners of the pixel's two-by-two block, just to see where it samples there.
#pragma once

#include "platform/host/paintwren/draw/gpu_program.h"
#include "platform/host/paintwren/draw/rasteriser.h"

namespace tessu::host::gpu {

class PixelStage final : public Rasteriser::Sink, private Resources {
 public:
  explicit PixelStage(const PwContext& context);

  // What holds for the primitives that follow. Points and lines face the front, and only polygons are offset.
  struct Setup {
    int varying_count = 0;
    PwFace face = PwFace::FRONT;
    float depth_offset = 0;
  };
  void set_up(const Setup& setup) { setup_ = setup; }

  bool has_failed() const { return failed_; }

 private:
  struct Pixel {
    int x = 0;
    int y = 0;
  };
  using SamplerCoordinates = std::array<Float4, SAMPLER_COUNT>;

  struct Probe : Resources {
    Float4 sample(const SampleRequest& request) override;

    SamplerCoordinates coordinates{};
  };

  struct Block {
    Pixel corner;
    SamplerCoordinates at_corner, to_the_right, below;
  };

  void begin_primitive(const Interpolator& interpolator) override;
  void cover(int x, int y) override;
  Float4 sample(const SampleRequest& request) override;

  const Results& run(Executor& executor, Pixel pixel);
  const SamplerCoordinates& probe_at(Pixel pixel);
  Gradients gradients_of(uint32_t sampler);

  const PwContext& context_;
  const Shader shader_;
  Probe probe_;
  Executor executor_;
  Executor probe_executor_;

  Setup setup_;
  const Interpolator* interpolator_ = nullptr;
  Slope depth_;
  Pixel pixel_;
  std::array<Value, VARYING_COUNT> varyings_;
  std::optional<Block> block_;
  bool failed_ = false;
};

}  // namespace tessu::host::gpu
