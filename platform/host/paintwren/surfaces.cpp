// Surfaces, and the two operations that write them without a program: clear and blit.
#include <algorithm>
#include <cmath>

#include "platform/host/paintwren/context.h"

namespace tessu {

using namespace host;

namespace {

// Allocates surfaces in ordinary memory and writes them by clear and by blit. A table gives each
// format its channels, and pw_surface_alloc() copies them into the surface, so that later
// operations work from the surface alone. Clears pack a value once and store it under a mask of
// bits. Blits check both areas first, then find the source pixels for each destination pixel, one
// axis at a time. Refused calls answer with null or -1 and write nothing.
constexpr int32_t LARGEST_SIDE = 2048;
constexpr int32_t ROW_ALIGNMENT = 16;  // In pixels. A row that is already aligned is padded all the same.

struct SurfaceLayout {
  PwSurfaceFormat format;
  PixelLayout pixels;
  Channel depth;
  uint32_t stencil_mask = 0;
};

// Colour formats leave the depth channel and stencil mask empty, and depth formats have a pixel
// size but no colour channels. Where there is stencil, it takes the low 8 bits under 24 bits of
// depth.
constexpr SurfaceLayout LAYOUTS[] = {
    {PwSurfaceFormat::RGB_565, RGB_565_PIXELS},
    {PwSurfaceFormat::ARGB_4444, ARGB_4444_PIXELS},
    {PwSurfaceFormat::ARGB_1555, ARGB_1555_PIXELS},
    {PwSurfaceFormat::ARGB_8888, ARGB_8888_PIXELS},
    {PwSurfaceFormat::DEPTH_16, {2}, 0xffff},
    {PwSurfaceFormat::DEPTH_24, {4}, 0xffffff00},
    {PwSurfaceFormat::DEPTH_24_STENCIL_8, {4}, 0xffffff00, 0xff},
};

const SurfaceLayout* find_layout(PwSurfaceFormat format) {
  for (const SurfaceLayout& layout : LAYOUTS) {
    if (layout.format == format) return &layout;
  }
  return nullptr;
}

void fill(const PwContext& context, const SurfaceObject& surface, uint32_t word, uint32_t mask) {
  const Rect rect = context.writable_rect(surface);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) surface.view.store_masked(x, y, word, mask);
  }
}

// Subtracting from the surface's size, once x and y are known not to be negative, cannot overflow
// as x + width could. On a surface 64 wide, x = 60 allows a width of 4 but not 5. Empty areas are
// refused, which keeps tap_for() from dividing by zero.
bool lies_within(const Area& area, const PwSurface& surface) {
  return area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 && area.width <= surface.width - area.x &&
         area.height <= surface.height - area.y;
}

// Areas that merely touch do not overlap: one ends at 8, the next starts at 8, and 8 < 8 is false.
// The sums rely on lies_within() having passed for both.
bool overlap(const Area& a, const Area& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The two source pixels, along one axis, between which the centre of a destination pixel falls.
struct Tap {
  int32_t first, second;
  float weight;
};

Tap tap_for(int32_t pixel, int32_t size, int32_t source_start, int32_t source_size, PwFilter filter) {
  if (filter == PwFilter::POINT) {
    // This is the source pixel under the destination pixel's centre, in whole numbers. From 2
    // pixels to 4, the results are 0, 0, 1, 1.
    const int32_t nearest = source_start + (2 * pixel + 1) * source_size / (2 * size);
    return {nearest, nearest, 0};
  }
  const float centre = static_cast<float>((2 * pixel + 1) * source_size - size) / static_cast<float>(2 * size);
  const auto before = static_cast<int32_t>(std::floor(centre));
  // Near the edges a tap is held inside the source area, so pixels beside it never bleed in. From
  // 2 pixels to 4, pixel 0 has its centre at -0.25, and both taps become 0; pixel 1, at 0.25,
  // mixes 0 and 1 with weight 0.25. A plain cast in place of floor() would round -0.25 up to 0 and
  // make the weight negative.
  return {source_start + std::max(before, 0), source_start + std::min(before + 1, source_size - 1), centre - before};
}

Colour read_between(const PixelView& view, const Tap& x, const Tap& y) {
  const auto along_row = [&](int32_t row) {
    const Colour first = view.read(x.first, row);
    return x.weight == 0 ? first : mix(first, view.read(x.second, row), x.weight);
  };
  return y.weight == 0 ? along_row(y.first) : mix(along_row(y.first), along_row(y.second), y.weight);
}

}  // namespace

PwSurface* pw_surface_alloc(PwContext*, PwSurfaceFormat format, int32_t width, int32_t height, uint32_t samples) {
  const SurfaceLayout* layout = find_layout(format);
  if (!admit_call(__func__, format, width, height, samples) || !layout) return nullptr;
  if (width <= 0 || height <= 0 || width > LARGEST_SIDE || height > LARGEST_SIDE) return nullptr;

  auto* surface = new SurfaceObject();
  surface->format = format;
  surface->width = width;
  surface->height = height;
  surface->bytes_per_pixel = layout->pixels.bytes;
  // A width of 100 gives rows of 112 pixels, and 16 gives 32.
  surface->row_length = (width / ROW_ALIGNMENT + 1) * ROW_ALIGNMENT;
  const int32_t pitch = surface->row_length * surface->bytes_per_pixel;
  surface->memory.resize(pitch * height);
  // The surface and its view both point into this vector, so it must not be resized afterwards.
  surface->pixels = surface->memory.data();
  surface->view = {surface->pixels, width, height, pitch, layout->pixels};
  surface->depth = layout->depth;
  surface->stencil_mask = layout->stencil_mask;
  return surface;
}

void pw_surface_free(PwContext*, PwSurface* surface) {
  admit_call(__func__);
  // The surface may be a target in any context, not just the one passed in, so all live ones let
  // go of it before it is deleted.
  for (PwContext* context : live_contexts()) {
    if (context->colour_target == surface) context->colour_target = nullptr;
    if (context->depth_target == surface) context->depth_target = nullptr;
  }
  delete object_of(surface);
}

// Hands out the surface's own memory, not a copy, so writes take effect at once and unlocking has
// nothing to do. Rows are row_length pixels apart, not width.
void* pw_surface_lock(PwContext*, PwSurface* surface, PwAccess access) {
  return admit_call(__func__, access) ? surface->pixels : nullptr;
}

void pw_surface_unlock(PwContext*, PwSurface*) { admit_call(__func__); }
void pw_surface_setnativewindow(PwSurface*, void*) { admit_call(__func__); }

void pw_primitive_clear(PwContext* context, uint32_t buffers) {
  admit_call(__func__, buffers);
  const ClearValues& values = context->clear;
  if (const SurfaceObject* target = context->colour_target; target && (buffers & PW_CLEAR_COLOUR)) {
    const PixelLayout& layout = target->view.layout;
    fill(*context, *target, layout.pack(values.colour), context->output.mask.bits_in(layout));
  }
  if (const SurfaceObject* target = context->depth_target) {
    if ((buffers & PW_CLEAR_DEPTH) && context->tests.depth_writable) {
      // Depth and stencil can share a pixel's word, so each is stored under its own mask and
      // leaves the other's bits alone. Without stencil the mask is 0 and no bit changes.
      fill(*context, *target, target->depth.pack(values.depth), target->depth.mask());
    }
    if (buffers & PW_CLEAR_STENCIL) fill(*context, *target, values.stencil, target->stencil_mask);
  }
}

int pw_blt3d(PwContext*, PwSurface* destination, int32_t x, int32_t y, int32_t width, int32_t height, PwSurface* source,
             int32_t source_x, int32_t source_y, int32_t source_width, int32_t source_height, PwFilter filter) {
  if (!admit_call(__func__, x, y, width, height, source_x, source_y, source_width, source_height, filter)) return -1;
  const Area to = {x, y, width, height};
  const Area from = {source_x, source_y, source_width, source_height};
  if (!lies_within(to, *destination) || !lies_within(from, *source)) return -1;
  // Pixels are copied one by one in place, so an overlapping source would be read after parts of
  // it had been overwritten.
  if (destination == source && overlap(to, from)) return -1;

  const PixelView& written = object_of(destination)->view;
  const PixelView& read = object_of(source)->view;
  const bool same_format = destination->format == source->format;
  // Depth is moved as it is, never converted or filtered.
  const bool is_depth = object_of(destination)->depth.mask() || object_of(source)->depth.mask();
  if (is_depth && !same_format) return -1;
  if (is_depth) filter = PwFilter::POINT;

  for (int32_t row = 0; row < height; ++row) {
    const Tap down = tap_for(row, height, source_y, source_height, filter);
    for (int32_t column = 0; column < width; ++column) {
      const Tap across = tap_for(column, width, source_x, source_width, filter);
      // For depth this is always true by now, as it must be: a depth view has no colour channels
      // to read or pack. For colour it spares the conversion and keeps the bits exact.
      const bool as_it_is = same_format && filter == PwFilter::POINT;
      written.store(
          x + column, y + row,
          as_it_is ? read.load(across.first, down.first) : written.layout.pack(read_between(read, across, down)));
    }
  }
  return 0;
}

}  // namespace tessu
