// What the steps of vertex program generation share: the key, the registers that it implies, the code so far, and the
// eye-space values that several steps read.
#pragma once

#include <optional>

#include "fixedfunction/emit/emitter.h"
#include "fixedfunction/vertex/constant_layout.h"
#include "fixedfunction/vertex/inputs.h"

namespace tessu::fft {

constexpr int VERTEX_TEMPORARY_COUNT = 32;

class VertexBuilder {
 public:
  VertexBuilder(const VertexProgramKey& program_key, TokenVector& tokens);

  Source constant(VertexConstant id, int index = 0) const { return fft::constant(layout_.register_of(id, index)); }

  // Each is computed where it is first asked for, so that must not be inside a branch.
  Source eye_position();
  Source eye_normal();  // Zero for a vertex that has none.
  // Of unit length however the world stretches it, and still zero for a vertex that has none.
  Source unit_eye_normal();
  Source squared_eye_distance();
  Source view_direction();  // From the eye to the vertex, of unit length.
  Source reflection();      // Of the view direction, in the surface.

  const VertexProgramKey& key;
  const VertexInputs inputs;
  Emitter code;

 private:
  template <typename Compute>
  Source once(std::optional<Source>& value, TempKind kind, Compute compute);

  const VertexConstantLayout layout_;
  std::optional<Source> eye_position_;
  std::optional<Source> eye_normal_;
  std::optional<Source> unit_eye_normal_;
  std::optional<Source> squared_eye_distance_;
  std::optional<Source> view_direction_;
  std::optional<Source> reflection_;
};

}  // namespace tessu::fft
