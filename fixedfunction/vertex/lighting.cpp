/*
 * Emits the instructions that light a vertex; nothing is lit here. What the key settles, such as
 * which lights are on, is decided while emitting, whereas each `when` becomes a test in the
 * program itself. The constructor picks the sources that all lights share, `emit` starts the two
 * sums, and each enabled light is then reduced to an `Incidence` that `add` turns into its share
 * of both.
 */
#include "fixedfunction/vertex/lighting.h"

namespace tessu::fft {
namespace {

using Id = VertexConstant;

// How one light reaches the vertex.
struct Incidence {
  int light;
  // A unit vector in eye space, from the vertex towards the light.
  Source direction;
  // Empty for a directional light, which spares the program a multiplication by 1.
  std::optional<Source> attenuation;
};

class Lighting {
 public:
  explicit Lighting(VertexBuilder& vertex)
      : vertex_(vertex),
        code_(vertex.code),
        key_(vertex.key.lighting),
        has_highlights_(vertex.key.specular_enabled),
        material_ambient_(material(key_.ambient_source, Id::MATERIAL_AMBIENT)),
        material_diffuse_(material(key_.diffuse_source, Id::MATERIAL_DIFFUSE)),
        material_specular_(material(key_.specular_source, Id::MATERIAL_SPECULAR)),
        normal_(shading_normal()),
        view_(has_highlights_ && key_.local_viewer ? vertex.view_direction() : UNIT_Z),
        diffuse_(code_.variable(TempKind::FULL)),
        specular_(code_.variable(TempKind::FULL)) {}

  VertexColours emit() {
    code_.multiply(diffuse_.xyz(), material_ambient_, vertex_.constant(Id::AMBIENT_COLOUR));
    // The lights add to xyz alone, so an alpha written once here lasts to the end.
    code_.move(diffuse_.w(), material_diffuse_.w());
    if (has_highlights_) {
      // The highlights are added to this register, so it must start at zero. When they are off it
      // is never written, and `emit` returns ZERO in its place.
      code_.move(specular_.xyz(), ZERO);
      code_.move(specular_.w(), material_specular_.w());
    }

    for (uint32_t light = 0; light < LIGHT_COUNT; ++light) {
      // A point light has its bit in both masks, so this test must come first, or it would be
      // emitted as a directional one.
      if (key_.is_point_light(light)) {
        add_point_light(light);
      } else if (key_.is_light_enabled(light)) {
        add_directional_light(light);
      }
    }
    return {diffuse_, has_highlights_ ? specular_ : ZERO};
  }

 private:
  // A vertex colour chosen here has a register because `assign_vertex_inputs` looks at the same
  // sources. It skips a specular source while highlights are off, but then `material_specular_`
  // goes unread.
  Source material(ColourSource source, Id own_colour) {
    if (source == ColourSource::VERTEX_DIFFUSE) return vertex_input(vertex_.inputs.diffuse);
    if (source == ColourSource::VERTEX_SPECULAR) return vertex_input(vertex_.inputs.specular);
    if (source == ColourSource::INVALID) code_.fail(FftResult::INVALID_VALUE);
    return vertex_.constant(own_colour);
  }

  Source shading_normal() { return key_.normalises_normals ? vertex_.unit_eye_normal() : vertex_.eye_normal(); }

  void add_directional_light(int light) { add({light, vertex_.constant(Id::LIGHT_DIRECTION, light), std::nullopt}); }

  void add_point_light(int light) {
    const Source position = vertex_.eye_position();
    const Scratch direction = code_.scratch(TempKind::XYZ);
    const Scratch inverse_distance = code_.scratch(TempKind::ONE_LANE);
    code_.add(direction, -position, vertex_.constant(Id::LIGHT_POSITION, light));
    // One reciprocal root serves for both direction and distance. An offset of (3, 0, 4) gives 25,
    // then 0.2, a direction of (0.6, 0, 0.8) and, by the reciprocal below, a distance of 5.
    code_.dot3(inverse_distance, direction, direction);
    code_.reciprocal_sqrt(inverse_distance, inverse_distance);
    code_.multiply(direction, direction, inverse_distance);

    const Scratch distance = code_.scratch(TempKind::ONE_LANE);
    const Scratch attenuation = code_.scratch(TempKind::ONE_LANE);
    code_.reciprocal(distance, inverse_distance);
    attenuate(attenuation, distance, vertex_.constant(Id::LIGHT_FALLOFF, light));
    add({light, direction, attenuation});
  }

  // 1 / (constant + linear d + quadratic d^2) within the range, and 0 from there on.
  void attenuate(const Register& attenuation, const Source& distance, const Source& falloff) {
    const auto out_of_range = [&] { code_.move(attenuation, ZERO); };
    const auto within_range = [&] {
      // The falloff holds range, constant, linear and quadratic in x to w. With 1, 0.2 and 0.08 at
      // distance 5: 0.08 * 5 + 0.2 = 0.6, then 0.6 * 5 + 1 = 4, and the result is 0.25.
      code_.multiply_add(attenuation, falloff.w(), distance, falloff.z());
      code_.multiply_add(attenuation, attenuation, distance, falloff.y());
      code_.reciprocal(attenuation, attenuation);
    };
    code_.when(distance >= falloff.x(), out_of_range, within_range);
  }

  void add(const Incidence& incidence) {
    const Scratch facing = code_.scratch(TempKind::ONE_LANE);
    // Kept with its sign: the diffuse part clamps it, while the highlight is skipped when it is
    // negative.
    code_.dot3(facing, normal_, incidence.direction);
    add_ambient(incidence);
    add_diffuse(incidence, facing);
    // Without a normal there is no highlight, and with a power of 0 no value for one either.
    if (has_highlights_ && vertex_.key.has_normal) code_.when(facing >= ZERO, [&] { add_highlight(incidence); });
  }

  // Takes no account of `facing`, so a surface turned away from the light still gets this part.
  void add_ambient(const Incidence& incidence) {
    const Scratch term = code_.scratch(TempKind::XYZ);
    const Source arriving = attenuated(term, vertex_.constant(Id::LIGHT_AMBIENT, incidence.light), incidence);
    code_.multiply_add(diffuse_.xyz(), material_ambient_, arriving, diffuse_);
  }

  void add_diffuse(const Incidence& incidence, const Source& facing) {
    const Scratch strength = code_.scratch(TempKind::ONE_LANE);
    const Scratch term = code_.scratch(TempKind::XYZ);
    // Without the clamp, a light behind the surface would take colour away from the sum.
    code_.maximum(strength, facing, ZERO);
    code_.multiply(term, material_diffuse_, vertex_.constant(Id::LIGHT_DIFFUSE, incidence.light));
    code_.multiply_add(diffuse_.xyz(), strength, attenuated(term, term, incidence), diffuse_);
  }

  void add_highlight(const Incidence& incidence) {
    const Scratch halfway = code_.scratch(TempKind::XYZ);
    const Scratch strength = code_.scratch(TempKind::ONE_LANE);
    // The view vector runs from the eye to the vertex, hence the minus. Without a local viewer it
    // is the same UNIT_Z for every vertex.
    code_.add(halfway, incidence.direction, -view_);
    code_.normalise(halfway, halfway);
    code_.dot3(strength, normal_, halfway);
    // Keeps a negative base away from the power, which has no real value for most exponents.
    code_.when(strength >= ZERO, [&] {
      const Scratch term = code_.scratch(TempKind::XYZ);
      code_.power(strength, strength, vertex_.constant(Id::MATERIAL_POWER).x());
      code_.multiply(term, material_specular_, strength);
      code_.multiply_add(specular_.xyz(), attenuated(term, term, incidence),
                         vertex_.constant(Id::LIGHT_SPECULAR, incidence.light), specular_);
    });
  }

  // The colour itself for a light that does not fade, and otherwise the product, which is left in `room`.
  Source attenuated(const Register& room, const Source& colour, const Incidence& incidence) {
    // `room` stays unwritten on this path, so callers must use the returned source and not their
    // own scratch.
    if (!incidence.attenuation) return colour;
    code_.multiply(room, colour, *incidence.attenuation);
    return room;
  }

  // Members are initialised in this order, whatever the constructor's list says. The first four
  // must stay ahead of the rest, whose initialisers use them.
  VertexBuilder& vertex_;
  Emitter& code_;
  const LightingKey& key_;
  const bool has_highlights_;
  const Source material_ambient_;
  const Source material_diffuse_;
  const Source material_specular_;
  const Source normal_;
  const Source view_;
  const Register diffuse_;
  const Register specular_;
};

}  // namespace

VertexColours emit_lighting(VertexBuilder& vertex) { return Lighting(vertex).emit(); }

}  // namespace tessu::fft
