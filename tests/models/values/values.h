// What goes into a run of a program and what comes out of it, whichever model runs it, and when two runs agree.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "compiler/include/il/register_types.h"
#include "tests/models/values/random.h"

namespace tessu::test {

using Vector4 = std::array<float, 4>;

// Two values agree when they differ by no more than TOLERANCE x max(1, |expected|).
constexpr float TOLERANCE = 1.0f / 4096;
float tolerance_at(float expected);
bool agree(float expected, float actual);

// Names an input or an output by what it is for, so that no model needs another's register numbers.
struct Slot {
  enum class Usage : uint8_t {
    // These have the numbers of il::Usage, which linkage records carry.
    POSITION,
    POINT_SIZE,
    COLOUR,  // 0 is diffuse, 1 specular.
    BACK_COLOUR,
    FOG,
    TEXTURE_COORDINATE,
    GENERIC,

    ELEMENT,  // Of the vertex, by input number.
    INDEX,    // By il::VERTEX_INDEX_REGISTER and il::STREAM_INDEX_REGISTER.
    PIXEL_COLOUR,
    DEPTH,
    SYSTEM,  // Any other register; the index is the number of its type.
  };

  Usage usage = Usage::POSITION;
  int index = 0;

  bool operator<(const Slot& other) const { return std::tie(usage, index) < std::tie(other.usage, other.index); }
  bool operator==(const Slot& other) const { return usage == other.usage && index == other.index; }
};

// The slot of a register that no declaration gives a usage.
Slot slot_of(il::RegisterType type, int number = 0);

// The input that the kill regions of the render state test, which no program can name.
constexpr Slot PARAMETER_SLOT{Slot::Usage::SYSTEM, -1};

// A different smooth picture for each sampler, with values in 0..1.
Vector4 smooth_texture(int sampler, float u, float v);

struct Environment {
  static constexpr int FLOAT_CONSTANT_COUNT = 256;
  static constexpr int INTEGER_CONSTANT_COUNT = 32;
  static constexpr int BOOLEAN_CONSTANT_COUNT = 32;
  static constexpr int ELEMENT_COUNT = 16;
  static constexpr int INTERPOLANT_COUNT = 16;

  std::map<Slot, Vector4> inputs;
  std::array<Vector4, FLOAT_CONSTANT_COUNT> constants = {};
  std::array<std::array<int32_t, 4>, INTEGER_CONSTANT_COUNT> integers = {};  // For a loop: count, start, step.
  std::array<bool, BOOLEAN_CONSTANT_COUNT> booleans = {};
  std::function<Vector4(int sampler, float u, float v)> sample = smooth_texture;

  // (0, 0, 0, 1) when the input is missing.
  Vector4 input(Slot slot) const;

  // Every element, interpolant and float constant in -2..2, colours in 0..1, and integer constants that make short
  // loops. The vertex index is 0 and the stream index small.
  static Environment random(Random& random);
};

// A lane without a value was not written, or was written with something undefined.
using LaneValues = std::array<std::optional<float>, 4>;
LaneValues lanes_of(const Vector4& values);

struct MemoryAddress {
  int stream = 0;
  int vertex = 0;
  int slot = 0;

  bool operator<(const MemoryAddress& other) const {
    return std::tie(stream, vertex, slot) < std::tie(other.stream, other.vertex, other.slot);
  }
};

struct Results {
  std::map<Slot, LaneValues> outputs;
  std::map<MemoryAddress, LaneValues> memory;
  bool killed = false;
};

// Describes each disagreement on a line; empty when there is none. `actual` must have every lane that `expected` has,
// and may have further lanes and outputs, but no further memory writes. The outputs of a killed pixel do not count.
std::string differences(const Results& expected, const Results& actual);

std::string to_string(Slot slot);
std::string to_string(const LaneValues& lanes);
std::string to_string(const Results& results);

}  // namespace tessu::test
