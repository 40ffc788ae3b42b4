// Which constant registers a vertex program has, and what each stands for. It follows from the key alone.
//
// The combined transform always comes first, so a position-only variant finds it among the constants of whichever
// program it runs beside.
#pragma once

#include <cstdint>

#include "fixedfunction/vertex/key.h"

namespace tessu::fft {

enum class VertexConstant : uint8_t {
  // Four registers each, one for each column.
  COMBINED_TRANSFORM = 0,
  WORLD_VIEW = 1,
  NORMAL_MATRIX = 2,
  TEXTURE_MATRIX = 4,  // For each stage.

  // For each light. Position and direction are in eye space, and the direction points at the light.
  LIGHT_AMBIENT = 5,
  LIGHT_DIFFUSE = 6,
  LIGHT_SPECULAR = 7,
  LIGHT_POSITION = 8,
  LIGHT_DIRECTION = 9,
  LIGHT_FALLOFF = 12,  // (range, constant, linear, quadratic)

  MATERIAL_AMBIENT = 15,
  MATERIAL_DIFFUSE = 16,
  MATERIAL_SPECULAR = 17,
  MATERIAL_POWER = 19,  // In x.
  AMBIENT_COLOUR = 20,
  FOG_PARAMETERS = 21,  // (start, scale, offset, end)

  // The same in every lane.
  NUMBER_0 = 32,
  NUMBER_1,
  NUMBER_2,
  NUMBER_4,
  NUMBER_8,
  NUMBER_16,
  NUMBER_255,
  ONE_HALF,
  ONE_255TH,

  VIEWPORT_SCALE,
  VIEWPORT_OFFSET,
};

constexpr bool is_matrix(VertexConstant id) { return id <= VertexConstant::TEXTURE_MATRIX; }

class VertexConstantLayout {
 public:
  // What a program has that uses everything.
  static constexpr int MAX_ENTRIES = 72;
  static constexpr int MAX_REGISTERS = 93;

  struct Entry {
    VertexConstant id;
    uint8_t index;  // Of the light or the stage.
    uint8_t first_register;
  };

  void append(VertexConstant id, int index = 0);
  // Keeps the constant's place, but has no value computed for it.
  void leave_room_for(VertexConstant id) { register_count_ += is_matrix(id) ? 4 : 1; }

  // The constant must be in the layout.
  int register_of(VertexConstant id, int index = 0) const;
  int register_count() const { return register_count_; }

  const Entry* begin() const { return entries_; }
  const Entry* end() const { return entries_ + entry_count_; }

 private:
  Entry entries_[MAX_ENTRIES] = {};
  uint8_t entry_count_ = 0;
  uint8_t register_count_ = 0;
};

VertexConstantLayout layout_vertex_constants(const VertexProgramKey& key);

}  // namespace tessu::fft
