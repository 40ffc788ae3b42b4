// Command buffers that say anything at all, except that each handle in them is live or null.
#pragma once

#include <vector>

#include "platform/host/runtime/command_buffer.h"
#include "platform/host/runtime/resource.h"
#include "tests/models/hostile/choices.h"

namespace tessu::test {

// Surfaces are usually no larger than this either way.
constexpr int32_t USUAL_EXTENT = 12;

Rect choose_rect(Choices& choices);
// One of them, or one with a null handle.
host::Resource choose_resource(Choices& choices, const std::vector<host::Resource>& resources);

// Only the end of the buffer is ever malformed: a driver that lost its place earlier would take numbers for handles.
std::vector<uint8_t> choose_commands(Choices& choices, const std::vector<host::Resource>& resources);

}  // namespace tessu::test
