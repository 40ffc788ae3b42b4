// What the result says besides the words, and the limits at which emission gives up.
#include <gtest/gtest.h>

#include "tests/models/execution/executing_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using compiler::ErrorCode;
using compiler::Option;
using Selectors = std::array<int32_t, 4>;

// Compiles small text programs and checks what the result reports around the microcode: inputs,
// linkage, register and word counts, resources used, and the error that ends a compile past a
// limit. The first two tests read the records of one vertex and one pixel program; the later ones
// drive single limits, the fetch patches and the capacity of the constant lists. Counts are
// asserted before the records they cover are indexed, so a wrong count stops the test instead of
// reading a stale record.
constexpr int32_t UNUSED = LINKAGE_CHANNEL_UNUSED;

std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

TEST(ProgramOutput, DescribesAVertexProgram) {
  ExecutingCompiler test;
  ASSERT_EQ(test.check_execution("vs; mul position, v3, c7; mov t0.xy, v1; mov fog.x, v1.y; mov size, v3"), "");
  const VertexProgramInfo& info = test.result.vertex;

  ASSERT_EQ(info.input_count, 2u);
  ASSERT_EQ(info.vertex_fetch_patch_count, 2u);
  // The two inputs may be listed in either order, so the one for v1 is found by its register
  // number. The program reads only x and y of v1, hence selectors 0 and 1 followed by two unused
  // ones.
  const VertexInputRecord& narrow = info.inputs[info.inputs[0].register_number == 1 ? 0 : 1];
  EXPECT_EQ(narrow.usage_index, 1);  // From the preset of its number.
  EXPECT_EQ(bit_cast<Selectors>(narrow.selectors), (Selectors{0, 1, UNUSED, UNUSED}));

  ASSERT_EQ(test.result.linkage_count, 4u);
  // Linkage records do not follow the order of the writes: fog is written third of four, yet its
  // record is the last.
  const LinkageRecord& fog = info.outputs[3];
  EXPECT_EQ(fog.usage, LinkageUsage::FOG);
  EXPECT_EQ(bit_cast<Selectors>(fog.selectors), Selectors{});

  const ProgramStatistics& statistics = test.result.statistics;
  EXPECT_EQ(info.statistics.export_count, 2u);
  EXPECT_EQ(info.statistics.mode, VertexMode::POINT_SIZE);
  EXPECT_EQ(info.statistics.highest_register + 1, statistics.register_count);
  EXPECT_TRUE(info.statistics.begins_with_fetch);
  // A flow word takes 6 bytes and an ALU or fetch word 12, so 4 flow words and 5 others would give
  // 24 + 60 = 84 bytes.
  EXPECT_EQ(test.result.program_size, 6 * statistics.cf_instruction_count +
                                          12 * (statistics.alu_instruction_count + statistics.vertex_fetch_count));
  EXPECT_TRUE(test.result.constants_used.floats.test(7));
}

TEST(ProgramOutput, DescribesAPixelProgram) {
  ExecutingCompiler test;
  ASSERT_EQ(test.compile(assemble("ps; dcl_pixel t0; dcl_pixel window; dcl_sampler(2); mov r0, window;"
                                  "sample(2) r0.yw, t0; kill r0; mov colour, r0")),
            ErrorCode::NONE);
  const PixelProgramInfo& info = test.result.pixel;
  EXPECT_TRUE(info.kill_used);
  EXPECT_TRUE(info.statistics.reads_window_position);
  // Here the figure equals the register count itself, whereas the vertex test expects it to be one
  // less.
  EXPECT_EQ(info.statistics.highest_register, test.result.statistics.register_count);
  EXPECT_EQ(test.result.statistics.pixel_fetch_count, 1u);

  EXPECT_EQ(test.result.resources_used.fetch_counts[2], 1);
  EXPECT_TRUE(test.result.resources_used.by_kind[number_of(compiler::TextureDimension::TEXTURE_2D)].test(2));
  // The sample writes only y and w, which are lanes 1 and 3, so sampler 2 may show up in the odd
  // lanes alone; x and z of r0 still come from the window position.
  for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(test.result.resource_flow.by_channel[lane].test(2), lane % 2 == 1);
}

TEST(ProgramOutput, EndsTheCompileAtEachLimit) {
  const auto nested_loops = [](int depth) {
    return "vs; mov r0, v0;" + repeated("loop;", depth) + "mul r0, r0, c0;" + repeated("endloop;", depth) +
           "mov position, r0";
  };
  // Reading v0 is a fetch too, so the text holds count - 1 explicit ones: fetches(16) is v0 and 15
  // more.
  const auto fetches = [](int count) {
    return "vs; mov r0, v0;" + repeated("fetch r0, r0;", count - 1) + "mov position, r0";
  };
  // Loop depth and fetch count are tried on both sides of their limits. In the last program each
  // statement uses the result of the one before, and yzwx brings another lane under the sine each
  // time, so none of the 600 instructions is dead.
  const struct {
    std::string text;
    ErrorCode error;
  } CASES[] = {
      {nested_loops(4), ErrorCode::NONE},
      {nested_loops(5), ErrorCode::NESTING_TOO_DEEP},
      {fetches(16), ErrorCode::NONE},
      {fetches(17), ErrorCode::INTERFACE_LIMIT},
      {"vs; mov position, v16", ErrorCode::INTERFACE_LIMIT},
      {"vs; mov r0, v0;" + repeated("sin r0.x, r0.x; fract r0, r0.yzwx;", 300) + "mov position, r0",
       ErrorCode::PROGRAM_TOO_LONG},
  };
  for (const auto& [text, error] : CASES)
    EXPECT_EQ(TestCompiler().compile(assemble(text)), error) << text.substr(0, 99);
}

TEST(ProgramOutput, ListsTheFetchOfThePointSizeWithoutAnInputRecord) {
  TestCompiler test;
  test.render_state().set(StateKey::POINT_SIZE_FROM_VERTEX);
  ASSERT_EQ(test.compile(assemble("vs; mov position, c0")), ErrorCode::NONE);
  // The patch list can be longer than the input list: this program reads no input, and the render
  // state alone adds the fetch. Code that walks the patches must expect this input number.
  ASSERT_EQ(test.result.vertex.vertex_fetch_patch_count, 1u);
  EXPECT_EQ(test.result.vertex.vertex_fetch_patches[0].input_number, POINT_SIZE_INPUT);
  EXPECT_EQ(test.result.vertex.input_count, 0u);
}

TEST(ProgramOutput, NeverDropsAConstant) {
  const Tokens tokens = assemble("vs; def i0, 3, 0, 1, 0; mov r0, v0; loop; mul r0, r0, c0; endloop; mov position, r0");
  TestCompiler test;
  // The loop has to survive to the end, because it is what needs i0; unrolled, its three passes
  // would no longer need a loop constant.
  test.disable(Option::EARLY_UNROLLING);
  test.disable(Option::LATE_UNROLLING);
  // With no room in either list, the compile must end with an error and not succeed with i0
  // missing from the result.
  for (uint32_t& capacity : test.result.constant_vectors.capacities) capacity = 0;
  for (uint32_t& capacity : test.result.constant_entries.capacities) capacity = 0;
  EXPECT_EQ(test.compile(tokens), ErrorCode::OUT_OF_CONSTANT_REGISTERS);
}

}  // namespace
}  // namespace tessu::test
