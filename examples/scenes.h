// The scenes of the gallery. Each is given a new context, and leaves one frame in its back buffer.
#pragma once

#include "platform/host/runtime/context.h"

namespace tessu::examples {

void draw_test_card(host::Context& context);

struct Scene {
  const char* name;
  const char* description;
  void (*draw)(host::Context&);
  host::ContextOptions options;
};

constexpr Scene SCENES[] = {
    {"test_card", "clears, fills, copies and stretches in the four colour formats", draw_test_card},
};

}  // namespace tessu::examples
