/*
 * Checks what passes between the fixed-function code and the shader compiler: the constant
 * registers left to it, the results read back from it, and the host callbacks it is given. The
 * tests on results fill a compiled program by hand, read it with read_pixel_result or
 * read_vertex_result, and then derive masks or linker data, in that order. The callback tests take
 * their functions from client_host_record. Debug output is collected in one place, and taking it
 * empties it, so a test that reads messages first discards what was left there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "fixedfunction/client/host_callbacks.h"
#include "fixedfunction/context_programs.h"
#include "platform/host/system/probe.h"

namespace tessu::fft {
namespace {

// Widens to int64_t so that arrays of different element types compare with the same List and print
// as numbers on failure.
template <typename T, size_t N>
std::vector<int64_t> listed(const T (&values)[N]) {
  return {values, values + N};
}
using List = std::vector<int64_t>;

// The message callback takes a va_list, which can be made only inside a variadic function, hence
// this wrapper.
void send_message(const char* prefix, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  client_host_record(nullptr).message(nullptr, prefix, format, arguments);
  va_end(arguments);
}

TEST(Client, LeavesTheCompilerTheConstantsThatNobodyUses) {
  // The vertex set starts at 15 and stops before 253 although the limit passed is 256: the top
  // three registers are held back. These are the registers that the position variants read in
  // fixed_programs_test.cpp. Pixel programs hold back none below their limit of 224.
  const ConstantRegisterSet vertex = free_constant_registers(ShaderKind::VERTEX, 15, 256);
  const ConstantRegisterSet pixel = free_constant_registers(ShaderKind::PIXEL, 0, 224);
  for (int number = 0; number < ConstantRegisterSet::SIZE; ++number) {
    EXPECT_EQ(vertex.test(number), number >= 15 && number < 253) << number;
    EXPECT_EQ(pixel.test(number), number < 224) << number;
  }
}

TEST(Client, GathersComponentsByRegister) {
  const auto entry = [](int32_t number, uint32_t component, ConstantKind kind, uint32_t value) {
    ResultConstantEntry result{number, component, kind};
    result.value = value;
    return result;
  };
  const ResultConstantEntry entries[] = {entry(5, 0, ConstantKind::MEMORY_EXPORT_ADDRESS, 10),
                                         entry(3, 2, ConstantKind::INTEGER, 20), entry(5, 3, ConstantKind::FLOAT, 30),
                                         entry(4, 1, ConstantKind::BOOLEAN, 1),
                                         entry(6, 1, ConstantKind::WINDOW_OFFSET_Y, 40)};
  // In each row the first word tells float, integer or boolean, the fourth is the register and the
  // last four are its values. The two entries for register 5 merge into one row although others
  // stand between them, and the rows keep the order of first appearance. Components without an
  // entry stay 0. The boolean was given for component 1, but its value stands in the first place.
  const uint32_t expected[][8] = {
      {0, 1, 2, 5, 10, 0, 0, 30}, {1, 1, 0, 3, 0, 0, 20, 0}, {2, 1, 0, 4, 1, 0, 0, 0}, {0, 1, 1, 6, 0, 40, 0, 0}};
  // There is room for one constant per entry, the most there can be when no two entries share a
  // register.
  ProgramConstant list[std::size(entries)];
  ASSERT_EQ(rebuild_constant_list(entries, std::size(entries), list), std::size(expected));
  EXPECT_EQ(std::memcmp(list, expected, sizeof expected), 0);
}

TEST(Client, FindsColoursAndCoordinatesAmongThePixelInputs) {
  constexpr auto COLOUR = LinkageUsage::COLOUR, GENERIC = LinkageUsage::GENERIC;
  const auto program = make_mu<CompiledPixelProgram>();
  program->result.shader_kind = ShaderKind::PIXEL;
  program->result.pixel = {
      {{COLOUR, 0, 1}, {COLOUR, 1, 32}, {GENERIC, 2, 3}, {GENERIC, 5, 4}, {GENERIC, 3, 8}}, 5, {0, 1, 2, 3, 4, 5, 6}};
  ASSERT_TRUE(read_pixel_result(*program));
  // Reading keeps the words but exchanges the fourth and the sixth.
  EXPECT_EQ(listed(program->info.words), (List{0, 1, 2, 5, 4, 3, 6}));

  PipelineState state;  // Flat shading, and every stage wraps in x.
  state.render_states.set(RenderState::WRAP_2, 0x13);
  // The third number of an input is its register. Flat shading clears bit 1 for colour 0 in
  // register 1; colour 1 in register 32 has no bit in the mask.
  EXPECT_EQ(shade_mode_mask(state, *program), ~2u);
  // Each register has four bits here, so coordinate 2 in register 3 puts the low bits of 0x13,
  // which are 3, at bit 12. Register 8 would start at bit 32 and adds nothing, and neither does
  // index 5.
  EXPECT_EQ(wrap_mode_mask(state, *program), 0x3000u);
  state.render_states.set(RenderState::SHADE_MODE, ShadeMode::GOURAUD);
  EXPECT_EQ(shade_mode_mask(state, *program), ~0u);
}

TEST(Client, LinksAProgramWithItsVariantAndItsPixelProgram) {
  const auto vertex = make_mu<CompiledVertexProgram>(), variant = make_mu<CompiledVertexProgram>();
  const auto pixel = make_mu<CompiledPixelProgram>();
  VertexProgramInfo& info = vertex->result.vertex;
  info.input_count = 2;
  // This patches fetch 3 and leaves the others alone, which the loop at the end relies on.
  info.vertex_fetch_patches[info.vertex_fetch_patch_count++] = {3, 24, 0, {2, 1, 0, 3}};
  info.statistics = {10, 11, 1, VertexMode::POINT_SIZE, 0};
  info.literal_constants.count = 1;
  vertex->processes_vertices = true;
  variant->result.vertex.input_count = 1;
  ASSERT_TRUE(read_vertex_result(*vertex) && read_vertex_result(*variant));

  const LinkerData data = linker_data_of(*vertex, *variant, *pixel);
  EXPECT_EQ(listed(data.vertex_info.words), (List{11, 1, 10, 2, 1}));
  // The tiled entries repeat those of the vertex program, counts and fetches included, while the
  // variant keeps its own input count of 1.
  EXPECT_EQ(listed(data.tiled_info.words), listed(data.vertex_info.words));
  EXPECT_EQ(listed(data.variant_info.words), (List{0, 0, 0, 0, 0}));
  EXPECT_EQ((List{data.vertex_input_count, data.variant_input_count, data.tiled_input_count}), (List{2, 1, 2}));
  EXPECT_EQ((List{data.vertex_constant_count, data.variant_constant_count, data.tiled_constant_count}),
            (List{1, 0, 1}));
  EXPECT_EQ(data.attribute_remap[15].input, 15u);
  EXPECT_EQ(data.tiled_fetches[3].byte_offset, 24u);
  // Fetch 3 is patched in the vertex program but must not appear in the variant. An unpatched
  // fetch keeps its components in order.
  for (const FetchPatch& unfetched : {data.vertex_fetches[0], data.variant_fetches[3]}) {
    EXPECT_EQ(unfetched.input, FetchPatch::NOT_FETCHED);
    EXPECT_EQ(listed(unfetched.components), (List{0, 1, 2, 3}));
  }
}

TEST(HostCallbacks, CutAMessageToOneLine) {
  host::take_debug_output();
  send_message("100% ", "of %d", 7);
  EXPECT_EQ(host::take_debug_output(), "100% of 7\n");
  // A line holds 255 characters before its newline: 250 from the prefix leave room for five
  // digits. A prefix of 300 is itself cut, and nothing of the message remains.
  send_message(std::string(250, 'a').c_str(), "%s", "0123456789");
  EXPECT_EQ(host::take_debug_output(), std::string(250, 'a') + "01234\n");
  send_message(std::string(300, 'a').c_str(), "lost");
  EXPECT_EQ(host::take_debug_output(), std::string(255, 'a') + "\n");
}

TEST(HostCallbacks, GiveClearedBlocksAndAnswerEveryQueryWithZero) {
  const CompilerHostRecord host = client_host_record(nullptr);
  void* stored = nullptr;
  auto* value = static_cast<uint32_t*>(host.allocate_out(nullptr, sizeof(uint32_t), &stored));
  ASSERT_EQ(value, stored);
  // The block must arrive cleared; the 7 then left in it proves that the query below writes its
  // zero rather than leaving the value alone.
  EXPECT_EQ(std::exchange(*value, 7), 0u);
  EXPECT_EQ(host.query(nullptr, 3, value), 0);
  EXPECT_EQ(*value, 0u);
  host.free(nullptr, value);
}

TEST(HostCallbacks, ReadBackWhatTheyWroteAndRefuseBadArguments) {
  const CompilerHostRecord host = client_host_record(nullptr);
  const std::string path = testing::TempDir() + "tessu_host_callbacks";
  void* file = host.file_open(nullptr, path.c_str(), HostFileMode::WRITE);
  EXPECT_EQ(host.file_write(nullptr, file, "abc", 3), 3u);
  EXPECT_EQ(host.file_write(nullptr, file, nullptr, 3), 0u);
  EXPECT_EQ(host.file_close(nullptr, file), 1);

  // UPDATE keeps the contents and starts at the front, so writing one byte turns "abc" into "Abc".
  file = host.file_open(nullptr, path.c_str(), HostFileMode::UPDATE);
  EXPECT_EQ(host.file_write(nullptr, file, "A", 1), 1u);
  EXPECT_EQ(host.file_close(nullptr, file), 1);

  // The buffer starts zeroed and is longer than the file, so the three bytes read end in a
  // terminator for the string comparison.
  char text[8] = {};
  file = host.file_open(nullptr, path.c_str(), HostFileMode::READ);
  EXPECT_EQ(host.file_read(nullptr, file, text, sizeof text), 3u);
  EXPECT_STREQ(text, "Abc");
  EXPECT_EQ(host.file_close(nullptr, file), 1);

  EXPECT_EQ(host.file_open(nullptr, path.c_str(), HostFileMode{4}), nullptr);
  EXPECT_EQ(host.file_read(nullptr, nullptr, text, 1), 0u);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tessu::fft
