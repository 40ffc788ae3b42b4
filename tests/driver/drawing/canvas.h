// A context that can be taken to any described state, with a small target and a texture for each stage.
#pragma once

#include <vector>

#include "platform/host/paintwren/draw/control.h"
#include "tests/driver/fixture.h"
#include "tests/models/fixedfunction/state_description.h"

namespace tessu::test {

class Canvas : public host::Context {
 public:
  static constexpr int32_t SIZE = 64;
  static constexpr uint32_t BACKGROUND = 0x12345678;

  explicit Canvas(const host::Driver& driver);

  // What every canvas has for that stage. It is filtered linearly, and repeats.
  static const host::Image& texture_image(uint32_t stage);

  // Whatever the state was before. The vertices become the stream.
  void set_up(const StateDescription& description, const std::vector<Vertex>& vertices);

  // Submits, and gives the back buffer. No command may have failed, and no draw been stopped.
  host::Image picture();
  // The picture of one triangle on the background.
  host::Image draw_triangle(const StateDescription& description, const std::vector<Vertex>& corners);

 private:
  host::Resource textures_[STAGE_COUNT];
};

}  // namespace tessu::test
