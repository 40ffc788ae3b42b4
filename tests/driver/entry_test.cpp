// Loading and unloading, the information block, and the lives of contexts.
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <random>

#include "compiler/include/bits.h"
#include "tests/driver/fixture.h"

namespace tessu::test {
namespace {

using namespace host;
using Entry = HostTest;
using Information = DriverTest;

TEST_F(Entry, LoadingAttachesAndUnloadingDetaches) {
  // Started before loading, because the attach calls are made inside dlopen.
  start_call_log();
  void* library = dlopen(TESSU_DRIVER_PATH, RTLD_LAZY);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "D3DM_Initialize"), nullptr);
  // Internal names must not be visible from outside the library.
  EXPECT_EQ(dlsym(library, "_ZN5tessu8g_deviceE"), nullptr);
  // The closing calls in the expected log appear only if this really unloads the library, so
  // nothing else in the process may still hold it open.
  dlclose(library);
  EXPECT_EQ(take_call_log(),
            (Calls{"sys_disable_thread_notifications()", "vrx_library_open(0)", "vrx_device_getcount()",
                   "vrx_device_open(1, 1)", "vrx_device_close()", "vrx_library_close()"}));
}

// The library is closed again as soon as no device comes of it, and never when it did not open.
TEST_F(Entry, AttachFailsWithoutAProcessorAndClosesOnlyTheLibrary) {
  // Each case lists the calls up to and including the one that fails, followed by the clean-up it
  // deserves. The call before all of these is the same each time and is added in the loop.
  const std::pair<const char*, Calls> cases[] = {
      {"vrx_library_open", {"vrx_library_open(0)"}},
      {"vrx_device_getcount", {"vrx_library_open(0)", "vrx_device_getcount()", "vrx_library_close()"}},
      {"vrx_device_open",
       {"vrx_library_open(0)", "vrx_device_getcount()", "vrx_device_open(1, 1)", "vrx_library_close()"}},
  };
  for (const auto& [function, calls] : cases) {
    fail_call(function);
    start_call_log();
    EXPECT_THROW(Driver(), std::runtime_error) << function;
    Calls expected = {"sys_disable_thread_notifications()"};
    expected.insert(expected.end(), calls.begin(), calls.end());
    EXPECT_EQ(take_call_log(), expected);
    // Whatever the attach had allocated before the failure must have been given back by the time
    // the exception arrives.
    EXPECT_EQ(live_allocations(), 0u) << function;
  }
}

TEST_F(Entry, CallbacksFailAfterARefusedAttach) {
  fail_call("vrx_device_open");
  void* library = dlopen(TESSU_DRIVER_PATH, RTLD_LAZY);
  Callbacks callbacks{};
  // Initialisation still reports success and fills in the callbacks. The refusal shows up later,
  // when one of them is used.
  EXPECT_EQ(reinterpret_cast<decltype(&D3DM_Initialize)>(dlsym(library, "D3DM_Initialize"))(&callbacks), 1);
  CreateContextArgs args{};
  // The return value and the result are separate: the callback returns 1 even though the operation
  // failed, so a caller has to look at `result`.
  EXPECT_EQ(callbacks.create_context(&args), 1);
  EXPECT_EQ(args.result, Result::E_FAIL);
  dlclose(library);
}

TEST_F(Entry, AttachSurvivesRunningOutOfMemoryAnywhere) {
  int refusals = 0;
  // Lets one more allocation succeed each time round before refusing one, and so moves the failure
  // through every allocation of the attach. It ends when the refusal is still pending afterwards,
  // which means that the attach needed no further allocation.
  for (uint32_t successes = 0;; ++successes) {
    fail_allocation(successes);
    try {
      // Confined to the try block, so a driver that did attach is detached again before the
      // allocations are counted.
      const Driver driver;
    } catch (const std::runtime_error&) {
      ++refusals;
    }
    ASSERT_EQ(live_allocations(), 0u) << successes;
    if (cancel_failures()) break;
  }
  // Guards against passing without having refused anything.
  EXPECT_GE(refusals, 3);
}

TEST_F(Entry, AContextSetsWhatNoRenderStateChanges) {
  const Driver driver;
  start_call_log();
  // The inner call runs first, so the log covers a context's whole life from creation to release
  // with no command in between. The comparison is exact: one call more, or two swapped, fails it.
  driver.call(&Callbacks::release_context, {driver.call(&Callbacks::create_context).context});
  EXPECT_EQ(take_call_log(),
            (Calls{"pw_context_create()", "pw_gpushader_supportedvalues(5)", "pw_gpushader_supportedvalues(4)",
                   "pw_gpuprogram_alloc()", "pw_state_enables(32, 0)", "pw_state_enables(64, 0)",
                   "pw_state_enables(4096, 1)", "pw_sample_coverage(1, 0)", "pw_line_width(1)", "pw_point_size(1)",
                   "pw_rop(12)", "pw_pixel_center(0)", "pw_round_mode(2)", "pw_clip_mode(1)", "pw_provoking_mode(0)",
                   "pw_state_enables(131072, 0)", "pw_rop(12)", "pw_gpuprogram_free()", "pw_context_destroy()"}));
}

TEST_F(Entry, AHalfMadeContextIsUndone) {
  const Driver driver;
  // The driver itself holds allocations, so a failed creation is measured against this count and
  // not against zero. The same driver serves all the attempts, so each failure must leave it fit
  // for the next.
  const size_t before = live_allocations();
  fail_allocation();
  EXPECT_EQ(driver.call(&Callbacks::create_context).result, Result::E_OUTOFMEMORY);
  fail_call("pw_context_create");
  EXPECT_EQ(driver.call(&Callbacks::create_context).result, Result::E_FAIL);
  EXPECT_EQ(live_allocations(), before);
  fail_call("pw_gpuprogram_alloc");
  const CreateContextArgs args = driver.call(&Callbacks::create_context);
  EXPECT_EQ(args.result, Result::E_FAIL);
  // A failed creation must hand out no handle, or the caller might release a context that does not
  // exist.
  EXPECT_EQ(args.context, nullptr);
}

// Contexts may go before their resources, and detach takes whatever resources are left, however many.
TEST_F(Entry, ObjectsMayBeDestroyedInAnyOrderOrNotAtAll) {
  // The context is left out of these requests and filled in for each copy in the loop, where the
  // generator picks one of the two.
  const CreateResourceArgs requests[] = {
      surface_request(ResourceKind::SURFACE, 3, 3, Format::RGB_565),
      surface_request(ResourceKind::SURFACE, 3, 3, Format::ARGB_8888, USAGE_RENDER_TARGET),
      surface_request(ResourceKind::DEPTH_STENCIL, 3, 3, Format::DEPTH_16),
      surface_request(ResourceKind::FRONT_BUFFER, 0, 0, Format::NONE),
      surface_request(ResourceKind::BACK_BUFFER, 3, 3, Format::ARGB_4444),
      level_request(0, 3),
      level_request(1, 3),
      level_request(2, 3),
      buffer_request(ResourceKind::VERTEX_BUFFER, 48, Format::VERTEX_DATA),
      buffer_request(ResourceKind::INDEX_BUFFER, 6, Format::INDEX_16),
  };
  for (uint32_t seed = 0; seed < 3; ++seed) {
    std::mt19937 random(seed);
    // Made anew for each seed, so its destructor detaches at the end of the round with whatever
    // resources are still there.
    const Driver driver;
    ContextHandle* contexts[] = {driver.call(&Callbacks::create_context).context,
                                 driver.call(&Callbacks::create_context).context};
    std::vector<ResourceHandle*> resources;
    for (int round = 0; round < 8; ++round) {
      for (CreateResourceArgs args : requests) {
        args.context = contexts[random() % 2];
        args = driver.call(&Callbacks::create_resource, args);
        ASSERT_EQ(args.result, Result::OK);
        resources.push_back(args.resource);
      }
    }
    for (ContextHandle* context : contexts) driver.call(&Callbacks::release_context, {context});
    std::shuffle(resources.begin(), resources.end(), random);
    // Ten requests in eight rounds make 80 resources. Seed 0 keeps none of them for the loop
    // below, seed 1 keeps 40 and seed 2 all 80; the others are left for the detach.
    resources.resize(resources.size() * seed / 2);
    for (ResourceHandle* resource : resources) {
      // Both contexts are gone by now, so locking must work on the resource alone.
      EXPECT_EQ(driver.call(&Callbacks::lock_resource, {{}, {}, resource}).result, Result::OK);
      EXPECT_EQ(driver.call(&Callbacks::unlock_resource, {resource}).result, Result::OK);
      EXPECT_EQ(driver.call(&Callbacks::destroy_resource, {resource}).result, Result::OK);
    }
  }
}

TEST_F(Information, NamesTheAdapterAndItsCapabilities) {
  const DriverInfo info = driver.info();
  EXPECT_EQ(info.name, "VELKOR_D3DM");
  EXPECT_EQ(info.description, "Halvex Velkor D3D Mobile Driver");
  const auto words = bit_cast<std::array<uint32_t, 522>>(info.identifier);
  // The first 512 words are left out of this comparison and the ten after them are compared in
  // full.
  EXPECT_EQ(std::vector(words.begin() + 512, words.end()),
            (std::vector<uint32_t>{0x10000, 0, 0, 50, 0, 1, 0x6245ebc8, 0x44875bb8, 0xbeb3bebb, 0xdde2c2b8}));

  using Caps = std::array<uint32_t, 39>;
  // Compared as plain words in order, so moving, adding or resizing a field shows up here even if
  // its value stays right. The entries written -2048u are negative limits as unsigned words.
  EXPECT_EQ(bit_cast<Caps>(info.caps),
            (Caps{0,   0,         0x80000001, 0x1009080c, 0x42fea,   0x6f,      0x13b6187, 255,    2047, 2047,
                  31,  255,       0x84208,    0x4607,     0x7030700, 0x3000300, 23,        13,     1024, 1024,
                  128, 1024,      16,         0xffff,     -2048u,    -2048u,    2048,      2048,   0,    255,
                  255, 0x3807ffe, 4,          4,          59,        8,         0x8000,    0xffff, 1}));
}

TEST_F(Information, ListsModesAndFormats) {
  const DriverInfo info = driver.info();
  std::vector<uint32_t> words;
  for (const DisplayMode& mode : info.modes) {
    EXPECT_EQ(mode.width, SCREEN_WIDTH);
    EXPECT_EQ(mode.height, SCREEN_HEIGHT);
    words.push_back(number_of(mode.format));
  }
  // The order counts as well as the content, because the current mode is an index into this list:
  // 0 stands for the mode with format 2.
  EXPECT_EQ(words, (std::vector<uint32_t>{2, 7, 6, 4}));
  EXPECT_EQ(info.current_mode, 0u);

  words.clear();
  // Each row becomes three words, and a format may have several rows. The first three, 4, 50 and
  // 1, say that format 4 has kinds 50 and usages 1.
  for (const FormatSupport& row : info.formats)
    words.insert(words.end(), {number_of(row.format), row.kinds, row.usages});
  EXPECT_EQ(words, (std::vector<uint32_t>{4, 50, 1, 7, 50, 1, 6, 50, 1, 2, 50, 1, 7, 2,  9, 4, 2,  9, 6, 2,  9, 2, 2,
                                          9, 7,  8, 8, 4,  8, 8, 6,  8, 8, 2,  8, 8, 24, 4, 0, 23, 4, 0, 25, 4, 0}));

  // Filled with sevens beforehand, like the two lengths below, so that a zero written by the
  // driver can be told from a value it never touched.
  uint32_t lists[2] = {7, 7};
  GetInfoArgs args{};
  args.first_list = &lists[0];
  args.second_list = &lists[1];
  args.byte_list_length = args.device_words[1] = 7;
  args = driver.call(&Callbacks::get_driver_info, args);
  EXPECT_TRUE(args.first_list_length == 1 && args.second_list_length == 1 && lists[0] == 0 && lists[1] == 0);
  EXPECT_TRUE(args.byte_list_length == 0 && args.device_words[1] == 0);
}

TEST_F(Information, AnswersQueries) {
  EXPECT_EQ(driver.call(&Callbacks::unsupported).result, Result::HR_DRIVER_UNSUPPORTED);

  CreateResourceArgs managed = level_request(0, 1);
  managed.pool = Pool::MANAGED;
  const Resource texture = context.create(managed);
  const auto query = [&](ResourceKind kind, ResourceHandle* resource) {
    return driver.call(&Callbacks::query_resource, {kind, {}, resource}).result;
  };
  // The answer depends on the kind and on the resource together. No kind at all needs no resource,
  // while a surface query without one is an invalid call. The same texture is accepted as a
  // surface and unsupported as a texture.
  EXPECT_EQ(query(ResourceKind::NONE, nullptr), Result::OK);
  EXPECT_EQ(query(ResourceKind::SURFACE, texture), Result::OK);
  EXPECT_EQ(query(ResourceKind::DEPTH_STENCIL, context.depth_buffer()), Result::HR_DRIVER_INVALID_CALL);
  EXPECT_EQ(query(ResourceKind::SURFACE, nullptr), Result::HR_DRIVER_INVALID_CALL);
  EXPECT_EQ(query(ResourceKind::TEXTURE, texture), Result::HR_DRIVER_UNSUPPORTED);

  // Without a stream the query itself is an invalid call. Setting one takes effect only once the
  // commands are submitted, hence the submission before asking again.
  EXPECT_EQ(driver.call(&Callbacks::query_stream, {context.handle()}).result, Result::HR_DRIVER_INVALID_CALL);
  context.set_stream(vertex_buffer(12));
  EXPECT_EQ(context.submit(), Result::OK);
  const QueryStreamArgs stream = driver.call(&Callbacks::query_stream, {context.handle()});
  EXPECT_TRUE(stream.bound == 1 && stream.result == Result::OK);
}

TEST_F(Entry, NullHandlesAreNeverFollowed) {
  const Driver driver;
  // Releasing or destroying nothing succeeds, while operations that need an object fail. The
  // arguments are left at their defaults, and the resource request carries no context. The stream
  // query answers with the same code as for a context that has no stream.
  EXPECT_EQ(driver.call(&Callbacks::release_context).result, Result::OK);
  EXPECT_EQ(driver.call(&Callbacks::destroy_resource).result, Result::OK);
  EXPECT_EQ(driver.call(&Callbacks::create_resource, level_request(0, 1)).result, Result::E_FAIL);
  EXPECT_EQ(driver.call(&Callbacks::lock_resource).result, Result::E_FAIL);
  EXPECT_EQ(driver.call(&Callbacks::unlock_resource).result, Result::E_FAIL);
  EXPECT_EQ(driver.call(&Callbacks::process_commands).result, Result::E_FAIL);
  EXPECT_EQ(driver.call(&Callbacks::query_stream).result, Result::HR_DRIVER_INVALID_CALL);
}

}  // namespace
}  // namespace tessu::test
