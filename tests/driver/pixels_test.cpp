// Clear, fill, copy, stretch and present, judged by the pixels that they leave.
#include <algorithm>

#include "tests/driver/fixture.h"

namespace tessu::test {
namespace {

using namespace host;

constexpr uint32_t BLACK = 0xff000000;
constexpr uint32_t WHITE = 0xffffffff;
constexpr uint32_t RED = 0xffff0000;
constexpr int32_t WIDTH = 7;
constexpr int32_t HEIGHT = 5;

// The tests use these as three ways for a surface to be made: a plain surface with usage 0, one
// with usage 1, and a texture's surface. Only GRAPHICS ones are expected to be accepted as render
// targets here.
enum class Memory { SYSTEM, GRAPHICS, TEXTURE };
constexpr Memory MEMORIES[] = {Memory::SYSTEM, Memory::GRAPHICS, Memory::TEXTURE};

// Takes the edges in either order and leaves out the right and bottom ones, so {6, 4, 2, 3} covers
// x from 2 to 5 in row 3, and a rectangle with equal edges covers nothing. The coordinates are
// 64-bit because the copy test asks about positions that do not fit in 32 bits.
bool covers(const Rect& rect, int64_t x, int64_t y) {
  return x >= std::min(rect.left, rect.right) && x < std::max(rect.left, rect.right) &&
         y >= std::min(rect.top, rect.bottom) && y < std::max(rect.top, rect.bottom);
}

// The image with paint(x, y) inside the rectangle.
template <typename Paint>
Image overlaid(const Image& image, const Rect& rect, Paint paint) {
  // Everything outside the rectangle comes from the given image, so a comparison with the result
  // also catches pixels written where none should be. Parts of the rectangle beyond the image are
  // never visited.
  return Image::painted(image.width, image.height,
                        [&](int32_t x, int32_t y) { return covers(rect, x, y) ? paint(x, y) : image.at(x, y); });
}

Image filled(const Image& image, const Rect& rect, uint32_t colour) {
  return overlaid(image, rect, [=](int32_t, int32_t) { return colour; });
}

class Pixels : public DriverTest {
 protected:
  // Opaque, and with every pixel different even at four bits a channel.
  Resource patterned(Memory memory, Format format, uint32_t blue = 0, int32_t width = WIDTH, int32_t height = HEIGHT) {
    // Multiplying by 0x11 repeats a hexadecimal digit, so the pixel at (3, 2) is 0xff332200 and
    // keeps its 3 and 2 when cut to four bits. Coordinates must stay below 16, or a channel
    // carries into the next. The blue value tells a destination from a source of the same size.
    const Image image =
        Image::painted(width, height, [=](int32_t x, int32_t y) { return BLACK | x * 0x110000 | y * 0x1100 | blue; });
    if (memory == Memory::TEXTURE) return context.create_texture(image, format);
    const Resource surface = context.create_surface(width, height, format, memory == Memory::GRAPHICS ? 1 : 0);
    context.write_image(surface, image);
    return surface;
  }

  uint32_t depth_word(int32_t x, int32_t y) { return depth_word(context.depth_buffer(), x, y); }
  uint32_t depth_word(const Resource& depth_surface, int32_t x, int32_t y) {
    // The rectangle names only the left and top edges, and the locked address is read as that
    // pixel's word. Depth fills the upper 24 bits and stencil the low 8. The word must be read
    // before the unlock ends the access.
    const LockArgs lock = try_lock(depth_surface, {x, y});
    const uint32_t word = *reinterpret_cast<uint32_t*>(lock.locked.address);
    EXPECT_EQ(try_unlock(depth_surface), Result::OK);
    return word;
  }
};

TEST_F(Pixels, ClearAndFillStayOnTheSurface) {
  // In order: inside, with edges reversed, past the left, top and bottom, wider than 32 bits can
  // count, wholly to the right, wholly to the left, and empty.
  const Rect rects[] = {{1, 1, 3, 2},  {6, 4, 2, 3},   {-5, -5, 2, 99}, {INT32_MIN, 2, INT32_MAX, 3},
                        {9, 1, 20, 3}, {-9, 1, -2, 3}, {2, 2, 2, 4}};
  for (const Format format : COLOUR_FORMATS) {
    for (const Rect& rect : rects) {
      SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << ", rectangle " << &rect - rects);
      for (const Memory memory : MEMORIES) {
        const Resource surface = patterned(memory, format);
        const Image before = context.read_image(surface);
        context.fill(surface, rect, RED);
        EXPECT_EQ(context.read_image(surface), filled(before, rect, RED));
        // The clear acts on the current render target, so this half runs only for the memory that
        // can be one.
        if (memory != Memory::GRAPHICS) continue;
        context.set_render_target(surface);
        context.clear_rects(CLEAR_COLOUR, {rect, {0, 0, 1, 1}}, WHITE);
        // The expected image starts again from the one before the fill, so any red left inside the
        // rectangle shows that the clear covered less than the fill did. The extra corner pixel
        // shows that the second rectangle of the list is cleared too.
        EXPECT_EQ(context.read_image(surface), filled(filled(before, rect, WHITE), {0, 0, 1, 1}, WHITE));
      }
      EXPECT_EQ(context.submit(), Result::OK);
    }
  }
}

TEST_F(Pixels, ClearOverridesTheMasksAndRestoresThem) {
  // Gives colour, depth and stencil a known start, so that each later word can be traced to one
  // clear.
  context.clear(BLACK, 0, 0);
  context.set(RenderState::COLOUR_WRITE_ENABLE, WRITE_BLUE);
  context.set(RenderState::DEPTH_WRITE_ENABLE, false);
  context.set(RenderState::ALPHA_TEST_ENABLE, true);
  EXPECT_EQ(context.submit(), Result::OK);

  // With only blue writable and depth writes off, this clear would leave no trace if it obeyed the
  // state. The stencil value 9 comes without its flag and must not arrive: pixel (1, 0) ends as
  // 0xffffff00, not 0xffffff09.
  context.clear_rects(CLEAR_COLOUR | CLEAR_DEPTH, {{1, 0, 3, 1}}, 0x80ff4000, 1, 9);
  const Calls calls = submitted_calls();
  // The last five calls must put back what was set above, blue-only colour writes and no depth
  // writes among it, and then open the scissor to the whole 15 by 10 screen. The comparison fixes
  // their order as well.
  EXPECT_EQ(Calls(calls.end() - 5, calls.end()),
            (Calls{"pw_color_mask(0, 0, 1, 0)", "pw_depth_mask(0)", "pw_state_enables(16384, 1)",
                   "pw_state_enables(128, 0)", "pw_scissor(0, 0, 0, 15, 10)"}));
  // Overlaps the first clear at x = 2 alone. White and depth 0 are passed without their flags, so
  // pixel (3, 0) stays black and the depth at x = 2 stays at its maximum.
  context.clear_rects(CLEAR_STENCIL, {{2, 0, 4, 1}}, WHITE, 0, 0x5a);
  // An empty list of rectangles clears nothing, not the whole surface, which is why pixel (0, 0)
  // is still black with a depth word of 0.
  context.clear_rects(CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL, {}, WHITE);
  const Image image = context.read_image(context.back_buffer());
  EXPECT_EQ((std::vector{image.at(0, 0), image.at(2, 0), image.at(3, 0)}), (std::vector{BLACK, 0x80ff4000, BLACK}));
  // From x = 0 to 3 the pixels had no clear, depth only, depth and stencil, and stencil only.
  EXPECT_EQ((std::vector{depth_word(0, 0), depth_word(1, 0), depth_word(2, 0), depth_word(3, 0)}),
            (std::vector{0u, 0xffffff00, 0xffffff5a, 0x5au}));
}

// Only the runtime's automatic depth surface, the first after its context's back buffer, is bound as it is made. The
// others wait for a render-target change, and until then the one in use is cleared whole.
TEST_F(Pixels, OnlyTheFirstDepthSurfaceIsBoundAsItIsMade) {
  // Made without a depth format, this context has no depth surface until the next line creates one
  // by hand.
  Context bare(driver, {Format::ARGB_8888, Format::NONE});
  const Resource first = bare.create_depth_surface(SCREEN_WIDTH, SCREEN_HEIGHT, Format::DEPTH_24_STENCIL_8);
  context.clear(BLACK, 0, 0);
  // If this 2 by 2 surface were bound on creation, the clear below would miss the far corner of
  // the depth buffer, which would keep the 0 from the line above.
  context.create_depth_surface(2, 2, Format::DEPTH_24_STENCIL_8);
  for (Context* cleared : {&bare, &context}) {
    cleared->clear_rects(CLEAR_DEPTH, {{0, 0, INT32_MAX, INT32_MAX}}, BLACK, 1, 0);
    EXPECT_EQ(cleared->submit(), Result::OK);
  }
  EXPECT_EQ(depth_word(first, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), 0xffffff00u);
  EXPECT_EQ(depth_word(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), 0xffffff00u);
}

TEST_F(Pixels, ARefusedTargetLeavesThePreviousOneCurrent) {
  // At 7 by 5 it is smaller than the back buffer, so a clear that wrongly went to it could not
  // redden the corner read at the end.
  const Resource small = patterned(Memory::GRAPHICS, Format::ARGB_8888);
  context.set_render_target(patterned(Memory::SYSTEM, Format::ARGB_8888));
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  // The colour surface is acceptable here and the RGB_565 texture offered for depth is not. The
  // pair must be refused as a whole, without the new colour target being kept.
  context.set_render_target(small, patterned(Memory::TEXTURE, Format::RGB_565));
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  context.begin_scene();
  // The same kind of surface is accepted as a target outside a scene, so it is the open scene that
  // causes this refusal.
  context.set_render_target(small);
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  context.clear(RED);
  EXPECT_EQ(context.read_image(context.back_buffer()).at(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), RED);
}

// Cropping must not shift the pixels that remain. With {-2, -1, 3, 3} copied to (1, 0), the source
// pixel (0, 0) still lands on (3, 1), as if the missing part had been copied too.
TEST_F(Pixels, CopiesCropBothSidesAlike) {
  const struct {
    Rect from;
    int32_t x, y;
  } copies[] = {
      {{0, 0, 5, 4}, 1, 1}, {{1, 1, 6, 5}, 0, 0},         {{0, 2, 6, 3}, 1, 2},
      {{0, 0, 7, 5}, 5, 3}, {{1, 1, 6, 5}, -2, -1},       {{-2, -1, 3, 3}, 1, 0},
      {{9, 9, 4, 2}, 0, 1}, {{0, 0, 3, 3}, INT32_MAX, 0}, {{INT32_MIN, 0, INT32_MAX, 2}, INT32_MIN + 1, 1},
  };
  int turn = 0;
  for (const auto& copy : copies) {
    for (const Memory from : MEMORIES) {
      // Three kinds of memory against four formats: after twelve sources each memory has met each
      // format. The counter has already moved on when a failure prints it, so turn 5 means the
      // second copy from GRAPHICS memory.
      const Format format = COLOUR_FORMATS[turn++ % 4];
      const Resource source = patterned(from, format);
      // The last destination is the source itself.
      for (const Resource& destination :
           {patterned(Memory::SYSTEM, format, 0xff), patterned(Memory::GRAPHICS, format, 0xff),
            patterned(Memory::TEXTURE, format, 0xff), source}) {
        // Both images are taken before the copy. When source and destination are one surface, an
        // overlapping copy must therefore give the result of reading everything first.
        const Image read = context.read_image(source);
        const Image before = context.read_image(destination);
        context.copy(source, copy.from, destination, copy.x, copy.y);
        const Image expected = Image::painted(WIDTH, HEIGHT, [&](int32_t x, int32_t y) {
          // Maps a destination pixel back to its source. For {1, 1, 6, 5} copied to (-2, -1),
          // pixel (0, 0) comes from (3, 2). The last case needs 64 bits: at x = 1 the first
          // subtraction already gives 2147483648.
          const int64_t source_x = int64_t{x} - copy.x + std::min(copy.from.left, copy.from.right);
          const int64_t source_y = int64_t{y} - copy.y + std::min(copy.from.top, copy.from.bottom);
          const bool copied = covers(copy.from, source_x, source_y) && covers(source.bounds(), source_x, source_y);
          return copied ? read.at(source_x, source_y) : before.at(x, y);
        });
        ASSERT_EQ(context.read_image(destination), expected) << "turn " << turn;
        ASSERT_EQ(context.submit(), Result::OK);
      }
    }
  }
}

TEST_F(Pixels, StretchScalesAndConvertsWhereverTheSurfacesLie) {
  for (const Format format : COLOUR_FORMATS) {
    for (const Memory from : MEMORIES) {
      for (const Memory to : MEMORIES) {
        const Resource source = patterned(from, format);
        const Resource destination = patterned(to, Format::ARGB_8888, 0xff);
        const Image read = context.read_image(source);
        const Image before = context.read_image(destination);
        // Both rectangles are cropped before the scale is worked out: the source to 3 by 2 pixels,
        // the destination to 6 by 4, which is exactly double. Destination pixel (3, 1) then shows
        // source pixel (5, 3). Scaling from the uncropped sizes would give about one to one.
        context.stretch(source, {4, 3, 99, 99}, destination, {1, 1, 99, 99});
        ASSERT_EQ(context.read_image(destination), overlaid(before, {1, 1, WIDTH, HEIGHT}, [&](int32_t x, int32_t y) {
                    return read.at(4 + (x - 1) / 2, 3 + (y - 1) / 2);
                  }));
      }
      const Resource surface = patterned(from, format);
      const Image before = context.read_image(surface);
      // The enlarged area covers its own source, so pixels must not be read after they are
      // overwritten. The second stretch starts at x = 9, beyond the 7 columns, and must change
      // nothing.
      context.stretch(surface, {0, 0, 3, 2}, surface, {0, 0, 6, 4});
      context.stretch(surface, {9, 0, 12, 2}, surface, surface.bounds());
      ASSERT_EQ(context.read_image(surface),
                overlaid(before, {0, 0, 6, 4}, [&](int32_t x, int32_t y) { return before.at(x / 2, y / 2); }));
    }
  }
  EXPECT_EQ(context.submit(), Result::OK);
}

TEST_F(Pixels, ATransferThatCannotRunFailsAndChangesNothing) {
  const Resource narrow = patterned(Memory::SYSTEM, Format::RGB_565);
  const Resource wide = patterned(Memory::SYSTEM, Format::ARGB_8888);
  const Resource target = patterned(Memory::GRAPHICS, Format::ARGB_8888, 0xff);
  const Image narrow_before = context.read_image(narrow);
  const Image target_before = context.read_image(target);
  const size_t allocations = live_allocations();
  const Rect all = wide.bounds();

  // A copy does not convert between formats, though a stretch does.
  context.copy(wide, all, narrow, 0, 0);
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  // Each of these calls is made to fail once during a converting stretch out of graphics memory.
  // The fixture also complains if an armed failure is never reached, so the stretch has to use all
  // three.
  for (const char* function : {"pw_surface_alloc", "pw_surface_lock", "pw_blt3d"}) {
    fail_call(function);
    context.stretch(target, all, narrow, all);
    EXPECT_EQ(context.submit(), Result::E_FAIL) << function;
  }
  // While the target is locked, fill, copy and stretch must each be refused. Each is submitted by
  // itself so that its own result is seen.
  context.lock(target);
  context.fill(target, all, RED);
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  context.copy(wide, all, target, 0, 0);
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  context.stretch(wide, all, target, all);
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  context.unlock(target);

  // The unlock is invalid because the refused transfers left no lock on their source. The checks
  // after it show that no pixel changed and no temporary allocation remained.
  EXPECT_EQ(try_unlock(wide), Result::HR_DRIVER_INVALID_CALL);
  EXPECT_EQ(context.read_image(narrow), narrow_before);
  EXPECT_EQ(context.read_image(target), target_before);
  EXPECT_EQ(live_allocations(), allocations);
}

TEST_F(Pixels, AScreenThatCannotBeReachedFailsThePresentAndTheLock) {
  const Rect all = context.back_buffer().bounds();
  for (const char* function : {"sys_get_screen_dc", "sys_stretch_bitmap_bits"}) {
    fail_call(function);
    context.present_rects(context.back_buffer(), all, all);
    EXPECT_EQ(context.submit(), Result::E_FAIL) << function;
  }
  for (const char* function :
       {"sys_get_screen_dc", "sys_create_bitmap_section", "sys_create_compatible_dc", "sys_bit_blit"}) {
    fail_call(function);
    EXPECT_EQ(try_lock(context.front_buffer(), all).result, Result::E_FAIL) << function;
    // A lock that failed at any of its four steps must not count as held.
    EXPECT_EQ(try_unlock(context.front_buffer()), Result::HR_DRIVER_INVALID_CALL) << function;
  }
}

TEST_F(Pixels, PresentShowsTheUpdatedPartsInTheirOwnColours) {
  for (const Format format : COLOUR_FORMATS) {
    for (const Memory memory : {Memory::SYSTEM, Memory::GRAPHICS}) {
      // Wipes what the previous round presented, so that old pixels cannot pass for new ones.
      reset_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
      const Resource source = patterned(memory, format, 0x77);
      const Image read = context.read_image(source);
      // The source part starting at (1, 1) is shown at (4, 3) in its own size, hence the offsets 3
      // and 2.
      const auto shown = [&](int32_t x, int32_t y) { return read.at(x - 3, y - 2); };
      const Image expected = overlaid(overlaid(screen_image(), {4, 3, 6, 5}, shown), {8, 5, 10, 7}, shown);

      // Within the destination, the first update crops to {4, 3, 6, 5}, the second lies outside
      // it, and the third, given with reversed edges, becomes {8, 5, 10, 7}. So two parts are
      // shown and two resolves are expected.
      context.present_rects(source, {1, 1, 7, 5}, {4, 3, 10, 7}, {{-9, -9, 6, 5}, {11, 0, 14, 9}, {99, 99, 8, 5}});
      EXPECT_EQ(submitted_calls("pw_resolve"), (Calls{"pw_resolve(15)", "pw_resolve(15)"}));
      EXPECT_EQ(screen_image(), expected);
      // The read-back has no alpha.
      Image front = context.read_image(context.front_buffer());
      for (uint32_t& pixel : front.pixels) pixel |= BLACK;
      EXPECT_EQ(front, expected);
    }
  }
}

TEST_F(Pixels, PresentScalesUpToMoreThanTheSourceHolds) {
  const Resource source = context.create_surface(2, 1, Format::RGB_565, USAGE_RENDER_TARGET);
  context.write_image(source, {2, 1, {BLACK, RED}});
  context.present_rects(source, source.bounds(), {0, 0, 4, 99});
  EXPECT_EQ(context.submit(), Result::OK);
  const Image screen = screen_image();
  const auto last_row = screen.pixels.end() - SCREEN_WIDTH;
  // Two pixels spread over four blend at a quarter and three quarters. In five bits these are 8
  // and 23 of 31, which widen to 0x42 and 0xbd. The fifth pixel lies beyond the destination and
  // stays black; the last row shows that the 99 requested rows are cut at the screen's edge.
  EXPECT_EQ(std::vector(last_row, last_row + 5), (std::vector{BLACK, 0xff420000, 0xffbd0000, RED, BLACK}));
}

TEST_F(Pixels, PresentKnowsWhenToShowNothing) {
  const Rect all = context.back_buffer().bounds();
  // The result alone cannot tell a present that was skipped from one that was shown, so the log
  // must also be free of calls that draw to the screen.
  const auto expect_nothing = [&](ResourceHandle* source, const Rect& from, Result result) {
    context.present_rects(source, from, all);
    EXPECT_EQ(submitted_calls("sys_stretch", result), Calls{});
  };
  context.begin_scene();
  expect_nothing(context.back_buffer(), all, Result::OK);
  // The scene must end here, or the cases below would be skipped because of it and prove nothing
  // about themselves.
  context.end_scene();
  expect_nothing(context.front_buffer(), all, Result::OK);
  expect_nothing(context.back_buffer(), {20, 0, 30, 5}, Result::OK);
  expect_nothing(context.depth_buffer(), all, Result::E_FAIL);
  expect_nothing(patterned(Memory::TEXTURE, Format::RGB_565), all, Result::E_FAIL);
  fail_call("pw_surface_alloc");
  // Enlarging 2 by 2 pixels to the whole screen needs a temporary surface, and this is the
  // allocation that fails.
  expect_nothing(context.back_buffer(), {0, 0, 2, 2}, Result::E_FAIL);
  context.create(surface_request(ResourceKind::FRONT_BUFFER, 0, 0, Format::NONE));  // With no presentation mode.
  expect_nothing(context.back_buffer(), all, Result::E_FAIL);
}

}  // namespace
}  // namespace tessu::test
