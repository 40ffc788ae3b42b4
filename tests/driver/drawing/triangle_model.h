// The pixels of one triangle, as the reference model predicts them.
//
// The tolerance: each channel is within 1/255 of the model's somewhere within 1/128 of a pixel from the pixel's centre,
// since the processor snaps positions to a grid half as coarse. Nothing is predicted for a pixel that close to an edge,
// or one whose texture coordinates are divided by almost nothing.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/runtime/image.h"
#include "tests/models/fixedfunction/state_description.h"

namespace tessu::test {

// The picture is a canvas's. Adds the number of covered pixels that were compared to `compared`.
testing::AssertionResult shows_triangle(const host::Image& picture, const StateDescription& description,
                                        const std::vector<Vertex>& corners, int& compared);

}  // namespace tessu::test
