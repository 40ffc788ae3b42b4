// The runtime's vocabulary: result codes, formats, and the geometry, light and material records.
#pragma once

#include <cstdint>

namespace tessu {

enum class Result : uint32_t {
  OK = 0,
  E_FAIL = 0x80004005,
  E_OUTOFMEMORY = 0x8007000e,
  HR_DRIVER_UNSUPPORTED = 0x8d3d0828,
  HR_DRIVER_INVALID_CALL = 0x8d3d086d,
  HR_ALREADY_LOCKED = 0x8d3d086e,
};

constexpr bool failed(Result result) { return result != Result::OK; }

// What the runtime holds of the driver's objects. They derive from these.
struct ContextHandle {};
struct ResourceHandle {};

enum class Format : uint32_t {
  NONE,
  RGB_888,
  ARGB_8888,
  XRGB_8888,
  RGB_565,
  XRGB_1555,
  ARGB_1555,
  ARGB_4444,
  RGB_332,
  ARGB_8332,
  XRGB_4444,
  ALPHA_8_PALETTE_8,
  PALETTE_8,
  ALPHA_8,
  VIDEO_1,
  VIDEO_2,
  COMPRESSED_1,
  COMPRESSED_2,
  COMPRESSED_3,
  COMPRESSED_4,
  COMPRESSED_5,
  DEPTH_32,
  DEPTH_15_STENCIL_1,
  DEPTH_24_STENCIL_8,
  DEPTH_16,
  DEPTH_24,
  DEPTH_24_STENCIL_4,
  INDEX_16,
  INDEX_32,
  VERTEX_DATA,
  FLOAT,
  FIXED,  // Signed 16.16.
};

enum class ResourceKind : uint32_t {
  NONE,
  SURFACE,
  DEPTH_STENCIL,
  TEXTURE,
  FRONT_BUFFER,
  BACK_BUFFER,
  VERTEX_BUFFER,
  INDEX_BUFFER,
};

constexpr uint32_t USAGE_RENDER_TARGET = 0x1;
constexpr uint32_t USAGE_TEXTURE = 0x8;

enum class Pool : uint32_t { VIDEO_MEMORY, SYSTEM_MEMORY, MANAGED };

// The right and bottom edges are exclusive.
struct Rect {
  int32_t left, top, right, bottom;

  constexpr bool empty() const { return right <= left || bottom <= top; }
  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
};

struct Viewport {
  uint32_t x, y, width, height;
  float min_z, max_z;
};
static_assert(sizeof(Viewport) == 24);

enum class PrimitiveType : uint32_t {
  POINT_LIST = 1,
  LINE_LIST,
  LINE_STRIP,
  TRIANGLE_LIST,
  TRIANGLE_STRIP,
  TRIANGLE_FAN,
};

enum class TransformKind : uint32_t { WORLD, VIEW, PROJECTION, TEXTURE_0, TEXTURE_1, TEXTURE_2, TEXTURE_3 };

// Row-major, for row vectors: v' = v * M.
struct Matrix {
  float m[4][4];
};

constexpr Matrix IDENTITY_MATRIX = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct TransformRecord {
  TransformKind kind;
  uint32_t elements[4][4];  // The bits of floats or of 16.16 numbers.
  Format number_format;
};
static_assert(sizeof(TransformRecord) == 72);

struct Vector3 {
  float x, y, z;
};

struct Colour {
  float red, green, blue, alpha;
};

struct MaterialRecord {
  Colour diffuse;
  Colour ambient;
  Colour specular;
  float power;
};
static_assert(sizeof(MaterialRecord) == 52);

enum class LightType : uint32_t { POINT = 1, DIRECTIONAL = 3 };

struct LightRecord {
  LightType type;
  Colour diffuse;
  Colour specular;
  Colour ambient;
  Vector3 position;
  Vector3 direction;
  float range;
  float attenuation[3];  // Constant, linear, quadratic.
};
static_assert(sizeof(LightRecord) == 92);

}  // namespace tessu
