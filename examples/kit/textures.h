// Textures from formulas.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/host/runtime/context.h"

namespace tessu::examples {

// The colour at each point of the unit square.
using Pattern = std::function<Colour(float u, float v)>;

// Makes a square texture with all its mip levels, and binds it to the stage with the smoothest filters.
void bind_pattern(host::Context& context, uint32_t stage, int32_t size, const Pattern& pattern);

constexpr Colour rgb(uint32_t rgb) { return host::colour_of(0xff000000 | rgb); }

// Goes smoothly from 0 to 1 as x goes from one edge to the other, whichever is the greater.
float smooth_step(float from, float to, float x);

// In 0..1: a number that depends on the two given and on nothing else.
float scatter(int32_t x, int32_t y);
// In 0..1: hills about a unit wide, with smaller and smaller ones upon them.
float noise(float x, float y);

}  // namespace tessu::examples
