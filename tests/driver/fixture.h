// A loaded driver with one context on a small screen. When a test ends the driver is unloaded, and nothing that it
// allocated may be left.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/runtime/context.h"
#include "platform/host/system/probe.h"
#include "platform/host/system/screen.h"

namespace tessu {

inline void PrintTo(Result result, std::ostream* out) { *out << host::name_of(result); }

namespace host {

inline void PrintTo(const Image& image, std::ostream* out) {
  for (size_t i = 0; i < image.pixels.size(); ++i)
    *out << (i % image.width ? ' ' : '\n') << std::hex << image.pixels[i];
}

}  // namespace host

namespace test {

using Callbacks = DriverCallbackTable;
using Calls = std::vector<std::string>;

constexpr int32_t SCREEN_WIDTH = 15;
constexpr int32_t SCREEN_HEIGHT = 10;
constexpr Format COLOUR_FORMATS[] = {Format::ARGB_8888, Format::RGB_565, Format::ARGB_1555, Format::ARGB_4444};

class HostTest : public testing::Test {
 protected:
  HostTest() { host::reset_screen(SCREEN_WIDTH, SCREEN_HEIGHT); }
  ~HostTest() override {
    EXPECT_FALSE(host::cancel_failures()) << "the call that was to fail never came";
    EXPECT_EQ(host::live_allocations(), 0u);
  }
};

class DriverTest : public HostTest {
 protected:
  // Submits the waiting commands, and gives those calls of theirs that start with the prefix.
  Calls submitted_calls(const std::string& prefix = "", Result expected = Result::OK) {
    host::start_call_log();
    EXPECT_EQ(context.submit(), expected);
    Calls calls;
    for (const std::string& call : host::take_call_log()) {
      if (call.compare(0, prefix.size(), prefix) == 0) calls.push_back(call);
    }
    return calls;
  }

  LockArgs try_lock(ResourceHandle* resource, const Rect& rect = {}) {
    return driver.call(&Callbacks::lock_resource, {{rect}, {}, resource});
  }
  Result try_unlock(ResourceHandle* resource) { return driver.call(&Callbacks::unlock_resource, {resource}).result; }

  host::Resource vertex_buffer(uint32_t byte_size, VertexFormat format = {}) {
    return context.create(host::buffer_request(ResourceKind::VERTEX_BUFFER, byte_size, Format::VERTEX_DATA, format));
  }

  host::Driver driver;
  host::Context context{driver};
};

inline CreateResourceArgs level_request(uint32_t index, uint32_t count, Format format = Format::RGB_565) {
  CreateResourceArgs args = host::surface_request(ResourceKind::TEXTURE, 4, 4, format);
  args.level = {index, count};
  return args;
}

}  // namespace test
}  // namespace tessu
