/*
 * Checks the emitter from its parts up to whole programs: how temporaries are handed out lane by
 * lane, the exact words of the fixed programs, and how errors surface. A generator writes into a
 * TokenVector and returns an FftResult. An error met while emitting is kept until the program
 * ends, so the error tests look at the final result and the debug output together.
 */
#include "fixedfunction/emit/emitter.h"

#include <gtest/gtest.h>

#include "fixedfunction/pixel/generator.h"
#include "fixedfunction/vertex/generator.h"
#include "platform/host/system/probe.h"
#include "tests/fixedfunction/units/states.h"
#include "tests/models/tokens/program.h"

namespace tessu::fft {
namespace {

using test::Tokens;

// Takes anything that can be called with a TokenVector, and copies the words into the plain Tokens
// that the expected lists use.
template <typename Generate>
Tokens tokens_of(Generate generate) {
  TokenVector tokens;
  EXPECT_EQ(generate(tokens), FftResult::SUCCESS);
  return {tokens.begin(), tokens.end()};
}

std::string logged_twice(const std::string& name) {
  const std::string line = "TESSUD3DM: FFT Error: " + name + "\n";
  return line + line;
}

TEST(TempAllocator, HandsOutTheLowestFreeLanes) {
  TempAllocator allocator(2);
  // Spells a temporary as its register and lanes: "0_y__" is lane y of register 0, and "none"
  // means that the request did not fit.
  const auto next = [&](TempKind kind) {
    const auto temp = allocator.alloc_temp(kind);
    if (!temp) return std::string("none");
    std::string name = std::to_string(temp->number());
    for (const Selector lane : LANES) name += temp->writes(lane) ? "xyzw"[number_of(lane)] : '_';
    return name;
  };
  for (const char* expected : {"0x___", "0_y__", "0__z_", "0___w"}) EXPECT_EQ(next(TempKind::ONE_LANE), expected);
  EXPECT_EQ(next(TempKind::XYZ), "1xyz_");
  EXPECT_EQ(next(TempKind::FULL), "none");
  // Register 1 still has w free, but reserving needs the whole register.
  EXPECT_FALSE(allocator.reserve_temp(1));

  // One free lane is too few for XYZ, though enough for a single one. Once x, y and z are all
  // free, XYZ fits in register 0 even while its w is still taken.
  allocator.free_temp(temporary(0).z());
  EXPECT_EQ(next(TempKind::XYZ), "none");
  EXPECT_EQ(next(TempKind::ONE_LANE), "0__z_");
  allocator.free_temp(temporary(0).xyz());
  EXPECT_EQ(next(TempKind::XYZ), "0xyz_");
}

TEST(TempAllocator, CountsEveryRegisterThatItHasEverGivenOut) {
  TempAllocator allocator(32);
  EXPECT_EQ(allocator.registers_used(), 0);
  const auto first = allocator.alloc_temp(TempKind::ONE_LANE);
  ASSERT_TRUE(first);
  EXPECT_EQ(allocator.registers_used(), 1);
  // The count is the highest register given out plus one, so reserving 5 makes it 6 although 1 to
  // 4 were skipped. It never falls, and the FULL request at the end leaves it alone because a
  // lower register is free.
  ASSERT_TRUE(allocator.reserve_temp(5));
  EXPECT_EQ(allocator.registers_used(), 6);

  allocator.free_temp(temporary(5));
  allocator.free_temp(*first);
  EXPECT_EQ(allocator.registers_used(), 6);
  EXPECT_TRUE(allocator.alloc_temp(TempKind::FULL));
  EXPECT_EQ(allocator.registers_used(), 6);
}

// Pins the encoding word for word. A change that keeps the results but alters the words fails here
// and not in fixed_programs_test.cpp.
TEST(FixedPrograms, AreTheseWords) {
  EXPECT_EQ(tokens_of(generate_fixed_pixel_program_1),
            (Tokens{1, 0x10200, 71, 0x40000, 0x10000, 71, 0x590000, 0x55, 0x40000, 40}));
  EXPECT_EQ(tokens_of(generate_fixed_pixel_program_2), (Tokens{1, 0x10200, 0x07FF0016, 0xF0000, 0x0A000019, 93, 0x40000,
                                                               0x4F0000, 0x1110, 71, 0x590000, 0x55, 0x40000, 40}));
  EXPECT_EQ(tokens_of(generate_fixed_vertex_program_1),
            (Tokens{1, 0x200, 71, 0x40000, 0x50000, 71, 0xE0000, 0x40000, 40}));
  EXPECT_EQ(tokens_of(generate_fixed_vertex_program_2),
            (Tokens{1, 0x200, 0x1A, 0x50001, 0x1001A, 0x50000, 71, 0x40000, 0x50000, 71, 0x40001, 0x50001, 71, 0xE0000,
                    0x40000, 71, 0xF0000, 0x40001, 40}));
}

TEST(Errors, TheFirstIsLoggedByItsStepAndAgainByTheProgram) {
  host::take_debug_output();
  TokenVector tokens;
  // With a single register, the first variable takes everything, the second fails, and so does the
  // reservation. finish returns the first error, and two lines in the log show that the later
  // failure adds none.
  Emitter code(tokens, il::ShaderType::VERTEX, 1);
  code.variable(TempKind::FULL);
  code.variable(TempKind::ONE_LANE);
  code.reserve_temporary(0);
  EXPECT_EQ(code.finish(), FftResult::OUT_OF_TEMP_SPACE);
  EXPECT_EQ(host::take_debug_output(), logged_twice("FFT_ERROR_OUT_OF_TEMP_SPACE"));
  EXPECT_STREQ(fft_error_name(FftResult{10}), "Unknown FFT error code!");
}

TEST(Errors, AnUnknownMaterialSourceMattersOnlyWithVertexColours) {
  test::StateDescription description;
  description.render_states.set(RenderState::LIGHTING, true);
  description.render_states.set(RenderState::AMBIENT_MATERIAL_SOURCE, 4);
  // Captures the description by reference, so the second call sees COLOUR_VERTEX switched on.
  // Until then the unknown source 4 is not looked at, and generation succeeds without logging.
  const auto generate = [&] {
    TokenVector tokens;
    return generate_vertex_program(build_vertex_key(test::analysed(description)), tokens);
  };
  host::take_debug_output();
  EXPECT_EQ(generate(), FftResult::SUCCESS);
  description.render_states.set(RenderState::COLOUR_VERTEX, true);
  EXPECT_EQ(generate(), FftResult::INVALID_VALUE);
  EXPECT_EQ(host::take_debug_output(), logged_twice("FFT_ERROR_INVALID_VALUE"));
}

}  // namespace
}  // namespace tessu::fft
