// The stage that a program is written for: the shader type of its version token.
#pragma once

#include <cstdint>

namespace tessu {

enum class ShaderKind : uint32_t { VERTEX = 0, PIXEL = 1, GEOMETRY = 2, COMPUTE = 3, HULL = 4, DOMAIN = 5 };

constexpr bool is_vertex_family_kind(ShaderKind kind) {
  return kind == ShaderKind::VERTEX || kind == ShaderKind::HULL || kind == ShaderKind::DOMAIN;
}

// The stages that run before the rasteriser. They share the vertex half of a request's constants.
constexpr bool processes_vertices(ShaderKind kind) {
  return is_vertex_family_kind(kind) || kind == ShaderKind::GEOMETRY;
}

}  // namespace tessu
