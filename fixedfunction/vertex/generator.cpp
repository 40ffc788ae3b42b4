/*
 * Generates vertex programs from a key, as one straight run of steps over the registers and cached
 * eye-space values of the builder. A position-only key yields just the position and its packed
 * form for the tiler; any other key yields position, fog, colours and coordinates in turn, each
 * going to the pixel program, to the vertex stream or to both. The steps keep a result in a
 * temporary wherever it is needed twice, since outputs cannot be read. Two small fixed programs
 * that need no key are emitted directly.
 */
#include "fixedfunction/vertex/generator.h"

#include <iterator>
#include <optional>

#include "fixedfunction/common/tile_constants.h"
#include "fixedfunction/common/varyings.h"
#include "fixedfunction/vertex/builder.h"
#include "fixedfunction/vertex/lighting.h"

namespace tessu::fft {
namespace {

using Id = VertexConstant;

constexpr Register POSITION(RegisterType::POSITION, 0);

class VertexGenerator : VertexBuilder {
 public:
  using VertexBuilder::VertexBuilder;

  FftResult generate() {
    if (key.position_only) {
      // Of the constants in the layout, this path reads at most the combined transform.
      write_tile_position();
      return code.finish();
    }
    write_position();
    // Must run before the colours are written, because stream_specular reads the factor that this
    // step may leave in streamed_fog_factor_.
    if (key.fog.kind == FogKind::VERTEX) write_fog_factor();
    write_colours(key.lit ? emit_lighting(*this) : unlit_colours());
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
      if (key.stages[stage].has_coordinates) write_coordinates(stage);
    }
    if (key.copies_vertex_sets) stream_vertex_sets();
    return code.finish();
  }

 private:
  void compute_clip_position(const Register& position) {
    if (key.transform == PositionTransform::GENERAL) {
      code.transform(position, vertex_input(inputs.position), constant(Id::COMBINED_TRANSFORM));
    } else {
      // A position that needs no general transform is copied from the vertex as it is.
      code.move(position, vertex_input(inputs.position));
    }
  }

  void write_position() {
    // An output cannot be read back, so the position goes straight there only when nothing else wants it.
    if (key.fog.kind != FogKind::TABLE && !key.stream.enabled) return compute_clip_position(POSITION);

    // Reserved before the first temporary is taken, so that the scratch below cannot be given this
    // register.
    if (key.stream.enabled) code.reserve_temporary(il::STREAM_INDEX_REGISTER);
    const Scratch position = code.scratch(TempKind::FULL);
    compute_clip_position(position);
    // The output is written first, because both steps below may overwrite lanes of the scratch.
    code.move(POSITION, position);
    if (key.fog.kind == FogKind::TABLE) write_fog_depth(position);
    if (key.stream.enabled) stream_screen_position(position);
  }

  void write_fog_depth(const Register& position) {
    // A pre-transformed position carries 1/w.
    if (key.transform == PositionTransform::PRETRANSFORMED && key.fog.distance == FogDistance::W) {
      code.reciprocal(position.w(), position.w());
    }
    code.move(varying::FOG_DEPTH, position);
  }

  // A vertex gets 1/w, as one that comes on the screen carries it. With clipping, one outside the view volume keeps
  // its clip-space w instead.
  void stream_screen_position(const Register& position) {
    // With clipping, w is left out of the projection, so the value chosen by the branch below
    // survives it.
    const Register projected = key.stream.clipping ? position.xyz() : position;
    const Scratch inverse_w = code.scratch(TempKind::ONE_LANE);
    code.reciprocal(inverse_w, position.w());
    // The bounds compare against w, so w is replaced only inside the innermost branch, after all
    // of them have been tested.
    if (key.stream.clipping) when_in_view_volume(position, [&] { code.move(position.w(), inverse_w); });
    // The 1 in the last lane turns into 1/w. A clip position (2, 1, 2, 4) becomes (0.5, 0.25, 0.5,
    // 0.25), and a 640 by 480 viewport at the origin with depths 0 to 1 then makes it (480, 180,
    // 0.5, 0.25).
    code.multiply(projected, position.xyz1(), inverse_w);
    code.multiply_add(projected, position, constant(Id::VIEWPORT_SCALE), constant(Id::VIEWPORT_OFFSET));
    code.stream_write(StreamKey::POSITION_SLOT, position);
  }

  // -w <= x < w, -w <= y < w, 0 <= z < w
  template <typename Then>
  void when_in_view_volume(const Source& position, Then then) {
    const Source w = position.w();
    // The lower bounds are inclusive and the upper ones strict: x = -w counts as inside, x = w as
    // outside.
    const Comparison bounds[] = {position.x() >= -w, position.x() < w,     position.y() >= -w,
                                 position.y() < w,   position.z() >= ZERO, position.z() < w};
    when_all(std::begin(bounds), std::end(bounds), then);
  }

  template <typename Then>
  void when_all(const Comparison* first, const Comparison* last, Then then) {
    if (first == last) return then();
    // Each comparison opens a branch within the one before, so the body is reached only when all
    // of them hold. An empty range emits the body without a branch.
    code.when(*first, [&] { when_all(first + 1, last, then); });
  }

  void stream(int slot, const Source& value, bool saturates = false) {
    // The value may be an input, a constant or a single lane, so it is first copied to a full
    // temporary, which is also where it can be saturated.
    const Scratch plain = code.scratch(TempKind::FULL);
    code.move(saturates ? plain.saturated() : Register(plain), value);
    code.stream_write(slot, plain);
  }

  // Held to 0..1 before it is interpolated, as a vertex's specular alpha holds it.
  void write_fog_factor() {
    constexpr Register OUTPUT = varying::FOG_FACTOR.x();
    // Processed vertices keep the factor in their specular alpha, and an output cannot be read back.
    if (key.stream.specular_slot == StreamKey::NOT_WRITTEN) return compute_fog_factor(OUTPUT.saturated());
    // A variable and not a scratch, since stream_specular reads it after this step has returned.
    const Register factor = code.variable(TempKind::ONE_LANE);
    compute_fog_factor(factor.saturated());
    code.move(OUTPUT, factor);
    streamed_fog_factor_ = factor;
  }

  void compute_fog_factor(const Register& factor) {
    if (key.fog.curve == FogCurve::SPECULAR_ALPHA) return code.move(factor, vertex_input(inputs.specular).w());

    const Source scale = constant(Id::FOG_PARAMETERS).y();
    const Source offset = constant(Id::FOG_PARAMETERS).z();
    const Scratch t = code.scratch(TempKind::ONE_LANE);
    // The linear factor is the distance times the z lane of the fog parameters, plus the y lane.
    if (key.fog.curve == FogCurve::LINEAR) return code.multiply_add(factor, offset, fog_distance(t), scale);

    // The other curves leave the y lane out: the exponent is the z lane times the distance, or
    // times its square when the curve is not the plain exponential.
    code.multiply(t, offset, key.fog.curve == FogCurve::EXPONENTIAL ? fog_distance(t) : squared_fog_distance(t));
    code.exp(factor, t);
  }

  // These two leave their result in `room` when they have to compute it.
  Source fog_distance(const Register& room) {
    // The eye-space depth already lies in a register, so `room` stays unused here.
    if (key.fog.distance != FogDistance::RANGE) return eye_position().z();
    const Source square = squared_eye_distance();
    // The distance is its square times the inverse root of that square: for 25, 25 * 0.2 = 5.
    code.reciprocal_sqrt(room, square);
    code.multiply(room, square, room);
    return room;
  }

  Source squared_fog_distance(const Register& room) {
    // The square is what the range calculation starts from, so no root is needed.
    if (key.fog.distance == FogDistance::RANGE) return squared_eye_distance();
    const Source depth = eye_position().z();
    code.multiply(room, depth, depth);
    return room;
  }

  VertexColours unlit_colours() const {
    // The choice must mirror the layout, which holds the material's colour for an unlit program
    // only when the vertex has no diffuse of its own.
    return {key.has_diffuse ? vertex_input(inputs.diffuse) : constant(Id::MATERIAL_DIFFUSE),
            vertex_input(inputs.specular)};
  }

  // Lights add up beyond full brightness, and a colour leaves the program within 0..1. Unlit colours already are.
  void write_colours(const VertexColours& colours) {
    const auto colour = [&](const Register& output) { return key.lit ? output.saturated() : output; };
    if (key.passes_diffuse) code.move(colour(varying::DIFFUSE), colours.diffuse);
    if (key.passes_specular) code.move(colour(varying::SPECULAR), colours.specular);
    // Streaming depends on the slots alone, so a colour can go to the stream without being passed
    // to the pixel program.
    if (key.stream.diffuse_slot != StreamKey::NOT_WRITTEN) stream(key.stream.diffuse_slot, colours.diffuse, key.lit);
    if (key.stream.specular_slot != StreamKey::NOT_WRITTEN) stream_specular(colours.specular);
  }

  void stream_specular(const Source& specular) {
    // No factor was kept, so the specular colour is streamed with its own alpha.
    if (!streamed_fog_factor_) return stream(key.stream.specular_slot, specular, key.lit);
    const Scratch plain = code.scratch(TempKind::FULL);
    // Only the colour lanes are saturated here; the factor that fills w was held to 0..1 when it
    // was computed.
    code.move(key.lit ? plain.xyz().saturated() : plain.xyz(), specular);
    code.move(plain.w(), *streamed_fog_factor_);
    code.stream_write(key.stream.specular_slot, plain);
  }

  void write_coordinates(int index) {
    const VertexStageKey& stage = key.stages[index];
    // When vertex sets are copied, the streamed counts describe those sets and not the computed
    // coordinates, so stream_vertex_sets writes them and the result can go straight to the output.
    if (stage.streamed_count == 0 || key.copies_vertex_sets) {
      return compute_coordinates(varying::coordinates(index), index);
    }

    const Scratch coordinates = code.scratch(TempKind::FULL);
    compute_coordinates(coordinates, index);
    code.move(varying::coordinates(index), coordinates);
    for (int lane = 0; lane < stage.streamed_count; ++lane) {
      // Each lane takes a slot of its own: with a first slot of 4 and a count of 2, x goes to slot
      // 4 and y to slot 5.
      stream(stage.first_slot + lane, coordinates.lane(LANES[lane]));
    }
  }

  void stream_vertex_sets() {
    for (uint32_t set = 0; set < VertexFormat::MAX_SETS; ++set) {
      // The stage entries are indexed by vertex set here, and a set whose count is 0 is skipped.
      const VertexStageKey& copy = key.stages[set];
      for (int lane = 0; lane < copy.streamed_count; ++lane) {
        stream(copy.first_slot + lane, vertex_input(inputs.sets[set]).lane(LANES[lane]));
      }
    }
  }

  void compute_coordinates(const Register& coordinates, int index) {
    if (!key.stages[index].transformed) return compute_source_coordinates(coordinates, index);

    // `coordinates` may be an output, which the transform could not read from, so the source is
    // built in a scratch.
    const Scratch untransformed = code.scratch(TempKind::FULL);
    compute_source_coordinates(untransformed, index);
    code.transform(coordinates, untransformed, constant(Id::TEXTURE_MATRIX, index));
  }

  void compute_source_coordinates(const Register& coordinates, int index) {
    switch (key.stages[index].source) {
      case CoordinateSource::VERTEX: return code.move(coordinates, vertex_input(inputs.coordinates[index]));
      case CoordinateSource::EYE_POSITION: return code.move(coordinates, eye_position());
      case CoordinateSource::EYE_NORMAL: return map_direction(coordinates, unit_eye_normal());
      case CoordinateSource::REFLECTION: return map_direction(coordinates, reflection());
      // The steps return nothing, so an unknown source is reported to the emitter.
      default: return code.fail(FftResult::INVALID_INDEX);
    }
  }

  // From -1..1 to 0..1, with a w of 1 for a projected sample to divide by.
  void map_direction(const Register& coordinates, const Source& direction) {
    // Halves and shifts each lane: -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
    code.multiply_add(coordinates.xyz(), direction, constant(Id::ONE_HALF), constant(Id::ONE_HALF));
    code.move(coordinates.w(), constant(Id::NUMBER_1));
  }

  // Scales the position to the grid of tiles, and packs it into the form that the tiler stores.
  void write_tile_position() {
    constexpr Selector X = Selector::X, Y = Selector::Y, Z = Selector::Z, W = Selector::W;
    const Register position = code.variable(TempKind::FULL);
    const Register tile = code.variable(TempKind::FULL);
    compute_clip_position(position);
    // The untouched position still goes to the output; the scaled copy is only for the stream.
    code.move(POSITION, position);

    code.multiply(tile, TILE_SCALE, position);
    if (key.transform == PositionTransform::PRETRANSFORMED) {
      // A pre-transformed position needs no division by w, so the offset is simply added.
      code.add(tile.saturated(), tile, TILE_OFFSET);
    } else {
      const Scratch factors = code.scratch(TempKind::FULL);
      code.move(factors.x(), TILE_PACKING.y());
      code.reciprocal(factors.y(), position.w());
      // The swizzle multiplies x, y and z by 1/w but w by the packing's y lane, so one instruction
      // both projects the position and scales w. The result is then held to 0..1.
      code.multiply_add(tile.saturated(), tile, factors.swizzled(Y, Y, Y, X), TILE_OFFSET);
    }
    // x and y become themselves times the packing's x lane plus themselves, and z becomes itself
    // times the packing's z lane plus w. The mask keeps w as it was.
    code.multiply_add(tile.xyz(), tile, TILE_PACKING.swizzled(X, X, Z, W), tile.swizzled(X, Y, W, W));
    code.stream_write(StreamKey::POSITION_SLOT, tile);
  }

  std::optional<Register> streamed_fog_factor_;
};

}  // namespace

FftResult generate_vertex_program(const VertexProgramKey& key, TokenVector& tokens) {
  return VertexGenerator(key, tokens).generate();
}

FftResult generate_fixed_vertex_program_1(TokenVector& tokens) {
  Emitter code(tokens, il::ShaderType::VERTEX, VERTEX_TEMPORARY_COUNT);
  code.move(temporary(0), vertex_input(0));
  code.move(POSITION, temporary(0));
  return code.finish();
}

FftResult generate_fixed_vertex_program_2(TokenVector& tokens) {
  // Reads position from input 0 and texture coordinates from input 1, and passes both on
  // untransformed.
  Emitter code(tokens, il::ShaderType::VERTEX, VERTEX_TEMPORARY_COUNT);
  code.declare_vertex_input(vertex_input(1), 0);
  code.declare_vertex_input(vertex_input(0), 1);
  code.move(temporary(0), vertex_input(0));
  code.move(temporary(1), vertex_input(1));
  code.move(POSITION, temporary(0));
  code.move(varying::coordinates(0), temporary(1));
  return code.finish();
}

}  // namespace tessu::fft
