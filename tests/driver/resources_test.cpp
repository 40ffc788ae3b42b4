// Making, locking and destroying surfaces, textures and buffers.
#include "tests/driver/fixture.h"

namespace tessu::test {
namespace {

using namespace host;
using Resources = DriverTest;
using Kind = ResourceKind;

// Takes the vertex format as raw bits, which lets a test ask for one malformed field at a time.
CreateResourceArgs vertices_request(uint32_t size, uint32_t code) {
  return buffer_request(Kind::VERTEX_BUFFER, size, Format::VERTEX_DATA, VertexFormat(code));
}

// Takes the request by value, so it edits and returns a copy and can stand inside an initialiser
// list.
CreateResourceArgs with_usage(CreateResourceArgs request, uint32_t usage) {
  request.usage = usage;
  return request;
}

TEST_F(Resources, BadRequestsAreRefusedAndLeaveNothing) {
  // Two of the sizes catch careless arithmetic. 0x10000 by 0x4001 pixels of 4 bytes make
  // 0x100040000 bytes, which is only 0x40000 in 32 bits and would pass for a small surface. -4 by
  // -4 has a positive area of 16, so the sides have to be checked by themselves and not just their
  // product.
  const CreateResourceArgs refused[] = {
      surface_request(Kind::NONE, 4, 4, Format::RGB_565), surface_request(Kind{8}, 4, 4, Format::RGB_565),
      surface_request(Kind::SURFACE, 4, 4, Format::RGB_888), surface_request(Kind::SURFACE, 4, 4, Format{99}),
      surface_request(Kind::SURFACE, 4, 4, Format::DEPTH_16), surface_request(Kind::SURFACE, 0, 4, Format::RGB_565),
      surface_request(Kind::SURFACE, -4, -4, Format::RGB_565),
      surface_request(Kind::SURFACE, 0x10000, 0x4001, Format::ARGB_8888),
      surface_request(Kind::SURFACE, INT32_MAX, INT32_MAX, Format::ARGB_8888),
      surface_request(Kind::BACK_BUFFER, 4, 4, Format::ARGB_8888, USAGE_TEXTURE),
      surface_request(Kind::DEPTH_STENCIL, 4, 4, Format::DEPTH_16, USAGE_RENDER_TARGET),
      surface_request(Kind::DEPTH_STENCIL, 4, 4, Format::DEPTH_15_STENCIL_1),
      surface_request(Kind::TEXTURE, 4, -1, Format::RGB_565), level_request(0, 2, Format::PALETTE_8),
      level_request(11, 12),
      // A level cannot be drawn into, and the format table says so.
      with_usage(level_request(0, 1, Format::ARGB_8888), USAGE_RENDER_TARGET | USAGE_TEXTURE),
      buffer_request(Kind::INDEX_BUFFER, 8, Format::ARGB_8888), buffer_request(Kind::INDEX_BUFFER, 0, Format::INDEX_16),
      vertices_request(0x80000000, 0), vertices_request(64, 0x4),  // Position kind.
      vertices_request(64, 0x18),                                  // Normal kind.
      vertices_request(64, 0x500),                                 // Five sets.
      vertices_request(64, 0x800),                                 // A reserved bit.
      vertices_request(64, 0x20100),                               // Coordinate count.
      vertices_request(64, 0x2000100),                             // Coordinate format.
  };
  // Compared again after each request, so that an allocation left behind is pinned to the request
  // that made it.
  const size_t before = live_allocations();
  for (const CreateResourceArgs& request : refused) {
    const CreateResourceArgs answer = context.try_create(request);
    EXPECT_EQ(answer.result, Result::E_FAIL) << "request " << &request - refused;
    EXPECT_EQ(answer.resource, nullptr);
    EXPECT_EQ(live_allocations(), before);
  }
}

// Each kind is made to fail first in the library call it depends on, where the case names one, and
// then in its own allocations, one after the other.
TEST_F(Resources, RunningOutOfMemoryIsReportedAndLeavesNothing) {
  const struct {
    CreateResourceArgs request;
    // Null in the first case, which therefore skips the library failure and goes straight to the
    // allocations.
    const char* library_call;
    Result library_result;
  } cases[] = {
      {surface_request(Kind::SURFACE, 4, 4, Format::RGB_565, USAGE_TEXTURE)},
      {surface_request(Kind::BACK_BUFFER, 4, 4, Format::RGB_565), "pw_surface_alloc", Result::E_FAIL},
      {level_request(0, 2), "pw_texture_alloc", Result::E_OUTOFMEMORY},
      {vertices_request(64, 0), "pw_vbo_alloc", Result::E_OUTOFMEMORY},
      {buffer_request(Kind::INDEX_BUFFER, 8, Format::INDEX_32), "pw_vbo_alloc", Result::E_OUTOFMEMORY},
  };
  for (const auto& [request, library_call, library_result] : cases) {
    // Read anew for each case, because the resource made by the last, successful round of the case
    // before is not destroyed here.
    const size_t before = live_allocations();
    if (library_call) {
      fail_call(library_call);
      EXPECT_EQ(context.try_create(request).result, library_result) << library_call;
    }
    // Lets 0, 1, 2 and so on allocations succeed before one fails, until creation gets through. If
    // a kind needs three, rounds 0 to 2 must report E_OUTOFMEMORY and round 3 must succeed. The
    // check at the top of each round catches what the failed round before it left behind.
    for (uint32_t successes = 0;; ++successes) {
      ASSERT_EQ(live_allocations(), before);
      fail_allocation(successes);
      const Result result = context.try_create(request).result;
      // True when creation finished without reaching the failure that was set up. Only then is
      // success expected, and there is nothing further to try.
      const bool had_enough = cancel_failures();
      EXPECT_EQ(result, had_enough ? Result::OK : Result::E_OUTOFMEMORY);
      if (had_enough) break;
    }
  }
}

TEST_F(Resources, TheFrontBufferIsSharedAndOutlivesItsDestruction) {
  // Destroying it first shows that the handle stays usable: the creation below must return the
  // same one.
  context.destroy(context.front_buffer());
  // The size and format asked for here have no effect. The answer describes the whole screen in
  // ARGB_8888, 4 bytes a pixel.
  const Resource front = context.create(surface_request(Kind::FRONT_BUFFER, 1, 1, Format::RGB_565));
  EXPECT_EQ(front.handle, context.front_buffer().handle);
  EXPECT_EQ(front.format, Format::ARGB_8888);
  EXPECT_EQ(front.byte_size, 4u * SCREEN_WIDTH * SCREEN_HEIGHT);

  // The lock reads back no more than the screen has.
  screen_pixels().store(14, 9, 0x123456);
  const LockArgs locked = try_lock(front, {14, 9, 1000, 1000});
  // Stops the test on failure, because the address is read through on the next line.
  ASSERT_EQ(locked.result, Result::OK);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(locked.locked.address), 0x123456u);
  EXPECT_EQ(try_unlock(front), Result::OK);

  // Any one of these calls failing must fail the lock and also leave the buffer unlocked.
  // Otherwise the next round would get HR_ALREADY_LOCKED instead of E_FAIL.
  for (const char* function : {"sys_get_screen_dc", "sys_create_bitmap_section", "sys_create_compatible_dc"}) {
    fail_call(function);
    EXPECT_EQ(try_lock(front, front.bounds()).result, Result::E_FAIL) << function;
  }
}

TEST_F(Resources, ALockGivesTheAddressOfItsOrigin) {
  const struct {
    Resource resource;
    // The last origin that is still inside, so one step to the right must be refused. For buffers
    // it is a byte position: 99 of 100, or 5 of 6.
    Rect inside;
    int32_t pitch;
    // Rows down times the pitch, plus pixels across times their size. For the first case that is 3
    // * 10 + 4 * 2 = 38, and for the render target, with rows of 16 * 4 = 64 bytes, 3 * 64 + 4 * 4
    // = 208.
    int32_t offset;
  } cases[] = {
      {context.create_surface(5, 4, Format::RGB_565), {4, 3}, 10, 38},
      {context.create(level_request(0, 1)), {3, 3}, 8, 30},
      // In graphics memory these have rows of sixteen pixels.
      {context.create_surface(5, 4, Format::ARGB_8888, USAGE_RENDER_TARGET), {4, 3}, 64, 208},
      {context.create_depth_surface(5, 4, Format::DEPTH_16), {4, 3}, 32, 104},
      {vertex_buffer(100), {99}, 100, 99},
      {context.create(buffer_request(Kind::INDEX_BUFFER, 6, Format::INDEX_16)), {5}, 6, 5},
  };
  for (const auto& [resource, inside, pitch, offset] : cases) {
    // The offsets in the table all differ, so the offset is enough to name the case.
    SCOPED_TRACE(offset);
    EXPECT_EQ(try_unlock(resource), Result::HR_DRIVER_INVALID_CALL);
    // This holds for padded rows too: a surface 5 pixels wide refuses column 5, although its pitch
    // has room for 16.
    EXPECT_EQ(try_lock(resource, {inside.left + 1, inside.top}).result, Result::HR_DRIVER_INVALID_CALL);
    EXPECT_EQ(try_lock(resource, {-1, 0}).result, Result::HR_DRIVER_INVALID_CALL);
    // With a height of 0 this origin would be {0, 0}, which is the start of the resource and not
    // outside it.
    if (resource.height != 0) {
      EXPECT_EQ(try_lock(resource, {0, resource.height}).result, Result::HR_DRIVER_INVALID_CALL);
    }

    // A lock without a rectangle gives the base address. It must be released before the second
    // lock, which would otherwise be refused as already locked.
    const uint8_t* start = context.lock(resource).address;
    EXPECT_EQ(try_lock(resource).result, Result::HR_ALREADY_LOCKED);
    EXPECT_EQ(try_unlock(resource), Result::OK);
    const LockedData locked = try_lock(resource, inside).locked;
    EXPECT_EQ(locked.pitch, pitch);
    EXPECT_EQ(locked.address - start, offset);
  }
}

TEST_F(Resources, UnlockingPushesTheDataAndReportsFailure) {
  const Resource base = context.create(level_request(0, 2, Format::ARGB_1555));
  const Resource level = context.create(level_request(1, 2));
  const Resource vertices = vertex_buffer(100, VertexFormat(0x140));
  const Resource indices = context.create_indices(std::vector<uint16_t>{1, 2, 3});
  // Started after the resources exist, so that the log holds only what locking and unlocking
  // cause.
  start_call_log();
  // The vertex buffer is in the list twice because its second unlock differs: the range cached
  // before, all 100 bytes, is invalidated before it is cached again. The index buffer sets no
  // stride.
  for (const Resource& resource : {base, level, vertices, vertices, indices}) {
    context.lock(resource);
    context.unlock(resource);
  }
  EXPECT_EQ(take_call_log(),
            (Calls{"pw_texture_loadimage(0, 7, 4, 4, 1, 8)", "pw_texture_loadimage(1, 3, 4, 4, 1, 8)",
                   "pw_vbo_cache_buffer()", "pw_vbo_setelements_stride(24)", "pw_vbo_cache_invalidate(0, 100)",
                   "pw_vbo_cache_buffer()", "pw_vbo_setelements_stride(24)", "pw_vbo_cache_buffer()"}));

  // Only an index buffer stays locked.
  for (const Resource& resource : {level, vertices, indices}) {
    context.lock(resource);
    fail_call(resource.handle == level ? "pw_texture_loadimage" : "pw_vbo_cache_buffer");
    EXPECT_EQ(try_unlock(resource), Result::E_FAIL);
    // A second unlock tells whether the lock survived the failure. The index buffer's succeeds,
    // which also shows that the failure set up above was used up by the first.
    EXPECT_EQ(try_unlock(resource), resource.handle == indices ? Result::OK : Result::HR_DRIVER_INVALID_CALL);
  }
}

TEST_F(Resources, ATextureGoesWithItsLastLevel) {
  // The group has to behave alike whether its levels announce a count of 3, of which one is never
  // made, or a count of 0.
  for (const uint32_t announced : {3, 0}) {
    const Resource levels[] = {context.create(level_request(0, announced)),
                               context.create(level_request(1, announced))};
    // Level 1 is taken, and the next request has a format that is refused. Neither may count as a
    // level of the group, or the texture would not be freed with the two real ones below.
    EXPECT_EQ(context.try_create(level_request(1, announced)).result, Result::E_FAIL);
    EXPECT_EQ(context.try_create(level_request(2, announced, Format::RGB_888)).result, Result::E_FAIL);
    start_call_log();
    context.destroy(levels[0]);
    EXPECT_EQ(take_call_log(), Calls{});
    start_call_log();
    context.destroy(levels[1]);
    EXPECT_EQ(take_call_log(), Calls{"pw_texture_free()"});
  }
}

TEST_F(Resources, ALevelWithoutAGroupIsOfNoUse) {
  // Making level 1 succeeds even with no group to join. What fails is using it: drawing state that
  // binds it, and unlocking it, which has no texture to load into.
  const auto expect_next_level_is_alone = [&] {
    const Resource level = context.create(level_request(1, 3));
    context.set_texture(0, level);
    EXPECT_EQ(context.submit(), Result::E_FAIL);
    context.lock(level);
    EXPECT_EQ(try_unlock(level), Result::E_FAIL);
  };
  // A group announced with one level is complete at once, so a level 1 that follows does not join
  // it.
  context.create(level_request(0, 1));
  expect_next_level_is_alone();
  // Here the group has room for three levels but is gone before the second one comes.
  context.destroy(context.create(level_request(0, 3)));
  expect_next_level_is_alone();
  // A refused level 0 must not open a group either.
  EXPECT_EQ(context.try_create(level_request(0, 3, Format::RGB_888)).result, Result::E_FAIL);
  expect_next_level_is_alone();
}

// No submit stands between binding and destroying here, whereas the next test submits its bindings
// first.
TEST_F(Resources, ADrawAfterDestroyingTheBoundStreamFails) {
  const Resource vertices = vertex_buffer(12);
  context.set_stream(vertices);
  context.begin_scene();
  context.destroy(vertices);
  context.draw(PrimitiveType::POINT_LIST, 0, 1);
  EXPECT_EQ(context.submit(), Result::E_FAIL);
}

TEST_F(Resources, DestructionUnbindsInEveryContext) {
  Context other(driver);
  const Resource texture = other.create(level_request(0, 1));
  const Resource indices = context.create_indices(std::vector<uint16_t>{0});
  const Resource vertices = vertex_buffer(12);
  context.set_texture(2, texture);
  context.set_stream(vertices);
  context.set_indices(indices);
  context.begin_scene();
  // Puts the bindings into effect before anything is destroyed.
  EXPECT_EQ(context.submit(), Result::OK);

  // Destroyed through the other context although it is bound in this one. A sampling state for
  // stage 2 then causes no library call, which shows that no texture is bound there any more.
  other.destroy(texture);
  context.set(2, StageState::ADDRESS_U, AddressMode::CLAMP);
  EXPECT_EQ(submitted_calls(), Calls{});
  context.draw(PrimitiveType::POINT_LIST, 0, 1);
  EXPECT_EQ(context.submit(), Result::OK) << "destroying a texture took the stream away";
  context.destroy(indices);
  context.draw_indexed({PrimitiveType::POINT_LIST, 0, 1, 0, 1, 0});
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  context.destroy(vertices);
  context.draw(PrimitiveType::POINT_LIST, 0, 1);
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  // With its depth surface gone, the context accepts a depth state but sends nothing to the
  // library.
  context.destroy(context.depth_buffer());
  context.set(RenderState::DEPTH_ENABLE, true);
  EXPECT_EQ(submitted_calls(), Calls{});

  // Without a target, a clear is all that cannot run.
  const Resource image = context.create_surface(2, 2, Format::RGB_565);
  context.destroy(context.back_buffer());
  context.end_scene();
  context.set(RenderState::BLEND_ENABLE, true);
  context.set_viewport({0, 0, 2, 2, 0, 1});
  context.present_rects(image, image.bounds(), image.bounds());
  // Submitting succeeds although there is no target: the blend state, the viewport and the present
  // are accepted, and the viewport does not reach the library. The clear below is submitted
  // separately because it is the one that must fail.
  EXPECT_EQ(submitted_calls("pw_viewport"), Calls{});
  context.clear(0);
  EXPECT_EQ(submitted_calls("", Result::E_FAIL), Calls{});
}

}  // namespace
}  // namespace tessu::test
