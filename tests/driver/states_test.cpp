// The walk over a command buffer, and what the state commands make of the render library.
#include <algorithm>
#include <limits>
#include <memory>

#include "tests/driver/fixture.h"

namespace tessu::test {
namespace {

using namespace host;
using States = DriverTest;
using RS = RenderState;

// Hands the driver raw command memory, so that a test decides exactly where the buffer ends.
class Commands : public DriverTest {
 protected:
  // From a block of exactly that size, at an odd address, so that the sanitizers see any careless read.
  Result run(const CommandBuffer& commands, uint32_t size) {
    // The spare byte comes first, which makes the commands start at an odd address and end exactly
    // where the block ends. The driver is given the range as two positions in the block, 1 and
    // size + 1, not as a start and a length.
    const auto block = std::make_unique<uint8_t[]>(size + 1);
    std::copy_n(commands.bytes().begin(), size, &block[1]);
    return driver.call(&Callbacks::process_commands, {context.handle(), block.get(), 1, size + 1}).result;
  }
};

TEST_F(Commands, ABufferCutAnywhereButBetweenOperationsFails) {
  CommandBuffer commands;
  // An empty buffer is whole, so 0 is the first valid end.
  std::vector<size_t> ends = {0};
  const auto end_here = [&] { ends.push_back(commands.bytes().size()); };
  // Ignored commands take part because their payload still has to be measured and stepped over.
  commands.append(CommandHeader{Command::CMD_IGNORED_10, 0, 3});
  commands.append(Vector3{});
  end_here();
  // With a count of 0 the header alone is a whole operation.
  commands.append(CommandHeader{Command::CMD_STRETCH_RECT, 0, 0});
  end_here();
  commands.add(Command::CMD_IGNORED_13, uint32_t{99});
  end_here();
  // SELECT is complete as it stands, while STORE, below, is followed by the palette's data. The
  // action therefore decides how long the operation is.
  commands.add(Command::CMD_SET_PALETTE, SetPaletteCommand{0, PaletteAction::SELECT});
  end_here();
  commands.add(Command::CMD_SET_PALETTE, SetPaletteCommand{0, PaletteAction::STORE}, PaletteData{{99}});
  end_here();
  commands.set_light(7, {});
  end_here();
  commands.clear_rects(CLEAR_COLOUR, {{0, 0, 1, 1}, {1, 1, 2, 2}}, 0);
  end_here();
  commands.present_rects(context.back_buffer(), {0, 0, 1, 1}, {0, 0, 1, 1}, {{0, 0, 1, 1}});
  end_here();
  commands.set_transform(TransformKind::VIEW, IDENTITY_MATRIX);
  end_here();
  // Tries each prefix, from nothing up to the whole buffer. It must succeed if it stops where an
  // operation ends, and fail one byte to either side.
  for (uint32_t size = 0; size <= ends.back(); ++size) {
    const bool whole = std::find(ends.begin(), ends.end(), size) != ends.end();
    ASSERT_EQ(run(commands, size), whole ? Result::OK : Result::E_FAIL) << size;
  }
}

TEST_F(Commands, AFailureIsSkippedButNonsenseEndsTheBuffer) {
  const struct {
    void (*add)(Context&);
    // True where the bad command can still be stepped over. The false cases have an unknown
    // command, an unknown action or an impossible count, so there is no telling where the next
    // command starts.
    bool goes_on;
  } cases[] = {
      {[](Context& c) { c.set(RS{50}, 0); }, true},
      {[](Context& c) { c.set(RS::COLOUR_WRITE_ENABLE, 16); }, true},
      {[](Context& c) { c.set(RS::BLEND_OPERATION, 6); }, true},
      {[](Context& c) { c.set_transform(TransformKind{7}, IDENTITY_MATRIX); }, true},
      {[](Context& c) { c.set_transform(TransformKind::WORLD, IDENTITY_MATRIX, Format::INDEX_32); }, true},
      {[](Context& c) { c.set_material({}, Format{32}); }, true},
      {[](Context& c) { c.set_light(0, {}, Format::NONE); }, true},
      {[](Context& c) { c.set_light(8, {}); }, true},
      {[](Context& c) { c.enable_light(40, false); }, true},
      {[](Context& c) { c.set(4, StageState::ADDRESS_U, 1); }, true},
      {[](Context& c) { c.set(0, StageState{22}, 1); }, true},
      {[](Context& c) { c.set(0, StageState::TRANSFORM_FLAGS, 4); }, true},
      {[](Context& c) { c.set(0, StageState::TRANSFORM_FLAGS, TRANSFORM_PROJECTED); }, true},
      {[](Context& c) { c.set_texture(0, c.back_buffer()); }, true},
      {[](Context& c) { c.set_indices(c.back_buffer()); }, true},
      {[](Context& c) { c.set_render_target(nullptr); }, true},
      {[](Context& c) { c.fill(nullptr, {}, 0); }, true},
      {[](Context& c) { c.copy(c.back_buffer(), {}, nullptr, 0, 0); }, true},
      {[](Context& c) { c.stretch(nullptr, {}, c.back_buffer(), {}); }, true},
      {[](Context& c) { c.present_rects(nullptr, {}, {}); }, true},
      {[](Context& c) { c.add(Command{22}); }, false},
      {[](Context& c) {
         c.add(Command::CMD_SET_LIGHT, SetLightCommand{0, LightAction{4}});
       },
       false},
      {[](Context& c) {
         c.add(Command::CMD_SET_PALETTE, SetPaletteCommand{0, PaletteAction{2}});
       },
       false},
      // Sixteen times this count is 0 in 32 bits.
      {[](Context& c) {
         c.add(Command::CMD_CLEAR, ClearCommand{CLEAR_COLOUR, 0, 0, 0, 0x10000000});
       },
       false},
  };
  for (const auto& tried : cases) {
    SCOPED_TRACE(&tried - cases);
    tried.add(context);
    // A marker behind the bad command. The submit fails in both kinds of case, so only the arrival
    // of this state tells whether the walk went on. It is sent again each round although the value
    // stays 7.
    context.set(RS::ALPHA_REFERENCE, 7);
    EXPECT_EQ(submitted_calls("pw_alpha_ref", Result::E_FAIL).size(), tried.goes_on ? 1u : 0u);
    // The failure belongs to the buffer that caused it and must not stick to the next one.
    EXPECT_EQ(context.submit(), Result::OK);
  }
}

// The steps share one context and build on each other, so their order matters. Setting DEPTH_BIAS,
// for example, sends its whole group again, with the slope of 2 from the step before:
// pw_polygon_offset(2, 131072).
TEST_F(States, RenderStatesReachTheLibraryGroupByGroup) {
  const struct {
    RS state;
    // Some values are out of range on purpose. A cull mode of 4 is accepted but sends no culling
    // call, any number but 0 switches a test on, and a slope of -0.0 counts as no bias.
    StateValue value;
    // Only calls that start with this are compared. An empty prefix compares every call the step
    // causes, which also proves that nothing else was sent.
    const char* prefix;
    // Values can be changed on the way. Blend operation 4 goes out with all four factors as 1,
    // although 16 and 8 were set before it, and the fog colour 0x01020304 loses its top byte.
    Calls calls;
  } steps[] = {
      {RS::CULL_MODE,
       CullMode::CLOCKWISE,
       "",
       {"pw_state_enables(2, 1)", "pw_cull_face(1)", "pw_front_face(0)", "pw_state_enables(512, 0)"}},
      {RS::CULL_MODE, CullMode::ANTICLOCKWISE, "pw_front", {"pw_front_face(1)"}},
      {RS::CULL_MODE, CullMode::NONE, "", {"pw_state_enables(2, 0)", "pw_state_enables(512, 0)"}},
      {RS::CULL_MODE, 4, "", {"pw_state_enables(512, 0)"}},
      {RS::FILL_MODE, 2, "", {"pw_state_enables(512, 1)", "pw_polygon_mode(0, 1)", "pw_polygon_mode(1, 1)"}},
      {RS::SLOPE_SCALED_DEPTH_BIAS, -0.0f, "pw_state", {"pw_state_enables(4, 1)", "pw_state_enables(16, 0)"}},
      {RS::SLOPE_SCALED_DEPTH_BIAS, 2.0f, "pw_polygon", {"pw_polygon_offset(2, 0)"}},
      {RS::DEPTH_BIAS,
       0.5f,
       "",
       {"pw_state_enables(4, 1)", "pw_depth_func(3)", "pw_depth_mask(1)", "pw_state_enables(16, 1)",
        "pw_polygon_offset(2, 131072)"}},
      {RS::ALPHA_TEST_ENABLE, 2, "", {"pw_state_enables(16384, 1)"}},
      {RS::ALPHA_FUNCTION, CompareFunction::GREATER, "", {"pw_alpha_func(4)"}},
      {RS::DITHER_ENABLE, true, "", {"pw_state_enables(8, 1)"}},
      {RS::FOG_COLOUR, 0x01020304, "", {"pw_fog_color(2, 3, 4)"}},
      {RS::COLOUR_WRITE_ENABLE, WRITE_GREEN | WRITE_ALPHA, "", {"pw_color_mask(0, 1, 0, 1)"}},
      {RS::STENCIL_ENABLE, true, "pw_state", {"pw_state_enables(256, 1)"}},
      {RS::STENCIL_WRITE_MASK, 15, "pw_stencil_mask", {"pw_stencil_mask(1, 15)", "pw_stencil_mask(0, 15)"}},
      {RS::STENCIL_MASK, 3, "pw_stencil_func", {"pw_stencil_func(1, 7, 0, 3)", "pw_stencil_func(0, 7, 0, 3)"}},
      {RS::STENCIL_DEPTH_FAIL, 6, "pw_stencil_op", {"pw_stencil_op(1, 0, 5, 0)", "pw_stencil_op(0, 0, 5, 0)"}},
      {RS::BLEND_ENABLE, 1, "", {"pw_state_enables(1, 1)", "pw_blend_func(1, 0, 1, 0)", "pw_blend_equation(0, 0)"}},
      {RS::DESTINATION_BLEND, 12, "pw_blend_func", {"pw_blend_func(1, 1, 1, 1)"}},
      {RS::DESTINATION_BLEND, Blend::DESTINATION_COLOUR, "pw_blend_func", {"pw_blend_func(1, 8, 1, 8)"}},
      {RS::SOURCE_BLEND, Blend::SOURCE_ALPHA_SATURATE, "pw_blend_func", {"pw_blend_func(16, 8, 1, 8)"}},
      {RS::BLEND_OPERATION, BlendOperation::REVERSE_SUBTRACT, "pw_blend_equation", {"pw_blend_equation(4, 4)"}},
      {RS::BLEND_OPERATION, 4, "pw_blend", {"pw_blend_func(1, 1, 1, 1)", "pw_blend_equation(2, 2)"}},
      {RS::TEXTURE_FACTOR, 1, "", {}},
  };
  for (const auto& step : steps) {
    context.set(step.state, step.value);
    EXPECT_EQ(submitted_calls(step.prefix), step.calls) << "step " << &step - steps;
  }
}

TEST_F(States, SomeStatesDependOnTheTargets) {
  // RGB_565 has no alpha, so on such a target the destination's alpha counts as 1. The saturating
  // factor min(As, 1 - Ad) becomes 0 and DESTINATION_ALPHA becomes 1, which gives the
  // pw_blend_func(0, 1, 0, 1) expected below.
  context.set(RS::SOURCE_BLEND, Blend::SOURCE_ALPHA_SATURATE);
  context.set(RS::DESTINATION_BLEND, Blend::DESTINATION_ALPHA);
  const Resource opaque = context.create_surface(4, 4, Format::RGB_565, USAGE_RENDER_TARGET);
  // A second depth surface is not used until a render-target change names it.
  const Resource narrow = context.create_depth_surface(4, 4, Format::DEPTH_16);
  // The bias is scaled to the depth surface in use: 0.5 * 262144 = 131072 for the context's own,
  // and 0.5 * 1024 = 512 once the 16-bit one is bound. A change of depth surface must therefore
  // send the offset again.
  context.set(RS::DEPTH_BIAS, 0.5f);
  EXPECT_EQ(submitted_calls("pw_polygon"), Calls{"pw_polygon_offset(0, 131072)"});
  context.set_render_target(opaque, narrow);
  EXPECT_EQ(submitted_calls(), (Calls{"pw_resolve(7)", "pw_context_setrendertargets(1, 1)", "pw_blend_func(0, 1, 0, 1)",
                                      "pw_state_enables(16, 1)", "pw_polygon_offset(0, 512)"}));

  // A target without a depth surface releases the context's, and a bias set meanwhile waits for the next one.
  context.set_render_target(opaque);
  EXPECT_EQ(submitted_calls(), (Calls{"pw_resolve(7)", "pw_context_setrendertargets(1, 0)"}));
  context.set(RS::DEPTH_BIAS, 0.25f);
  EXPECT_EQ(submitted_calls(), Calls{});
  // Binding a depth surface again sends the bias that was waiting: 0.25 * 262144 = 65536.
  context.set_render_target(opaque, context.depth_buffer());
  EXPECT_EQ(submitted_calls("pw_polygon"), Calls{"pw_polygon_offset(0, 65536)"});

  context.set_viewport({1, 2, 3, 4, 0.25f, 0.5f});
  EXPECT_EQ(submitted_calls(),
            (Calls{"pw_viewport(0, 1, 2, 3, 4)", "pw_depth_range_normalized(0.25, 0.5)", "pw_scissor(0, 0, 0, 3, 4)"}));
}

// Depth states set before there is any depth surface wait for one. A depth surface made before the back buffer is bound
// with it, and then the states go too.
TEST_F(States, DepthStatesWaitForTheFirstTargetsToBringADepthSurface) {
  // Made by calling the driver directly, so that the test decides when the first depth surface and
  // the first back buffer appear.
  ContextHandle* const bare = driver.call(&Callbacks::create_context).context;
  const auto create = [&](CreateResourceArgs args) {
    args.context = bare;
    return driver.call(&Callbacks::create_resource, args).resource;
  };
  const auto depth_calls = [] {
    Calls calls;
    for (const std::string& call : take_call_log()) {
      // Keeps the target change and two of the depth states, and drops whatever else creation
      // logs. Their order is kept, because the targets must be bound before the states go out.
      for (const char* prefix : {"pw_context_setrendertargets", "pw_state_enables(4,", "pw_depth_func"}) {
        if (call.rfind(prefix, 0) == 0) calls.push_back(call);
      }
    }
    return calls;
  };
  CommandBuffer commands;
  // Set in the opposite order to the one in which the library gets them, since the group is sent
  // in an order of its own.
  commands.set(RS::DEPTH_FUNCTION, CompareFunction::GREATER);
  commands.set(RS::DEPTH_ENABLE, true);
  start_call_log();
  const auto size = static_cast<uint32_t>(commands.bytes().size());
  EXPECT_EQ(driver.call(&Callbacks::process_commands, {bare, commands.bytes().data(), 0, size}).result, Result::OK);
  // Creating the depth surface alone binds nothing, so the states go on waiting.
  ResourceHandle* const depth_stencil = create(surface_request(ResourceKind::DEPTH_STENCIL, 4, 4, Format::DEPTH_16));
  EXPECT_EQ(depth_calls(), Calls{});

  start_call_log();
  ResourceHandle* const back_buffer =
      create(surface_request(ResourceKind::BACK_BUFFER, 4, 4, Format::ARGB_8888, USAGE_RENDER_TARGET));
  EXPECT_EQ(depth_calls(), (Calls{"pw_context_setrendertargets(1, 1)", "pw_state_enables(4, 1)", "pw_depth_func(4)"}));
  // These were made without the fixture's context, so the test destroys them itself, before the
  // context they belong to.
  for (ResourceHandle* resource : {back_buffer, depth_stencil}) driver.call(&Callbacks::destroy_resource, {resource});
  driver.call(&Callbacks::release_context, {bare});
}

TEST_F(States, BlendFactorsFollowTheTargetWhateverBecameOfTheLastOne) {
  context.set(RS::SOURCE_BLEND, Blend::DESTINATION_ALPHA);
  for (const bool is_destroyed : {false, true}) {
    const Resource opaque = context.create_surface(4, 4, Format::RGB_565, USAGE_RENDER_TARGET);
    // In the first round this sends the blend factor set above, so that the calls checked next
    // come from the target change alone.
    EXPECT_EQ(context.submit(), Result::OK);
    context.set_render_target(opaque);
    EXPECT_EQ(submitted_calls("pw_blend_func"), Calls{"pw_blend_func(1, 0, 1, 0)"});
    // The target is destroyed while it is still bound. The change that follows must work out the
    // factors from the new target, without relying on the old one.
    is_destroyed ? context.destroy(opaque) : context.present();
    context.set_render_target(context.back_buffer());
    EXPECT_EQ(submitted_calls("pw_blend_func"), Calls{"pw_blend_func(10, 0, 10, 0)"}) << is_destroyed;
  }
}

// Otherwise a later clear would restore the refused mask, and every later blend state would fail with it.
TEST_F(States, ARefusedValueLeavesItsGroupAsItWas) {
  // Valid values, submitted first, so that there is something to fall back on when the next two
  // are refused.
  context.set(RS::COLOUR_WRITE_ENABLE, WRITE_BLUE);
  context.set(RS::BLEND_OPERATION, BlendOperation::SUBTRACT);
  EXPECT_EQ(context.submit(), Result::OK);
  context.set(RS::COLOUR_WRITE_ENABLE, WRITE_ALL_CHANNELS + 1);
  context.set(RS::BLEND_OPERATION, 6);
  EXPECT_EQ(context.submit(), Result::E_FAIL);

  context.set(RS::SOURCE_BLEND, Blend::ONE);
  // Changing a factor sends the equation along with it. It is still SUBTRACT, not the refused 6.
  EXPECT_EQ(submitted_calls("pw_blend_equation"), Calls{"pw_blend_equation(1, 1)"});
  context.clear_rects(CLEAR_COLOUR, {{0, 0, 1, 1}}, 0);
  // The clear opens the mask for all channels and then restores the stored one, which is still
  // blue alone.
  EXPECT_EQ(submitted_calls("pw_color_mask"), (Calls{"pw_color_mask(1, 1, 1, 1)", "pw_color_mask(0, 0, 1, 0)"}));
}

TEST_F(States, SamplingStateGoesToTheBoundTexture) {
  const Resource texture = context.create(level_request(0, 1));
  context.set(1, StageState::MINIFY_FILTER, Filter::ANISOTROPIC);
  context.set(1, StageState::MAGNIFY_FILTER, Filter::LINEAR);
  context.set(1, StageState::MIP_FILTER, Filter::LINEAR);
  context.set(1, StageState::ADDRESS_U, AddressMode::MIRROR);
  context.set(1, StageState::ADDRESS_V, AddressMode::CLAMP);
  context.set(1, StageState::ADDRESS_W, 4);
  // These states are accepted but never reach the library, neither now nor when the texture is
  // bound.
  for (const StageState ignored : {StageState::BORDER_COLOUR, StageState::MAX_MIP_LEVEL, StageState::RESULT_ARGUMENT}) {
    context.set(1, ignored, 3);
  }
  EXPECT_EQ(submitted_calls(), Calls{});
  // Binding sends all the sampling states of the stage at once, including those that were set
  // while it had no texture. The order is the library's list below, not the order of setting.
  context.set_texture(1, texture);
  Calls expected;
  for (const char* setting : {"7, 1", "2, 1", "1, 1", "9, 1", "0, 1", "8, 0", "6, 0", "3, 1", "4, 2", "5, 0"}) {
    expected.push_back(std::string("pw_texture_setstate(") + setting + ")");
  }
  EXPECT_EQ(submitted_calls(), expected);

  // Anisotropy rounds up to a power of two, and 1, 2, 4, 8 and 16 have the codes 1 to 5: 3 counts
  // as 4 and gives 3, 12 counts as 16 and gives 5. Both 0 and 17 give 0. The level-of-detail bias
  // is in steps of 1/32 in ten bits, so -1.0 is 0x400 - 32 = 0x3e0. NaN, which has no integer
  // value, gives 0.
  const struct {
    StageState state;
    StateValue value;
    int library_state;
    int code;
  } cases[] = {
      {StageState::MAX_ANISOTROPY, 0, 7, 0},
      {StageState::MAX_ANISOTROPY, 2, 7, 2},
      {StageState::MAX_ANISOTROPY, 3, 7, 3},
      {StageState::MAX_ANISOTROPY, 8, 7, 4},
      {StageState::MAX_ANISOTROPY, 12, 7, 5},
      {StageState::MAX_ANISOTROPY, 16, 7, 5},
      {StageState::MAX_ANISOTROPY, 17, 7, 0},
      {StageState::MIP_FILTER, Filter::NONE, 2, 2},
      {StageState::LOD_BIAS, -1.0f, 6, 0x3e0},
      {StageState::LOD_BIAS, 1e30f, 6, 0x3ff},
      {StageState::LOD_BIAS, std::numeric_limits<float>::quiet_NaN(), 6, 0},
  };
  for (const auto& [state, value, library_state, code] : cases) {
    // The library state is part of the prefix, so calls for other states do not count. Codes are
    // logged in decimal: 0x3e0 appears as 992.
    const std::string start = "pw_texture_setstate(" + std::to_string(library_state) + ", ";
    context.set(1, state, value);
    EXPECT_EQ(submitted_calls(start), Calls{start + std::to_string(code) + ")"});
  }
}

}  // namespace
}  // namespace tessu::test
