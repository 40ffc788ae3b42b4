// What only programs would otherwise show: the arithmetic, the stored state and the attribute records.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "driver/commands/command_buffer.h"
#include "driver/commands/draw/attributes.h"
#include "driver/state/colour.h"
#include "driver/state/fixed_point.h"
#include "driver/state/matrix.h"
#include "platform/host/runtime/command_buffer.h"

namespace tessu::test {
namespace {

// Comparing words makes equality exact to the bit, with no tolerance for floats, and lets whole
// records be compared and printed as arrays.
template <typename Record>
auto words_of(const Record& record) {
  return bit_cast<std::array<uint32_t, sizeof(Record) / sizeof(uint32_t)>>(record);
}

// Low bits are cut off, not rounded: blue 0x56 becomes 10 in five bits, where rounding would give
// 11. In RGB_565 the channels are 2, 13 and 10, which pack to 0x11aa.
TEST(Arithmetic, SixteenBitColoursKeepTheTopBits) {
  EXPECT_EQ(pack_color_16bit(0xff123456, Format::RGB_565), 0x11aa);
  EXPECT_EQ(pack_color_16bit(0xff123456, Format::ARGB_1555), 0x88ca);
  EXPECT_EQ(pack_color_16bit(0xff123456, Format::ARGB_4444), 0xf135);
}

TEST(Arithmetic, TransformsApplyInOrderInEitherNumberFormat) {
  const TransformRecord move = transform_record({}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  // The numbers are 16.16 fixed point: scales of 2, 3 and -0.5.
  const TransformRecord grow = {{}, {{0x20000}, {0, 0x30000}, {0, 0, 0xffff8000}, {0, 0, 0, 0x10000}}, Format::FIXED};
  // Vectors are rows, so the leftmost matrix acts first. The point (1, 1, 1) moves to (2, 3, 4),
  // scales to (4, 9, -2) and moves to (5, 11, 1). Any other order gives a different point.
  const Matrix chain = multiply_by_float_matrix(move, multiply_matrices_mixed(grow, move));
  EXPECT_EQ(words_of(transform_vector(transform_record({}, chain), {1, 1, 1, 1})), words_of(Vector4{5, 11, 1, 1}));
}

using Wide = std::array<std::array<double, 4>, 4>;

// By Gauss-Jordan elimination.
Wide inverse_of(Wide a) {
  Wide b = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (int i = 0; i < 4; ++i) {
    // Brings the largest remaining element of the column onto the diagonal. Without this a zero
    // there would be divided by, and a small one would cost precision. Both matrices swap the same
    // rows to stay in step.
    for (int row = i + 1; row < 4; ++row) {
      if (std::abs(a[row][i]) <= std::abs(a[i][i])) continue;
      std::swap(a[row], a[i]);
      std::swap(b[row], b[i]);
    }
    for (int row = 0; row < 4; ++row) {
      // A factor of 0 leaves the pivot row as it is. The diagonal is therefore not yet 1 after
      // this loop, and the division below completes the inverse.
      const double factor = row == i ? 0 : a[row][i] / a[i][i];
      for (int c = 0; c < 4; ++c) a[row][c] -= factor * a[i][c], b[row][c] -= factor * b[i][c];
    }
  }
  for (int row = 0; row < 4; ++row) {
    for (double& element : b[row]) element /= a[row][row];
  }
  return b;
}

TEST(Arithmetic, TheInverseTransposeIsRightToTheLastBits) {
  // The fixed seed gives the same matrices in each run, so a trial number is enough to find a
  // failure again.
  std::mt19937 random(1);
  for (int trial = 0; trial < 600; ++trial) {
    // From hundredths to thousands; every other one is affine, with a translation of any size.
    const int shift = 3 + trial % 18;
    FixedMatrix source, inverse;
    Wide exact;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        // Trials alternate in blocks of 18, so each shift is used for both kinds. In an affine
        // trial the last row is shifted by 8 instead, giving translations up to 128 whatever the
        // size of the rest, and the next line sets the last column to 0, 0, 0, 1.
        source.m[r][c] = static_cast<int32_t>(random()) >> (r == 3 && trial / 18 % 2 ? 8 : shift);
        if (c == 3 && trial / 18 % 2) source.m[r][c] = r == 3 ? FIXED_ONE : 0;
        exact[r][c] = source.m[r][c] / double{FIXED_ONE};
      }
    }
    ASSERT_TRUE(invert_matrix(source, inverse));
    exact = inverse_of(exact);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        // The indices are swapped because the result is the transpose of the inverse. Elements too
        // large for 16.16 are expected to stop at the limits of 32 bits, not to wrap.
        const double expected = std::fmin(std::fmax(exact[c][r] * FIXED_ONE, INT32_MIN), INT32_MAX);
        // Allows one unit of the last place plus a millionth of the value.
        ASSERT_NEAR(inverse.m[r][c], expected, 1 + std::abs(expected) * 1e-6) << "trial " << trial;
      }
    }
  }
}

TEST(Arithmetic, ASingularMatrixHasNoInverse) {
  // The zero matrix, one with a zero row, and two with equal rows whose products overflow: 46341
  // squared just exceeds 32 signed bits, and two products of INT32_MIN with itself add up to 2^63.
  // Rounding or wrapping must not make these determinants look different from zero.
  const FixedMatrix singular[] = {
      {},
      {{{FIXED_ONE, 0, 0, 0}, {0, FIXED_ONE, 0, 0}, {0, 0, 0, 0}, {5, 6, 7, FIXED_ONE}}},
      {{{46341, 46341, 1234, 0}, {-7777, 65000, 999, 0}, {46341, 46341, 1234, 0}, {5, 6, 7, FIXED_ONE}}},
      {{{INT32_MIN, INT32_MIN, 0, 0},
        {INT32_MIN, INT32_MIN, 0, 0},
        {0, 0, INT32_MIN, INT32_MAX},
        {0, 0, INT32_MIN, INT32_MIN}}},
  };
  for (const FixedMatrix& matrix : singular) {
    // The marker 42 shows that a failed inversion leaves its output alone.
    FixedMatrix untouched = {{{42}}};
    EXPECT_FALSE(invert_matrix(matrix, untouched)) << &matrix - singular;
    EXPECT_EQ(words_of(untouched), words_of(FixedMatrix{{{42}}}));
  }
}

// Runs the commands on a new device and context, so nothing carries over between calls. The state
// is copied out before the release, because that gives up the reference which keeps the context
// usable.
PipelineState state_after(const host::CommandBuffer& commands, Result expected = Result::OK) {
  DeviceObject device;
  auto* context = new RenderContext(device);
  context->add_ref_context();
  EXPECT_EQ(process_command_buffer(*context, commands.bytes().data(), 0, commands.bytes().size()), expected);
  const PipelineState state = context->state;
  context->release_context();
  return state;
}

TEST(StoredState, GeometryIsTheSameInEitherNumberFormat) {
  // The values here and in the two records below are exact in 16.16 as well as in float, which is
  // what permits comparison to the bit after a conversion.
  const Matrix matrix = {{{1, 2, 3, 4}, {-0.5f, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.25f}}};
  const MaterialRecord material = {{1, 0.5f, 0.25f, 1}, {0, 0.125f}, {0, 0, 2}, 20};
  const LightRecord light = {LightType::DIRECTIONAL, {1}, {0.5f}, {0.25f}, {1, 2, 3}, {0, -1, 0}, 100, {1, 0, 0.5f}};
  for (const Format format : {Format::FLOAT, Format::FIXED}) {
    host::CommandBuffer commands;
    commands.set_transform(TransformKind::VIEW, matrix, format);
    commands.set_transform(TransformKind::TEXTURE_2, matrix, format);
    commands.set_material(material, format);
    commands.set_light(7, light, format);
    commands.enable_light(1, true);
    commands.enable_light(2, true);
    // Light 2 was just enabled. This must store its data and still switch it off.
    commands.add(Command::CMD_SET_LIGHT, SetLightCommand{2, LightAction::STORE_AND_DISABLE},
                 LightData{light, Format::FLOAT});

    const PipelineState state = state_after(commands);
    // The view matrix keeps the format in which it came and is converted only for the comparison,
    // while the texture transform, material and lights are already stored as floats.
    EXPECT_EQ(state.view.number_format, format);
    EXPECT_EQ(words_of(convert_matrix_to_float(state.view)), words_of(matrix));
    EXPECT_EQ(words_of(state.stages[2].transform), words_of(matrix));
    EXPECT_EQ(words_of(state.material), words_of(material));
    EXPECT_EQ(words_of(state.lights[7]), words_of(light));
    EXPECT_EQ(words_of(state.lights[2]), words_of(light));
    // Bits 1 and 7: light 7 was switched on by being set, light 1 by the command for it, and light
    // 2 is off again.
    EXPECT_EQ(state.enabled_lights, 0x82u);
    EXPECT_EQ(state.dirty.bits(), 0x44000u);
  }
}

TEST(StoredState, ARefusedLightIsNeitherStoredNorSwitched) {
  // An index format cannot describe light data, so both commands that carry this must be refused.
  const LightData unreadable = {{LightType::POINT, {1}}, Format::INDEX_16};
  host::CommandBuffer commands;
  // Light 5 is on beforehand, so that a refused command to disable it would show if it took
  // effect.
  commands.enable_light(5, true);
  commands.add(Command::CMD_SET_LIGHT, SetLightCommand{3, LightAction::STORE_AND_ENABLE}, unreadable);
  commands.add(Command::CMD_SET_LIGHT, SetLightCommand{5, LightAction::STORE_AND_DISABLE}, unreadable);
  const PipelineState state = state_after(commands, Result::E_FAIL);
  EXPECT_EQ(state.enabled_lights, 1u << 5);
  EXPECT_EQ(words_of(state.lights[3]), words_of(LightRecord{}));
}

TEST(StoredState, OnlyTheFirstRequestForLightingIsIgnored) {
  host::CommandBuffer commands;
  // The buffer grows by one command each round and is replayed from the start in a new context.
  // The leading 0 does not use up the exception: the first 1 after it is ignored and the second is
  // stored.
  for (const auto& [sent, stored] : {std::pair{0u, 0u}, {1u, 0u}, {1u, 1u}, {0u, 0u}, {2u, 2u}}) {
    commands.set(RenderState::LIGHTING, sent);
    EXPECT_EQ(state_after(commands).render_states[RenderState::LIGHTING], stored);
  }
}

// Slot, type, components and offset of each record.
using Summary = std::vector<std::array<int32_t, 4>>;

Summary summary_of(const AttributeList& list) {
  Summary summary;
  for (uint32_t i = 0; i < list.count; ++i) {
    const VertexAttributeRecord& record = list.records[i];
    summary.push_back({list.slots[i], static_cast<int32_t>(record.type), static_cast<int32_t>(record.component_count),
                       record.offset});
  }
  return summary;
}

// The vertex lacks set 2, though it has a register.
TEST(Attributes, EachSetGoesToItsRegister) {
  PipelineState state;
  state.vertex_format =
      VertexFormat(PositionKind::FIXED).with_normal().with_specular().with_set(1).with_set(3, CoordinateFormat::FIXED);

  // The last list gives the registers of the coordinate sets: set 0 goes to 4 and set 1 to 5.
  // Registers 2, 6 and 7 get no record.
  const VertexInputs inputs = {0, 1, 2, 3, {5, 6, PW_NO_SLOT, 4}, {4, 5, 7, PW_NO_SLOT}};
  const AttributeList list = build_vertex_attributes(state, inputs, nullptr, 0);
  // Offsets follow the vertex's layout, not the register numbers: 12 bytes of position, 12 of
  // normal, 4 of colour, then one coordinate at 28 and three at 32, which makes the stride 44.
  EXPECT_EQ(summary_of(list), (Summary{{0, 5, 3, 0}, {1, 4, 3, 12}, {3, 1, 4, 24}, {4, 4, 1, 28}, {5, 5, 3, 32}}));
  const VertexAttributeRecord& colour = list.records[2];
  EXPECT_TRUE(colour.stride == 44 && colour.element_size == 1 && colour.normalised && number_of(colour.order) == 0xc6);
}

TEST(Attributes, OutputsHaveARecordForEachCoordinate) {
  // The argument of with_set is the number of coordinates. Two and then one give three
  // single-component records at 20, 24 and 28, after 16 bytes of position and 4 of colour. Output
  // records have no register, hence the slot of -1.
  const VertexFormat format = VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse().with_set(2).with_set(1);
  EXPECT_EQ(summary_of(build_output_attributes(format, nullptr)),
            (Summary{{-1, 4, 4, 0}, {-1, 1, 4, 16}, {-1, 4, 1, 20}, {-1, 4, 1, 24}, {-1, 4, 1, 28}}));
}

}  // namespace
}  // namespace tessu::test
