// The shape of the work of a compute, geometry, hull or domain program. No instruction of the token language declares
// it, so it holds these values unless whoever makes the unit sets others before translation.
#pragma once

#include <array>
#include <cstdint>

namespace tessu::compiler {

class Register;

enum class InputPrimitive : uint8_t { POINT, LINE, TRIANGLE, LINE_WITH_NEIGHBOURS, TRIANGLE_WITH_NEIGHBOURS };
enum class HullPhase : uint8_t { NONE, CONTROL_POINTS, FORK, JOIN };
enum class PatchDomain : uint8_t { LINES, TRIANGLES, QUADS };

// What a BARRIER waits for: its `immediate`.
enum class BarrierKind : uint8_t { THREADS = 1, MEMORY = 2 };

// How thread identifiers are obtained: from one running number, or from inputs that hold them flat, or as vectors.
enum class ThreadIdMode : uint8_t { UNDECIDED, DERIVED, FLAT_INPUTS, VECTOR_INPUTS };

// The outputs whose one lane is a tessellation factor.
struct FactorOutputs {
  int first = 0;
  int last = -1;
  int lane = 0;

  bool contains(int number) const { return first <= number && number <= last; }
};

struct StageLayout {
  int threads_per_group() const { return group_size[0] * group_size[1] * group_size[2]; }

  std::array<int, 3> group_size{1, 1, 1};
  std::array<int, 3> dispatch_size{};  // zero: known only at run time
  int memory_per_thread = 0;
  bool one_group_at_a_time = false;
  ThreadIdMode thread_id_mode = ThreadIdMode::UNDECIDED;
  Register* dispatch_size_read = nullptr;

  InputPrimitive primitive = InputPrimitive::POINT;
  int emit_limit = INT32_MAX;  // the most vertices that may be emitted

  HullPhase phase = HullPhase::NONE;
  PatchDomain domain = PatchDomain::LINES;
  int input_points = 1;
  int output_points = 1;
  int vectors_per_output_point = 0;
  int patch_constant_vectors = 0;
  FactorOutputs edge_factors;
  FactorOutputs inside_factors;
};

}  // namespace tessu::compiler
