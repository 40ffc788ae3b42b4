/*
 * Emits the code for eye-space values at most once per program and hands the same register to each
 * step that asks. The values build on one another: a reflection pulls in the view direction and
 * unit normal, which pull in the distance, position and normal, so asking for one emits whatever
 * it still lacks.
 */
#include "fixedfunction/vertex/builder.h"

namespace tessu::fft {

VertexBuilder::VertexBuilder(const VertexProgramKey& program_key, TokenVector& tokens)
    : key(program_key),
      inputs(assign_vertex_inputs(key)),
      code(tokens, il::ShaderType::VERTEX, VERTEX_TEMPORARY_COUNT),
      layout_(layout_vertex_constants(key)) {}

template <typename Compute>
Source VertexBuilder::once(std::optional<Source>& value, TempKind kind, Compute compute) {
  if (!value) {
    // A variable rather than a scratch, because later steps go on reading the value after this
    // call has returned.
    const Register result = code.variable(kind);
    compute(result);
    value = result;
  }
  return *value;
}

Source VertexBuilder::eye_position() {
  return once(eye_position_, TempKind::FULL, [&](const Register& position) {
    code.transform(position, vertex_input(inputs.position), constant(VertexConstant::WORLD_VIEW));
  });
}

Source VertexBuilder::eye_normal() {
  return once(eye_normal_, TempKind::XYZ, [&](const Register& normal) {
    if (key.has_normal) {
      code.transform(normal, vertex_input(inputs.normal).xyz(), constant(VertexConstant::NORMAL_MATRIX));
    } else {
      code.move(normal, ZERO);
    }
  });
}

Source VertexBuilder::unit_eye_normal() {
  const Source normal = eye_normal();
  // A zero normal has no length to divide by, so it is passed on as it is and nothing more is
  // emitted.
  if (!key.has_normal) return normal;
  return once(unit_eye_normal_, TempKind::XYZ, [&](const Register& unit) {
    const Scratch inverse_length = code.scratch(TempKind::ONE_LANE);
    code.dot3(inverse_length, normal, normal);
    code.reciprocal_sqrt(inverse_length, inverse_length);
    code.multiply(unit, inverse_length, normal);
  });
}

Source VertexBuilder::squared_eye_distance() {
  return once(squared_eye_distance_, TempKind::ONE_LANE, [&](const Register& square) {
    const Source position = eye_position();
    code.dot3(square, position, position);
  });
}

Source VertexBuilder::view_direction() {
  return once(view_direction_, TempKind::XYZ, [&](const Register& direction) {
    const Scratch inverse_distance = code.scratch(TempKind::ONE_LANE);
    code.reciprocal_sqrt(inverse_distance, squared_eye_distance());
    code.multiply(direction, inverse_distance, eye_position());
  });
}

// V - 2 (V . N) N
Source VertexBuilder::reflection() {
  return once(reflection_, TempKind::XYZ, [&](const Register& reflected) {
    const Source view = view_direction();
    const Source normal = unit_eye_normal();
    const Scratch along_normal = code.scratch(TempKind::ONE_LANE);
    code.dot3(along_normal, view, normal);
    // Doubles V . N by adding it to itself, which needs no constant. With V = (0, 0, 1) and N =
    // (0, 0, -1) the dot product is -1, doubled -2, and the result is -2 (0, 0, 1) + (0, 0, 1) =
    // (0, 0, -1).
    code.add(along_normal, along_normal, along_normal);
    code.multiply_add(reflected, along_normal, -normal, view);
  });
}

}  // namespace tessu::fft
