// The render library's surfaces, textures and buffers. A function that gives an int gives 0 on success.
#pragma once

#include <cstdint>

#include "platform/include/layout.h"

namespace tessu {

struct PwContext;
struct PwImage;
struct PwTexture;
struct PwVbo;

enum class PwSurfaceFormat : uint32_t {
  RGB_565 = 1,
  ARGB_4444 = 3,
  ARGB_1555 = 5,
  ARGB_8888 = 8,
  DEPTH_16 = 11,
  DEPTH_24 = 12,
  DEPTH_24_STENCIL_8 = 13,
};

// The part of a surface that the library's clients may read.
struct PwSurface {
  PwSurfaceFormat format;
  int32_t width;
  int32_t height;
  uint32_t reserved[3];
  int32_t bytes_per_pixel;
  uint32_t more_reserved[2];
  int32_t row_length;  // In pixels, padding included.
  uint8_t* pixels;
};
TESSU_PIN_OFFSET(PwSurface, bytes_per_pixel, 24);
TESSU_PIN_OFFSET(PwSurface, row_length, 36);
TESSU_PIN_OFFSET(PwSurface, pixels, 40);

enum class PwAccess : uint32_t { NONE = 0, READ = 1, READ_WRITE = 3 };

enum class PwTextureType : uint32_t { TWO_DIMENSIONAL = 1 };
enum class PwTextureFormat : uint32_t { RGB_565 = 3, ARGB_4444 = 5, ARGB_1555 = 7, ARGB_8888 = 10 };

enum class PwTextureState : uint32_t {
  MAGNIFY_FILTER,       // PwFilter
  MINIFY_FILTER,        // PwFilter
  MIP_FILTER,           // PwFilter
  ADDRESS_U,            // PwAddressMode
  ADDRESS_V,            // PwAddressMode
  ADDRESS_W,            // PwAddressMode
  LOD_BIAS,             // Signed, in steps.
  MAX_ANISOTROPY,       // 0 for none, else 1 + log2 of the ratio.
  MAGNIFY_ANISOTROPIC,  // 0 or 1
  MINIFY_ANISOTROPIC,   // 0 or 1
};
constexpr uint32_t PW_LOD_BIAS_BITS = 10;
constexpr float PW_LOD_BIAS_STEPS_PER_LEVEL = 32;
enum class PwFilter : uint32_t { POINT, LINEAR, BASE_LEVEL_ONLY };
enum class PwAddressMode : uint32_t { WRAP, MIRROR, CLAMP };

enum class PwVboUse : uint32_t { GEOMETRY = 1 };

extern "C" {

PwSurface* pw_surface_alloc(PwContext* context, PwSurfaceFormat format, int32_t width, int32_t height,
                            uint32_t samples);
void pw_surface_free(PwContext* context, PwSurface* surface);
// Gives the address of the first pixel, or null.
void* pw_surface_lock(PwContext* context, PwSurface* surface, PwAccess access);
void pw_surface_unlock(PwContext* context, PwSurface* surface);
void pw_surface_setnativewindow(PwSurface* surface, void* window);
// Scales and converts one area into another. The two must not overlap.
int pw_blt3d(PwContext* context, PwSurface* destination, int32_t x, int32_t y, int32_t width, int32_t height,
             PwSurface* source, int32_t source_x, int32_t source_y, int32_t source_width, int32_t source_height,
             PwFilter filter);

PwTexture* pw_texture_alloc(PwTextureType type, uint32_t flags);
void pw_texture_free(PwContext* context, PwTexture* texture);
void pw_texture_setstate(PwTexture* texture, PwTextureState state, uint32_t value);
PwImage* pw_texture_get2dimage(PwTexture* texture);
int pw_texture_loadimage(PwContext* context, PwTexture* texture, PwImage* image, uint32_t level, PwTextureFormat format,
                         int32_t width, int32_t height, int32_t depth, int32_t pitch, const void* pixels);

PwVbo* pw_vbo_alloc(PwContext* context, PwVboUse use, uint32_t size);
void pw_vbo_free(PwContext* context, PwVbo* buffer);
// Takes the buffer's whole contents from the client's copy.
int pw_vbo_cache_buffer(PwContext* context, PwVbo* buffer, const void* client_copy);
bool pw_vbo_cache_valid(PwVbo* buffer);
void pw_vbo_cache_invalidate(PwVbo* buffer, uint32_t offset, uint32_t size);
// Brings the client's copy up to date with what the processor wrote.
void pw_vbo_sync_client_buffer(PwVbo* buffer, void* client_copy, uint32_t size);
void pw_vbo_setelements_stride(PwVbo* buffer, uint32_t stride);
}

}  // namespace tessu
