/*
 * Draws a complete fixed-function state from one stream of random numbers, making the later
 * choices depend on the earlier ones. StateMaker fills a single description step by step, and
 * usable_state throws it away and starts afresh until the state has vertices that are easy to
 * find. For process-vertices it can also insist that the destination has room for the coordinates.
 * The order of the draws is part of the result: moving one changes every state that a given seed
 * leads to.
 */
#include "tests/models/fixedfunction/random_state.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "driver/state/vertex_layout.h"
#include "tests/models/fixedfunction/algebra.h"
#include "tests/models/fixedfunction/geometry.h"
#include "tests/models/fixedfunction/reference_model.h"
#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::test {

using namespace algebra;

namespace {

using Operation = StageOperation;

// How far the eye sees under either projection.
constexpr float SCENE_DEPTH = 8;

// combiner picks from these 18 entries for both halves of a stage. DISABLE is among them, so a
// stage that was meant to be enabled can still end up off, and choose_stages draws again when the
// alpha half gets DOT_PRODUCT.
constexpr Operation OPERATIONS[] = {Operation::DISABLE,
                                    Operation::SELECT_ARGUMENT_1,
                                    Operation::SELECT_ARGUMENT_2,
                                    Operation::MODULATE,
                                    Operation::MODULATE_2X,
                                    Operation::MODULATE_4X,
                                    Operation::ADD,
                                    Operation::ADD_SIGNED,
                                    Operation::ADD_SIGNED_2X,
                                    Operation::SUBTRACT,
                                    Operation::ADD_SMOOTH,
                                    Operation::BLEND_DIFFUSE_ALPHA,
                                    Operation::BLEND_TEXTURE_ALPHA,
                                    Operation::BLEND_FACTOR_ALPHA,
                                    Operation::BLEND_TEXTURE_ALPHA_PREMULTIPLIED,
                                    Operation::DOT_PRODUCT,
                                    Operation::MULTIPLY_ADD,
                                    Operation::BLEND_BY_ARGUMENT};

// Good for one call of make. Light bits are only added and skipped stages keep what they hold, so
// a second call would start from the leftovers of the first; usable_state builds a new maker for
// each attempt.
class StateMaker {
 public:
  // Set before anything is drawn, because the vertex format and the stages are chosen differently
  // when processing is active.
  StateMaker(Random& random, bool processing) : random_(random) { state_.processing.active = processing; }

  StateDescription make() {
    // A braced list is evaluated from left to right, which fixes which draw goes to which group:
    // world, view, projection, stage transforms, material, lights.
    state_.formats = {format(), format(), format(), format(), format(), format()};
    // First, since the odds of lighting, the coordinate sets of the stages and the colours of the
    // destination all follow from it.
    choose_vertex_format();
    // Before the lights, which are placed through the inverse of the view, and before the fog,
    // whose range depends on the projection.
    choose_transforms();
    choose_viewport();
    choose_lighting();
    choose_fog();
    choose_stages();
    // Last, since what the destination must hold follows from the lighting, the fog and the
    // stages.
    if (state_.processing.active) choose_destination();
    return state_;
  }

 private:
  bool coin() { return random_.chance(50); }
  Format format() { return random_.chance(30) ? Format::FIXED : Format::FLOAT; }
  CoordinateFormat set_format() {
    return format() == Format::FIXED ? CoordinateFormat::FIXED : CoordinateFormat::FLOAT;
  }

  // A multiple of 1 / steps.
  float number(float low, float high, float steps = 64) {
    // Bounds times steps should be whole, or the casts cut them towards 0. For example
    // number(0.5f, 2, 4) draws an integer from 2 to 8 and gives 0.5, 0.75 and so on up to 2. With
    // a power of two for steps the division is exact.
    return static_cast<float>(random_.between(static_cast<int>(low * steps), static_cast<int>(high * steps))) / steps;
  }
  Colour colour(float brightest) {
    // The limit holds for red, green and blue; alpha ranges up to 1 even for a dim light.
    return {number(0, brightest), number(0, brightest), number(0, brightest), number(0, 1)};
  }

  template <typename Value>
  void set(RenderState state, Value value) {
    state_.render_states.set(state, value);
  }
  bool is_on(RenderState state) const { return state_.render_states.is_on(state); }

  void choose_vertex_format() {
    const bool fixed = format() == Format::FIXED;
    VertexFormat vertex(fixed ? PositionKind::FIXED : PositionKind::FLOAT);
    // Process-vertices is never given a position that is already transformed. The else below also
    // means that a transformed position never comes with a normal.
    if (!state_.processing.active && random_.chance(15)) {
      vertex = VertexFormat(fixed ? PositionKind::TRANSFORMED_FIXED : PositionKind::TRANSFORMED_FLOAT);
    } else if (random_.chance(85)) {
      vertex = vertex.with_normal(format() == Format::FIXED ? NormalKind::FIXED : NormalKind::FLOAT);
    }
    if (random_.chance(70)) vertex = vertex.with_diffuse();
    if (random_.chance(60)) vertex = vertex.with_specular();
    for (int sets = random_.between(0, VertexFormat::MAX_SETS); sets > 0; --sets) {
      // 2 is listed twice to make it the commonest size.
      const uint32_t coordinates = random_.pick({1, 2, 2, 3});
      vertex = vertex.with_set(coordinates, set_format());
    }
    state_.vertex_format = vertex;
  }

  Matrix translation() {
    Matrix matrix = IDENTITY_MATRIX;
    // Vectors are rows multiplied from the left, so the offset sits in the last row. Each axis
    // moves by a multiple of a quarter.
    for (int axis = 0; axis < 3; ++axis) matrix.m[3][axis] = number(-2, 2, 4);
    return matrix;
  }

  // Swaps, mirrors, shears and a scale by a power of two: no rotation would have an exact inverse.
  Matrix placement() {
    Matrix matrix = IDENTITY_MATRIX;
    // Only x is scaled, and a negative factor mirrors it. The inverse factors -1, 2, 1 and 0.5 are
    // exact too.
    matrix.m[0][0] = random_.pick({-1.0f, 0.5f, 1.0f, 2.0f});
    for (int step = 0; step < 2; ++step) {
      const int from = random_.below(3);
      // Adding 1 or 2 modulo 3 never gives the same axis again: from 2, adding 2 gives 4 % 3 = 1.
      // The shear therefore never touches the diagonal, and its inverse just negates one element.
      const int to = (from + random_.between(1, 2)) % 3;
      Matrix shear = IDENTITY_MATRIX;
      shear.m[from][to] = number(-0.75f, 0.75f, 4);
      // Exchanging two rows flips the sign of the determinant but not its size. The determinant
      // stays at plus or minus 0.5, 1 or 2, so the matrix can be inverted whatever is drawn.
      if (coin()) std::swap(shear.m[from], shear.m[to]);
      matrix = matrix * shear;
    }
    return matrix * translation();
  }

  void choose_transforms() {
    if (random_.chance(10)) {
      // The position goes through unchanged, though the eye is elsewhere.
      state_.world = translation();
      state_.view = translation();
      // Cancels the other two, so that the product of all three is the identity. If world and view
      // move x by 1.5 and -0.25, the projection moves it by -1.25. Being a mere translation it is
      // affine, which choose_fog takes into account.
      state_.projection = inverse(state_.world * state_.view);
      if (coin()) state_.world = state_.view = state_.projection = IDENTITY_MATRIX;
      return;
    }
    state_.world = placement();
    state_.view = placement();
    state_.projection = random_.chance(70) ? PERSPECTIVE_PROJECTION : PARALLEL_PROJECTION;
  }

  void choose_viewport() {
    // Within the top left 64 x 64 pixels of a target.
    const auto pixels = [&](int least, int most) { return static_cast<uint32_t>(random_.between(least, most)); };
    // At most 16 + 48 = 64 pixels are reached in either direction. The least depth is at most 0.25
    // and the greatest at least 0.75, so the depth range is never empty or reversed.
    state_.viewport = {pixels(0, 16),  pixels(0, 16),    pixels(32, 48),
                       pixels(32, 48), number(0, 0.25f), number(0.75f, 1)};
  }

  // Takes a position with 1 in the fourth channel or a direction with 0 there; the 0 drops the
  // view's translation. The view must have been chosen already.
  Vector3 in_world_space(const Vector4& eye) const {
    const Vector4 world = eye * inverse(state_.view);
    return {world[0], world[1], world[2]};
  }

  LightRecord light(float brightest) {
    LightRecord light{};
    light.type = coin() ? LightType::POINT : LightType::DIRECTIONAL;
    light.diffuse = colour(brightest);
    light.specular = colour(brightest);
    light.ambient = colour(brightest / 4);
    // Drawn in eye space, so that lights surround what is in view however the view matrix was
    // drawn.
    light.position = in_world_space({number(-4, 4, 4), number(-4, 4, 4), number(-4, 4, 4), 1});
    // Never straight at the viewer, where there is no halfway vector.
    const float side = coin() ? 1 : -1;
    // In eye space x is at least 0.5 to one side or the other, so the direction never runs along
    // the viewing axis.
    light.direction = in_world_space({side * number(0.5f, 2, 4), number(-2, 2, 4), number(-1, 2, 4), 0});
    // A short range ends within the scene and so puts some vertices out of reach; 1024 lies far
    // beyond it.
    light.range = random_.chance(30) ? number(2, SCENE_DEPTH) : 1024;
    // The constant term is at least 0.5 and the other two are never negative, so the sum that
    // divides the light stays clear of 0.
    light.attenuation[0] = number(0.5f, 1.5f);
    light.attenuation[1] = number(0, 0.25f);
    light.attenuation[2] = number(0, 0.0625f);
    return light;
  }

  void choose_lighting() {
    set(RenderState::LIGHTING, random_.chance(state_.vertex_format.is_pretransformed() ? 20 : 70));
    set(RenderState::AMBIENT, random_.bits() & 0xff3f3f3f);
    for (const RenderState option :
         {RenderState::SPECULAR_ENABLE, RenderState::LOCAL_VIEWER, RenderState::NORMALISE_NORMALS,
          RenderState::COLOUR_VERTEX, RenderState::CLIPPING}) {
      set(option, coin());
    }
    for (const RenderState source : {RenderState::DIFFUSE_MATERIAL_SOURCE, RenderState::SPECULAR_MATERIAL_SOURCE,
                                     RenderState::AMBIENT_MATERIAL_SOURCE}) {
      set(source,
          random_.pick({MaterialSource::MATERIAL, MaterialSource::VERTEX_DIFFUSE, MaterialSource::VERTEX_SPECULAR}));
    }
    // The last number, the specular power, goes from 1 to 12 in halves.
    state_.material = {colour(1), colour(1), colour(1), number(1, 12, 2)};

    // Many lights are dim ones, lest their sum hide behind the limit of a colour.
    const int count = random_.between(0, LIGHT_COUNT);
    // Every light is filled in, enabled or not, so a disabled one holds plausible data that must
    // have no effect.
    for (LightRecord& each : state_.lights) each = light(count <= 2 ? 1.0f : 0.5f);
    int wanted = count;
    for (uint32_t index = 0; index < LIGHT_COUNT; ++index) {
      // Enables exactly count lights, spread evenly over the indices: each is taken with a chance
      // of wanted out of those left. If 3 are left and 3 wanted, below(3) gives at most 2 and all
      // of them are taken; once wanted is 0, none is.
      if (random_.below(static_cast<int>(LIGHT_COUNT - index)) >= wanted) continue;
      state_.enabled_lights |= 1u << index;
      --wanted;
    }
  }

  void choose_fog() {
    // Now and then a mode that does not exist, or both kinds at once: there is no fog then.
    const auto mode = [&] {
      // Zero stands for no fog and LINEAR is the highest mode drawn normally, so LINEAR + 1 is the
      // one that does not exist.
      return random_.chance(5) ? number_of(FogMode::LINEAR) + 1 : random_.between(0, number_of(FogMode::LINEAR));
    };
    const bool by_table = coin();
    set(RenderState::FOG_ENABLE, random_.chance(65));
    set(RenderState::FOG_TABLE_MODE, by_table ? mode() : 0);
    set(RenderState::FOG_VERTEX_MODE, !by_table || random_.chance(5) ? mode() : 0);
    set(RenderState::RANGE_FOG_ENABLE, coin());
    set(RenderState::FOG_COLOUR, random_.bits());

    // Table fog under an affine projection measures depth from 0 to 1, not as a distance from the
    // eye. This reads the transforms, which must be final by now.
    const bool unit_depth = by_table && Transforms(pipeline_state_of(state_)).has_affine_projection();
    // Scales the numbers below to the depths that occur. At a depth of 8 the fog starts between 0
    // and 3, ends 1 to 6 further on, and has a density from 0.03125 to 0.25.
    const float depth = unit_depth ? 1 : SCENE_DEPTH;
    // Kept in a variable because the end is counted from it. In one case out of twenty the two are
    // equal, which leaves linear fog no length.
    const float start = number(0, 0.375f) * depth;
    set(RenderState::FOG_START, start);
    set(RenderState::FOG_END, random_.chance(5) ? start : start + number(0.125f, 0.75f) * depth);
    set(RenderState::FOG_DENSITY, number(0.25f, 2) / depth);
  }

  StageArgument argument() {
    using Source = ArgumentSource;
    // CURRENT and TEXTURE are listed twice to turn up more often, so that stages build on one
    // another and on their textures.
    const Source source = random_.pick({Source::DIFFUSE, Source::CURRENT, Source::CURRENT, Source::TEXTURE,
                                        Source::TEXTURE, Source::FACTOR, Source::SPECULAR});
    // Drawn in a statement of its own, since the order in which the two sides of | are evaluated
    // is not fixed.
    const uint32_t complement = random_.chance(25) ? StageArgument::COMPLEMENT : 0;
    return {source, complement | (random_.chance(20) ? StageArgument::REPLICATE_ALPHA : 0)};
  }

  // All three arguments are drawn even where the operation reads fewer, so that unread ones hold
  // varied values.
  Combiner combiner() { return {random_.pick(OPERATIONS), {argument(), argument(), argument()}}; }

  // The column that gives the divisor, if there is one, keeps it well away from 0.
  Matrix coordinate_transform(std::optional<int> divisor) {
    Matrix matrix{};
    for (int row = 0; row < 4; ++row) {
      // An empty divisor equals no column, and then nothing is scaled down.
      for (int column = 0; column < 4; ++column)
        matrix.m[row][column] = number(-1, 1, 8) / (column == divisor ? 16 : 1);
    }
    // With 1 in the fourth channel and the other three no larger than 2, the divisor is at least 1
    // - 3 * 2 / 16 = 0.625.
    if (divisor) matrix.m[3][*divisor] = number(1, 2);
    return matrix;
  }

  void choose_coordinates(TextureStage& stage) {
    using Generation = CoordinateGeneration;
    const VertexFormat vertex = state_.vertex_format;
    // Usually one of the sets that the vertex has. Otherwise any index is possible, even one that
    // the vertex lacks.
    const int sets = vertex.set_count() == 0 || random_.chance(10) ? VertexFormat::MAX_SETS : vertex.set_count();
    stage.coordinate_set = static_cast<uint16_t>(random_.below(sets));
    // A mesh whose coordinates are neither generated nor transformed is processed into a copy of its sets.
    if (!plain_stages_ && random_.chance(40))
      stage.generation = random_.pick({Generation::NORMAL, Generation::POSITION, Generation::REFLECTION});
    stage.transform_count = plain_stages_ ? 0 : random_.between(0, MAX_TRANSFORM_COUNT);

    const uint32_t in_set = coordinate_count(vertex, stage.coordinate_set);
    // A generation mode has no effect on a transformed position, so the coordinates then still
    // come from the set.
    const bool generated = stage.generation != Generation::NONE && !vertex.is_pretransformed();
    const uint32_t available = generated ? MAX_TRANSFORM_COUNT : in_set;

    const bool transformed = coin();
    // Dividing needs a last channel that holds something. A set of 2 with a count of 3 has none of
    // its own, so it is projected only if a matrix is drawn to fill that channel, and a
    // transformed position skips the matrix.
    const bool has_divisor = stage.transform_count <= available || (transformed && !vertex.is_pretransformed());
    stage.projected = stage.transform_count != 0 && has_divisor && random_.chance(40);
    // divisor_channel reads the count and the projected flag, so both must be set first.
    if (transformed) stage.transform = coordinate_transform(divisor_channel(stage));
  }

  void choose_stages() {
    set(RenderState::TEXTURE_FACTOR, random_.bits());
    // One rate for the whole state, so that states with few stages and states with nearly all of
    // them both occur.
    const int percent_enabled = random_.pick({20, 50, 90});
    // Must be settled before the loop, because choose_coordinates reads it for each stage.
    plain_stages_ = state_.processing.active && random_.chance(30);
    for (TextureStage& stage : state_.stages) {
      stage.has_texture = random_.chance(85);
      // A skipped stage keeps the constructor's values, with both operations disabled, though it
      // may still have a texture.
      if (!random_.chance(percent_enabled)) continue;
      stage.colour = combiner();
      // Processing, too, ends with the first disabled colour, and the stages after it may hold anything.
      if (state_.processing.active && random_.chance(15)) stage.colour.operation = Operation::DISABLE;
      // The alpha half does not offer the dot product.
      do {
        stage.alpha = combiner();
      } while (stage.alpha.operation == Operation::DOT_PRODUCT);
      if (random_.chance(10)) stage.alpha.operation = Operation::DISABLE;
      choose_coordinates(stage);
    }
  }

  // The number format is drawn after the count, whichever argument a compiler evaluates first.
  VertexFormat with_set_of(VertexFormat format, uint32_t coordinates) {
    return format.with_set(coordinates, set_format());
  }

  // Room for all that is written, now and then more: what lies beyond is left as it was.
  uint32_t room_for(uint32_t written) {
    // A set has at least one coordinate, so a count of 0 still gets room for 1. A count of 2 gets
    // 2, or now and then 3, and the maximum is never exceeded.
    const uint32_t room = std::max(written, 1u);
    return room < MAX_TRANSFORM_COUNT && random_.chance(20) ? room + 1 : room;
  }

  // Now and then sets drawn blind, which the walk of the stages may find too few or too small; else a set for each that
  // process-vertices takes, with room for all that it writes there.
  VertexFormat with_sets(VertexFormat destination) {
    if (random_.chance(25)) {
      for (int sets = random_.between(0, VertexFormat::MAX_SETS); sets > 0; --sets) {
        destination = with_set_of(destination, random_.between(1, MAX_TRANSFORM_COUNT));
      }
      return destination;
    }
    // The counts come from the stages and the source format, so it does no harm that the
    // destination in state_ still has no sets.
    for (const uint32_t written : processed_set_counts(pipeline_state_of(state_))) {
      destination = with_set_of(destination, room_for(written));
    }
    // A set that nothing is written to.
    if (destination.set_count() < VertexFormat::MAX_SETS && random_.chance(10)) {
      destination = with_set_of(destination, random_.between(1, MAX_TRANSFORM_COUNT));
    }
    return destination;
  }

  void choose_destination() {
    const VertexFormat source = state_.vertex_format;
    const bool copies = random_.chance(70);
    const bool lit = is_on(RenderState::LIGHTING);
    const bool fogged = is_on(RenderState::FOG_ENABLE) && is_on(RenderState::FOG_VERTEX_MODE);
    // Diffuse is written when lighting computes it, or when the vertex is copied and has one.
    const bool needs_diffuse = lit || (copies && source.has_diffuse());
    // Vertex fog is written into the specular colour, so it needs one whatever the lighting does.
    // Otherwise a lit vertex needs it if specular is enabled, and an unlit one if there is a
    // specular colour to copy.
    const bool needs_specular = fogged || (lit ? is_on(RenderState::SPECULAR_ENABLE) : copies && source.has_specular());

    VertexFormat destination(format() == Format::FIXED ? PositionKind::TRANSFORMED_FIXED
                                                       : PositionKind::TRANSFORMED_FLOAT);
    // A colour that nothing requires is added at times as well.
    if (needs_diffuse || random_.chance(30)) destination = destination.with_diffuse();
    if (needs_specular || random_.chance(30)) destination = destination.with_specular();
    // Stored before the sets are added, because with_sets works them out from state_, including
    // whether it copies.
    state_.processing = {true, !copies, destination};
    state_.processing.destination = with_sets(destination);
  }

  // The caller's generator, which must outlive the maker and is advanced by each draw.
  Random& random_;
  StateDescription state_;
  // Whether the stages neither generate nor transform coordinates; choose_stages decides it,
  // choose_coordinates obeys it.
  bool plain_stages_ = false;
};

// What to do with a state whose destination process-vertices refuses.
enum class Refusal { KEPT, REDRAWN };

// Loops without a limit, so it relies on usable states being common among those drawn.
StateDescription usable_state(Random& random, bool processes_vertices, Refusal refusal = Refusal::REDRAWN) {
  for (;;) {
    const StateDescription state = StateMaker(random, processes_vertices).make();
    const bool refused = processes_vertices && !has_room_for_coordinates(pipeline_state_of(state));
    // The search for vertices comes last, as it may shade many of them. It uses a generator of its
    // own, so it does not disturb the sequence of random.
    if ((!refused || refusal == Refusal::KEPT) && has_well_behaved_vertices(state)) return state;
  }
}

}  // namespace

StateDescription random_draw_state(Random& random) { return usable_state(random, false); }
// Keeps refused destinations, so that the refusal itself can be tested.
StateDescription random_processing_state(Random& random) { return usable_state(random, true, Refusal::KEPT); }

StateDescription random_state(Random& random) {
  return random.chance(20) ? usable_state(random, true) : random_draw_state(random);
}

}  // namespace tessu::test
