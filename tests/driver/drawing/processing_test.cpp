// Process-vertices, from commands to the words in the destination buffer.
#include <algorithm>

#include "compiler/include/bits.h"
#include "driver/state/vertex_layout.h"
#include "tests/driver/drawing/canvas.h"
#include "tests/models/execution/seeds.h"
#include "tests/models/fixedfunction/algebra.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/fixedfunction/reference_model.h"
#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::test {
namespace {

using namespace host;

// Destination buffers are filled with this word first, so a word that still holds it counts as not
// written.
constexpr uint32_t UNTOUCHED = 0xdeadbeef;

// The position, each colour and each coordinate takes a literal register for its address. A vertex program has only
// these, and its arithmetic may want a few.
constexpr size_t LITERAL_REGISTERS = 14;
// Up to 12 writes must be accepted and 15 or more refused. With 13 or 14 it depends on how many
// registers the arithmetic takes, so either answer passes.
constexpr size_t WRITES_THAT_ALWAYS_FIT = 12;

// Counts registers, not words or sets: one for the position, one for each colour present and one
// for each single coordinate with a value. Both colours and two full sets of two make 1 + 2 + 4 =
// 7.
size_t count_writes(const ProcessedVertex& vertex) {
  const auto written = std::count_if(vertex.coordinates.begin(), vertex.coordinates.end(),
                                     [](const std::optional<float>& coordinate) { return coordinate.has_value(); });
  return 1 + vertex.diffuse.has_value() + vertex.specular.has_value() + static_cast<size_t>(written);
}

// Goes through the words of a buffer, saying what each should be.
class WordChecker {
 public:
  explicit WordChecker(const uint32_t* words) : next_(words) {}

  // Reads in the order in which the format lays a vertex out: position, diffuse, specular, then
  // the sets. A colour that the format lacks has no word, while one that it has but the model
  // leaves empty must be untouched.
  void expect_vertex(VertexFormat format, const ProcessedVertex& vertex) {
    for (const float lane : vertex.position) expect_number(lane, format.position() == PositionKind::TRANSFORMED_FIXED);
    if (format.has_diffuse()) expect_colour(vertex.diffuse);
    if (format.has_specular()) expect_colour(vertex.specular);
    // The model keeps the coordinates of all sets in one flat list, so this runs on from set to
    // set and must step once for each word, written or not.
    auto coordinate = vertex.coordinates.begin();
    for (uint32_t set = 0; set < format.set_count(); ++set) {
      for (uint32_t c = 0; c < coordinate_count(format, set); ++c, ++coordinate) {
        if (*coordinate) {
          expect_number(**coordinate, format.set_format(set) == CoordinateFormat::FIXED);
        } else {
          expect_untouched(1);
        }
      }
    }
  }

  void expect_untouched(size_t count) {
    while (count-- > 0) EXPECT_EQ(*next_++, UNTOUCHED);
  }

 private:
  void expect_number(float expected, bool fixed) {
    const uint32_t word = *next_++;
    // A fixed word is signed 16.16, so it goes through int32_t before the division: 0xffff8000 is
    // -0x8000 / 0x10000 = -0.5. Taken as unsigned, it would come out near 65535.5.
    const float actual = fixed ? static_cast<float>(static_cast<int32_t>(word)) / 0x10000 : float_of(word);
    EXPECT_NEAR(actual, expected, tolerance_at(expected));
  }

  void expect_colour(const std::optional<Vector4>& expected) {
    if (!expected) return expect_untouched(1);
    const Vector4 actual = algebra::channels_of(*next_++), limited = algebra::saturate(*expected);
    // A byte holds only 0 to 1 in steps of 1/255. The model's colour is therefore limited first,
    // and rounding may put the result half a step off.
    for (size_t c = 0; c < actual.size(); ++c) EXPECT_NEAR(actual[c], limited[c], 0.5f / 255 + TOLERANCE);
  }

  // Every check moves this on, so checks must be made in the order of the buffer, and for no more
  // words than it has. The words belong to the caller and must outlive the checker.
  const uint32_t* next_;
};

class Processing : public HostTest {
 protected:
  // The last two of three vertices go to the third and fourth places of five.
  Result process_and_check(const StateDescription& description, Random& random) {
    const VertexFormat format = description.processing.destination;
    // The stride is in words, not bytes, since the buffer is made and checked as words.
    const size_t stride = vertex_stride(format) / VERTEX_WORD_SIZE;
    const std::vector<Vertex> source = {Vertex{}, random_vertex(random, description),
                                        random_vertex(random, description)};
    // Two places before the written ones and one after them stay free, to show writes that land
    // outside the range.
    const Resource destination = canvas.create_vertices(format, std::vector<uint32_t>(5 * stride, UNTOUCHED));
    canvas.set_up(description, source);
    const ProcessMode mode = description.processing.computed_only ? ProcessMode::COMPUTED_ONLY : ProcessMode::COPY_ALL;
    // Source vertex 1 is the first to be read, place 2 the first to be written, and two vertices
    // are processed.
    canvas.process_vertices({1, 2, 2, destination, mode});
    const Result result = canvas.submit();
    EXPECT_EQ(take_draw_faults(), "");

    const PipelineState state = pipeline_state_of(description);
    const bool has_room = has_room_for_coordinates(state);
    // A destination whose sets cannot hold the coordinates must be refused, however few the
    // writes.
    EXPECT_TRUE(has_room || failed(result)) << "accepted without room for the coordinates";
    const std::vector<uint32_t> words = canvas.read_buffer<uint32_t>(destination);
    WordChecker checker(words.data());
    checker.expect_untouched(2 * stride);
    for (const Vertex& vertex : {source[1], source[2]}) {
      const ProcessedVertex expected = process_vertex(state, vertex);
      const size_t writes = count_writes(expected);
      // Given room, a refusal is right only above 12 writes, and success only up to 14. Without
      // room this check has nothing to say, as the one above has settled the matter.
      EXPECT_TRUE(!has_room || (failed(result) ? writes > WRITES_THAT_ALWAYS_FIT : writes <= LITERAL_REGISTERS))
          << writes << " writes";
      // A refused command must leave both vertices' places as they were, not half written.
      failed(result) ? checker.expect_untouched(stride) : checker.expect_vertex(format, expected);
    }
    checker.expect_untouched(stride);
    return result;
  }

  // The canvas is built from the driver, so the driver must be declared first; it is then also
  // destroyed last.
  Driver driver;
  Canvas canvas{driver};
};

class SeededProcessing : public Processing, public testing::WithParamInterface<int> {};

TEST_P(SeededProcessing, WritesTheModelsVerticesInEitherNumberFormat) {
  constexpr int COUNT = 24;
  // The two cases ask for different seeds, 0 to 23 and 24 to 47.
  const Seeds seeds(GetParam() * COUNT, COUNT);
  for (uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
    Random random(seed);
    const StateDescription state = random_processing_state(random);
    // The result is not needed here, as a random state may rightly be refused and the function has
    // checked either outcome.
    process_and_check(state, random);
    ASSERT_FALSE(HasFailure()) << to_string(state) << command_to_repeat(seed);
  }
}

INSTANTIATE_TEST_SUITE_P(, SeededProcessing, testing::Range(0, 2));

// The position, both colours, and coordinates for the rest, from the first stage on.
StateDescription with_writes(StateDescription state, uint32_t writes) {
  VertexFormat destination = VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse().with_specular();
  // The position and two colours take three writes, so writes must be at least 3 or this wraps
  // round. Fifteen writes leave 12 coordinates.
  uint32_t coordinates = writes - 3;
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    TextureStage& stage = state.stages[index];
    stage.colour.operation = StageOperation::MODULATE;
    // Each stage takes as many coordinates as it may, and those after it share what is left, down
    // to none.
    stage.transform_count = std::min(coordinates, MAX_TRANSFORM_COUNT);
    coordinates -= stage.transform_count;
  }
  for (TextureStage& stage : state.stages) {
    // A stage left with no coordinates is disabled. With a count of 0 it would still ask for a set
    // of its own and upset the number of writes.
    if (stage.transform_count != 0) {
      destination = destination.with_set(stage.transform_count);
    } else {
      stage.colour.operation = stage.alpha.operation = StageOperation::DISABLE;
    }
  }
  // The second value is computed_only, so copies are written as well.
  state.processing = {true, false, destination};
  return state;
}

struct StageSetting {
  uint32_t stage;
  uint16_t set = 0;
  CoordinateGeneration generation = CoordinateGeneration::NONE;
  // At 0, a set that is read is copied as it is, and a generated one gets three coordinates.
  uint32_t count = 0;
  bool scrolls = false;  // Else its matrix is the identity.
};

// The vertex has a set of two and one of one 16.16 number; each stage named is modulated, all others are disabled.
// The words are those of the destination's sets, which start out as UNTOUCHED.
struct CoordinateCase {
  const char* name;
  ProcessMode mode;
  VertexFormat destination;
  std::vector<StageSetting> stages;
  std::vector<uint32_t> words;
  Result result = Result::OK;
};

TEST_F(Processing, WritesTheCoordinatesThatTheStagesGiveTheDestinationsSetsWhereTheyFit) {
  constexpr VertexFormat SCREEN(PositionKind::TRANSFORMED_FLOAT);
  constexpr CoordinateFormat FIXED = CoordinateFormat::FIXED;
  constexpr auto POSITION = CoordinateGeneration::POSITION;
  // The position is four words and SCREEN has no colours, so the sets begin at the fifth word.
  constexpr size_t POSITION_WORDS = 4;
  // Gives 16.16 words: 0.25 becomes 0x4000.
  const auto fixed = [](float value) { return static_cast<uint32_t>(value * 0x10000); };
  // All these numbers are exact in binary, so the resulting words can be compared for equality.
  const Vertex vertex = {{0.125f, 0.25f, 0.5f, 1}, {}, {}, {}, {{0.25f, 0.5f, 0, 1}, {0.75f, 0, 0, 1}}};
  Matrix scroll = IDENTITY_MATRIX;
  // The last row is added to the coordinates, which takes (0.25, 0.5) to (1.25, 2.5).
  scroll.m[3][0] = 1;
  scroll.m[3][1] = 2;

  const CoordinateCase cases[] = {
      {"every set is copied while nothing is computed",
       ProcessMode::COPY_ALL,
       SCREEN.with_set(2).with_set(1),
       {{0}},
       {bits_of(0.25f), bits_of(0.5f), bits_of(0.75f)}},
      // Stage 2 would generate, but stage 1 ended the cascade; stage 0 reads set 1, and still each set goes to its
      // own. A copy into 16.16 is converted, and a coordinate beyond those of the vertex's set stays.
      {"stages after a disabled one do not count",
       ProcessMode::COPY_ALL,
       SCREEN.with_set(3, FIXED).with_set(1),
       {{0, 1}, {2, 2, POSITION, 2}},
       {fixed(0.25f), fixed(0.5f), UNTOUCHED, bits_of(0.75f)}},
      // Stage 0 copies set 0; stage 1 reads it again and transforms it; stage 2 generates three coordinates.
      {"each stage that computes, or reads a new set, takes the next set",
       ProcessMode::COPY_ALL,
       SCREEN.with_set(2).with_set(2).with_set(3),
       {{0}, {1, 0, {}, 2, true}, {2, 0, POSITION}},
       {bits_of(0.25f), bits_of(0.5f), bits_of(1.25f), bits_of(2.5f), bits_of(0.125f), bits_of(0.25f), bits_of(0.5f)}},
      {"without copies, only the computed sets are written",
       ProcessMode::COMPUTED_ONLY,
       SCREEN.with_set(2).with_set(2).with_set(3),
       {{0}, {1, 0, {}, 2, true}, {2, 0, POSITION}},
       {UNTOUCHED, UNTOUCHED, bits_of(1.25f), bits_of(2.5f), bits_of(0.125f), bits_of(0.25f), bits_of(0.5f)}},
      {"a count applies the identity too",
       ProcessMode::COMPUTED_ONLY,
       SCREEN.with_set(2).with_set(1),
       {{0, 0, {}, 2}},
       {bits_of(0.25f), bits_of(0.5f), UNTOUCHED}},
      // Its index only chooses the wrap mode of stage 0, so stage 1 is the first to read set 0.
      {"a stage that generates reads no set",
       ProcessMode::COPY_ALL,
       SCREEN.with_set(3).with_set(3),
       {{0, 0, POSITION}, {1, 0}},
       {bits_of(0.125f), bits_of(0.25f), bits_of(0.5f), bits_of(0.25f), bits_of(0.5f), UNTOUCHED}},
      {"a generated set needs room for its count alone",
       ProcessMode::COPY_ALL,
       SCREEN.with_set(2),
       {{0, 0, POSITION, 2}},
       {bits_of(0.125f), bits_of(0.25f)}},
      {"a transformed set needs room for its count, not for the set that it reads",
       ProcessMode::COPY_ALL,
       SCREEN.with_set(1),
       {{0, 0, {}, 1, true}},
       {bits_of(1.25f)}},
      {"a count that the set cannot hold is refused, though the set that it reads would fit",
       ProcessMode::COPY_ALL,
       SCREEN.with_set(2),
       {{0, 0, {}, 3, true}},
       {UNTOUCHED, UNTOUCHED},
       Result::E_FAIL},
      {"without copies, a generated set still needs room",
       ProcessMode::COMPUTED_ONLY,
       SCREEN.with_set(2),
       {{0, 0, POSITION}},
       {UNTOUCHED, UNTOUCHED},
       Result::E_FAIL},
      {"without copies, a computed set still needs a set",
       ProcessMode::COMPUTED_ONLY,
       SCREEN.with_set(2),
       {{0}, {1, 0, {}, 2, true}},
       {UNTOUCHED, UNTOUCHED},
       Result::E_FAIL},
      {"without copies, the set of a copy needs no room",
       ProcessMode::COMPUTED_ONLY,
       SCREEN.with_set(1).with_set(2),
       {{0}, {1, 0, {}, 2, true}},
       {UNTOUCHED, bits_of(1.25f), bits_of(2.5f)}},
  };
  for (const CoordinateCase& tried : cases) {
    SCOPED_TRACE(tried.name);
    // A new state for each case keeps the stages of one from showing in the next.
    StateDescription state;
    state.vertex_format = VertexFormat(PositionKind::FLOAT).with_set(2).with_set(1, FIXED);
    for (const StageSetting& setting : tried.stages) {
      TextureStage& stage = state.stages[setting.stage];
      stage.colour.operation = StageOperation::MODULATE;
      stage.coordinate_set = setting.set;
      stage.generation = setting.generation;
      stage.transform_count = setting.count;
      if (setting.scrolls) stage.transform = scroll;
    }
    state.processing = {true, tried.mode == ProcessMode::COMPUTED_ONLY, tried.destination};
    canvas.set_up(state, {vertex});
    const size_t stride = vertex_stride(tried.destination) / VERTEX_WORD_SIZE;
    const Resource destination = canvas.create_vertices(tried.destination, std::vector<uint32_t>(stride, UNTOUCHED));
    canvas.process_vertices({0, 0, 1, destination, tried.mode});
    EXPECT_EQ(canvas.submit(), tried.result);
    const std::vector<uint32_t> words = canvas.read_buffer<uint32_t>(destination);
    // Only the sets are compared. In a refused case they must all still be UNTOUCHED.
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + POSITION_WORDS, words.end()), tried.words);
  }
}

TEST_F(Processing, IsRefusedWhenTheLiteralRegistersRunOut) {
  StateDescription plain;
  plain.vertex_format = plain.vertex_format.with_diffuse().with_specular();
  Random random(0);
  // The same state is tried twice, with other vertices: having been refused once must not change
  // the answer. The calls after it show that a refusal does not spoil later commands on the same
  // canvas.
  EXPECT_EQ(process_and_check(with_writes(plain, LITERAL_REGISTERS + 1), random), Result::E_FAIL);
  EXPECT_EQ(process_and_check(with_writes(plain, LITERAL_REGISTERS + 1), random), Result::E_FAIL);
  EXPECT_EQ(process_and_check(with_writes(plain, LITERAL_REGISTERS), random), Result::OK);
  // Even the state with the most arithmetic must leave registers for 12 writes, while the plain
  // one can use all 14.
  EXPECT_EQ(process_and_check(with_writes(largest_state(), WRITES_THAT_ALWAYS_FIT), random), Result::OK);
}

TEST_F(Processing, GivesAVertexInsideTheViewVolume1OverWWithClippingOrWithout) {
  StateDescription state;
  state.projection = PERSPECTIVE_PROJECTION;
  state.processing = {true, false, VertexFormat(PositionKind::TRANSFORMED_FLOAT)};
  // The w of each is its z: 4, 4 and 0.5. The centre of the viewport is at (120, 160), so the
  // first lands at x = 120 + 120 * 0.5 / 4 = 135 and y = 160 + 160 * 0.25 / 4 = 170.
  const std::vector<Vertex> source = {{{0.5f, -0.25f, 4, 1}}, {{8, 0, 4, 1}}, {{0, 0, 0.5f, 1}}};
  const struct {
    bool clipping;
    // The fourth number is 1/w, except that with clipping on, a vertex outside the view volume
    // keeps w itself. So the second has 0.25 or 4, and the third 2 or 0.5.
    Vector4 positions[3];
  } cases[] = {
      {false, {{135, 170, 0.84375f, 0.25f}, {360, 160, 0.84375f, 0.25f}, {120, 160, -1.125f, 2}}},
      // The others lie to the right of the view volume and before it, where clipping may yet cut them.
      {true, {{135, 170, 0.84375f, 0.25f}, {360, 160, 0.84375f, 4}, {120, 160, -1.125f, 0.5f}}},
  };
  for (const auto& [clipping, positions] : cases) {
    SCOPED_TRACE(clipping);
    state.render_states.set(RenderState::CLIPPING, clipping);
    canvas.set_up(state, source);
    const Resource destination = canvas.create_vertices(state.processing.destination, std::vector<float>(12));
    canvas.process_vertices({0, 0, 3, destination, ProcessMode::COPY_ALL});
    EXPECT_EQ(canvas.submit(), Result::OK);
    const std::vector<float> words = canvas.read_buffer<float>(destination);
    // Four words make a vertex, so i / 4 is the vertex and i % 4 the lane.
    for (size_t i = 0; i < words.size(); ++i) EXPECT_FLOAT_EQ(words[i], positions[i / 4][i % 4]) << i;
  }
}

TEST_F(Processing, KeepsTheVertexFogFactorInTheSpecularAlpha) {
  // Must match the destination format set below, a float position followed by one specular word,
  // as the buffer is read back through it.
  struct Processed {
    float position[4];
    uint32_t specular;
  };
  StateDescription state;
  state.vertex_format = VertexFormat().with_specular();
  state.render_states.set(RenderState::FOG_ENABLE, true);
  state.render_states.set(RenderState::FOG_END, 10.0f);
  state.render_states.set(RenderState::FOG_DENSITY, 0.5f);
  // The vertex's own alpha of 0x40 must give way to the fog factor. A factor of 0.8 is stored as
  // 0.8 * 255 = 204, or 0xcc.
  const Vertex vertex = {{0, 0, 2, 1}, {}, {}, algebra::channels_of(0x40336699)};
  const struct {
    FogMode mode;
    ProcessMode writes;
    uint32_t specular;
  } cases[] = {
      {FogMode::LINEAR, ProcessMode::COPY_ALL, 0xcc336699},       // 0.8 = (10 - 2) / 10
      {FogMode::EXPONENTIAL, ProcessMode::COPY_ALL, 0x5e336699},  // 0.37 = e^-(0.5 * 2)
      // Even when nothing is copied, the factor is written, and the colour goes with it.
      {FogMode::LINEAR, ProcessMode::COMPUTED_ONLY, 0xcc336699},
  };
  for (const auto& [mode, writes, specular] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    state.render_states.set(RenderState::FOG_VERTEX_MODE, mode);
    state.processing = {true, writes == ProcessMode::COMPUTED_ONLY,
                        VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_specular()};
    canvas.set_up(state, {vertex});
    const Resource destination = canvas.create_vertices(state.processing.destination, std::vector<Processed>(1));
    canvas.process_vertices({0, 0, 1, destination, writes});
    EXPECT_EQ(canvas.submit(), Result::OK);
    const uint32_t written = canvas.read_buffer<Processed>(destination)[0].specular;
    // The colour must arrive bit for bit, while the computed factor in the top byte may be one
    // step off through rounding.
    EXPECT_EQ(written & 0xffffff, specular & 0xffffff) << std::hex << written;
    EXPECT_NEAR(written >> 24, specular >> 24, 1) << std::hex << written;
  }
}

}  // namespace
}  // namespace tessu::test
