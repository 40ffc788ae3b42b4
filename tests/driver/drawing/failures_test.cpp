// From loading the driver to its first frame, with each allocation and each call that can fail failing in turn. The
// step that it strikes is refused, works when it is asked again, and leaves nothing behind.
#include <optional>

#include "platform/host/paintwren/draw/control.h"
#include "tests/driver/fixture.h"

namespace tessu::test {
namespace {

using namespace host;

constexpr const char* FALLIBLE_CALLS[] = {
    "vrx_library_open",
    "vrx_device_getcount",
    "vrx_device_open",
    "pw_context_create",
    "pw_context_setrendertargets",
    "pw_gpuprogram_alloc",
    "pw_gpuprogram_loadexecutable",
    "pw_gpuprogram_loadsamplers",
    "pw_surface_alloc",
    "pw_surface_lock",
    "pw_texture_alloc",
    "pw_texture_loadimage",
    "pw_vbo_alloc",
    "pw_vbo_cache_buffer",
};

constexpr uint32_t TEXEL = 0xff336699;

class FirstFrame {
 public:
  // Gives the number of steps that were refused.
  int run() {
    step([&] { driver_.emplace(); });
    step([&] { context_.emplace(*driver_); });
    create_resources(*context_);
    step([&] { draw(*context_); });
    step([&] { EXPECT_EQ(context_->read_image(context_->back_buffer()).at(1, 1), TEXEL); });
    EXPECT_EQ(take_draw_faults(), "");
    return refusals_;
  }

 private:
  template <typename Step>
  void step(Step attempt) {
    try {
      attempt();
    } catch (const std::runtime_error&) {
      ++refusals_;
      attempt();
    }
  }

  void create_resources(Context& context) {
    for (uint32_t index = 0; index < 2; ++index) {
      step([&] { levels_[index] = context.create(level_request(index, 2, Format::ARGB_8888)); });
      step([&] { context.write_image(levels_[index], {4, 4, std::vector(16, TEXEL)}); });
    }
    const std::vector<Vector3> corners = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}};
    step([&] { mesh_ = context.create_mesh(VertexFormat(PositionKind::FLOAT), corners, {0, 1, 2}); });
  }

  void draw(Context& context) {
    context.clear(0);
    context.begin_scene();
    context.set_texture(0, levels_[0]);
    context.draw(mesh_);
    context.end_scene();
    require(context.submit(), "the frame");
  }

  std::optional<Driver> driver_;
  std::optional<Context> context_;
  Resource levels_[2];
  Mesh mesh_;
  int refusals_ = 0;
};

class Failures : public HostTest {
 protected:
  static int refusals_in_first_frame() {
    const int refusals = FirstFrame().run();
    EXPECT_FALSE(cancel_failures());
    EXPECT_EQ(live_allocations(), 0u);
    return refusals;
  }
};

// They are dealt out among several cases, to keep each short.
constexpr uint32_t SHARES = 6;
class SharedFailures : public Failures, public testing::WithParamInterface<uint32_t> {};

TEST_P(SharedFailures, OfEachAllocation) {
  const size_t before = heap_requests();
  ASSERT_EQ(FirstFrame().run(), 0);
  const size_t count = heap_requests() - before;
  for (uint32_t successes = GetParam(); successes < count && !HasFailure(); successes += SHARES) {
    SCOPED_TRACE(testing::Message() << "allocation " << successes << " of " << count);
    fail_allocation(successes);
    // The very first is the registry's table, which its first object asks for again.
    EXPECT_EQ(refusals_in_first_frame(), successes == 0 ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(, SharedFailures, testing::Range(0u, SHARES));

TEST_F(Failures, OfEachLibraryCall) {
  start_call_log();
  ASSERT_EQ(FirstFrame().run(), 0);
  const Calls calls = take_call_log();
  for (const std::string function : FALLIBLE_CALLS) {
    uint32_t successes = 0;
    for (const std::string& call : calls) {
      if (call.rfind(function + "(", 0) != 0) continue;
      SCOPED_TRACE(call);
      fail_call(function, successes++);
      EXPECT_EQ(refusals_in_first_frame(), 1);
    }
    EXPECT_NE(successes, 0u) << function;
  }
}

// Programs fill memory long before a context's caches are full. Whichever allocation fails as a new state's programs
// are made, those made before are freed, the bound ones among them, and the draw goes ahead.
TEST_F(Failures, OfANewProgramAreMetByFreeingThoseMadeBefore) {
  const Driver driver;
  const std::vector<Vector3> corners = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}};
  for (uint32_t successes = 0;; ++successes) {
    SCOPED_TRACE(testing::Message() << "allocation " << successes);
    Context context(driver);
    const Resource texture = context.create_texture({4, 4, std::vector(16, TEXEL)});
    const Mesh mesh = context.create_mesh(VertexFormat(PositionKind::FLOAT), corners, {0, 1, 2});
    const auto draw = [&](ResourceHandle* bound) {
      context.clear(0);
      context.begin_scene();
      context.set_texture(0, bound);
      context.draw(mesh);
      context.end_scene();
      return context.submit();
    };
    const auto drawn = [&] { return context.read_image(context.back_buffer()).at(1, 1); };

    ASSERT_EQ(draw(nullptr), Result::OK);
    const uint32_t untextured = drawn();
    ASSERT_NE(untextured, TEXEL);
    fail_allocation(successes);
    EXPECT_EQ(draw(texture), Result::OK);
    const bool had_all_its_memory = cancel_failures();
    EXPECT_EQ(drawn(), TEXEL);
    if (had_all_its_memory) break;
    EXPECT_EQ(draw(nullptr), Result::OK);
    EXPECT_EQ(drawn(), untextured);
  }
}

// The table of live objects grows only when resources are made past its first thirty. A resource that it cannot take
// would outlive detach, so it is refused as any other is when memory runs out, and made when it is asked for again.
TEST_F(Failures, OfTheTableOfLiveObjectsRefuseTheResourceAndLeaveNothing) {
  const Driver driver;
  CreateResourceArgs request = surface_request(ResourceKind::SURFACE, 2, 2, Format::ARGB_8888);
  request.context = driver.call(&Callbacks::create_context).context;
  const auto lock = [&](ResourceHandle* resource) {
    const LockArgs locked = driver.call(&Callbacks::lock_resource, {{}, {}, resource});
    EXPECT_EQ(locked.result, Result::OK);
    return reinterpret_cast<uint32_t*>(locked.locked.address);
  };
  const auto unlock = [&](ResourceHandle* resource) {
    EXPECT_EQ(driver.call(&Callbacks::unlock_resource, {resource}).result, Result::OK);
  };

  // All that are made are left for detach.
  constexpr int RESOURCES = 40;
  for (int made = 0; made < RESOURCES; ++made) {
    for (uint32_t successes = 0;; ++successes) {
      fail_allocation(successes);
      const CreateResourceArgs answer = driver.call(&Callbacks::create_resource, request);
      if (cancel_failures()) {
        ASSERT_EQ(answer.result, Result::OK) << "resource " << made;
        *lock(answer.resource) = TEXEL;
        unlock(answer.resource);
        EXPECT_EQ(*lock(answer.resource), TEXEL);
        unlock(answer.resource);
        break;
      }
      EXPECT_EQ(answer.result, Result::E_OUTOFMEMORY) << "allocation " << successes << " of resource " << made;
    }
  }
  driver.call(&Callbacks::release_context, {request.context});
}

}  // namespace
}  // namespace tessu::test
