/*
 * Copies, fills and stretches rectangles of surfaces, choosing a path by whether each surface has
 * a library surface. copy_rects and stretch_rect cut their rectangles to the surfaces and skip
 * empty ones, then hand regions to copy_surface_rect or blit_surfaces. Those two call each other:
 * a copy between library surfaces becomes a blit, and a blit stages through copies what the
 * library cannot reach. The recursion ends because a temporary is a different surface from its
 * source and so never overlaps it.
 */
#include "driver/commands/pixels/transfers.h"

#include <algorithm>
#include <cstring>

#include "driver/state/rectangles.h"

namespace tessu {
namespace {

// Regions of different surfaces count as apart; on one surface, touching edges without a common
// pixel do not overlap.
bool overlap(const Region& a, const Region& b) {
  return &a.surface == &b.surface && !intersection(a.rect, b.rect).empty();
}

// Within one surface, a move downwards must start with the last row.
void move_rows(const LockedData& source, const LockedData& destination, int32_t row_bytes, int32_t rows,
               bool last_row_first) {
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t row = last_row_first ? rows - 1 - i : i;
    std::memmove(destination.address + row * destination.pitch, source.address + row * source.pitch, row_bytes);
  }
}

// A surface can be locked only once.
Result move_within(Surface& surface, const Rect& from, const Rect& to) {
  // The whole surface is locked once, and both rectangles are addressed inside that lock.
  LockedData whole;
  if (failed(surface.lock({surface.bounds()}, PwAccess::READ_WRITE, whole))) return Result::E_FAIL;
  const int32_t pixel_size = surface.bytes_per_pixel();
  const auto at = [&](const Rect& rect) {
    return LockedData{whole.pitch, whole.address + rect.top * whole.pitch + rect.left * pixel_size};
  };
  // Moving down by one row, first row first, would overwrite row 1 before it was read. Sideways
  // overlap within a row is left to memmove.
  move_rows(at(from), at(to), from.width() * pixel_size, from.height(), to.top > from.top);
  return surface.unlock();
}

Result copy_rows(const Region& source, const Region& destination) {
  // Rows are copied as raw bytes, so the pixel sizes must agree; nothing is converted here.
  const int32_t pixel_size = source.surface.bytes_per_pixel();
  if (pixel_size != destination.surface.bytes_per_pixel()) return Result::E_FAIL;

  LockedData from, to;
  if (failed(source.surface.lock({source.rect}, PwAccess::READ, from))) return Result::E_FAIL;
  Result result = destination.surface.lock({destination.rect}, PwAccess::READ_WRITE, to);
  if (!failed(result)) {
    move_rows(from, to, source.rect.width() * pixel_size, source.rect.height(), false);
    result = destination.surface.unlock();
  }
  // The source is unlocked even when the destination could not be locked, and a failure of either
  // surface fails the copy.
  return failed(source.surface.unlock()) || failed(result) ? Result::E_FAIL : Result::OK;
}

// The regions are of one size.
Result copy_surface_rect(RenderContext& context, const Region& source, const Region& destination) {
  // Equal sizes mean that the blit does not scale, so point filtering suffices.
  if (source.surface.library_surface() && destination.surface.library_surface()) {
    return blit_surfaces(context, source, destination, Filter::POINT);
  }
  if (&source.surface == &destination.surface) return move_within(source.surface, source.rect, destination.rect);
  return copy_rows(source, destination);
}

// Both surfaces must have a library surface. The destination stays locked during the blit, with no
// access requested and the returned address ignored. It is unlocked whether or not the blit
// worked, and the blit's own error decides the result.
Result blit_in_graphics_memory(const RenderContext& context, const Region& source, const Region& destination,
                               Filter filter) {
  const Rect& from = source.rect;
  const Rect& to = destination.rect;
  LockedData unused;
  if (failed(destination.surface.lock({to}, PwAccess::NONE, unused))) return Result::E_FAIL;
  const int error = pw_blt3d(context.library(), destination.surface.library_surface(), to.left, to.top, to.width(),
                             to.height(), source.surface.library_surface(), from.left, from.top, from.width(),
                             from.height(), filter == Filter::LINEAR ? PwFilter::LINEAR : PwFilter::POINT);
  pw_resolve(context.library(), PwResolve::BLIT);
  destination.surface.unlock();
  return error ? Result::E_FAIL : Result::OK;
}

// One axis of a copy, cut down to what lies on both surfaces.
struct Span {
  int32_t source, destination, length;
};

// Works in source coordinates: -shift is the source position that lands on destination 0. Source
// 10 to 50 on a surface 40 wide, placed at -5 on one 100 wide, has shift -15, start 15 and end 40,
// giving source 15, destination 0, length 25. The 64-bit arithmetic keeps the differences of
// extreme 32-bit coordinates from overflowing. Nothing in common gives a length of 0.
Span crop(int64_t source_start, int64_t source_end, int32_t source_size, int64_t destination_start,
          int32_t destination_size) {
  const int64_t shift = destination_start - source_start;
  const int64_t start = std::max({source_start, int64_t{0}, -shift});
  const int64_t end = std::min({source_end, int64_t{source_size}, destination_size - shift});
  if (end <= start) return {};
  return {static_cast<int32_t>(start), static_cast<int32_t>(start + shift), static_cast<int32_t>(end - start)};
}

}  // namespace

TemporarySurface make_temporary(RenderContext& context, const Rect& size, Format format) {
  const bool is_colour = is_colour_format(format);
  const SurfaceDescription description = {is_colour ? ResourceKind::SURFACE : ResourceKind::DEPTH_STENCIL, size.width(),
                                          size.height(), format, is_colour ? USAGE_RENDER_TARGET : 0};
  TemporarySurface surface(new Surface(&context, Pool::VIDEO_MEMORY));
  // A surface that fails to initialise is given up through destroy, by way of the deleter, and the
  // caller sees null.
  if (surface && failed(surface->init(description))) surface.reset();
  return surface;
}

Result blit_surfaces(RenderContext& context, const Region& source, const Region& destination, Filter filter) {
  pw_resolve(context.library(), PwResolve::BLIT);

  TemporarySurface staged_source;
  // An overlapping source is staged as well, or the blit would read pixels that it had already
  // written.
  if (!source.surface.library_surface() || overlap(source, destination)) {
    staged_source = make_temporary(context, source.rect, source.surface.format());
    if (!staged_source || failed(copy_surface_rect(context, source, all_of(*staged_source)))) return Result::E_FAIL;
  }
  // The temporary holds just the source rectangle, so the blit reads all of it from its own
  // origin.
  const Region read = staged_source ? all_of(*staged_source) : source;
  if (destination.surface.library_surface()) return blit_in_graphics_memory(context, read, destination, filter);

  // The temporary has the destination's format and size, so scaling and conversion happen in the
  // blit, and the copy that follows moves finished pixels of equal size.
  const TemporarySurface staged = make_temporary(context, destination.rect, destination.surface.format());
  if (!staged || failed(blit_in_graphics_memory(context, read, all_of(*staged), filter))) return Result::E_FAIL;
  return copy_surface_rect(context, all_of(*staged), destination);
}

Result copy_rects(RenderContext& context, const CopyRectsCommand& command) {
  auto* source = resource_as<Surface>(command.source);
  auto* destination = resource_as<Surface>(command.destination);
  if (!source || !destination) return Result::E_FAIL;

  const Rect rect = ordered(command.source_rect);
  const Span x = crop(rect.left, rect.right, source->width(), command.x, destination->width());
  const Span y = crop(rect.top, rect.bottom, source->height(), command.y, destination->height());
  // A copy that falls wholly outside either surface succeeds without doing anything.
  if (x.length == 0 || y.length == 0) return Result::OK;
  // Both rectangles take their size from the same spans, which gives copy_surface_rect the equal
  // regions that it needs.
  const auto at = [&](int32_t left, int32_t top) { return Rect{left, top, left + x.length, top + y.length}; };
  return copy_surface_rect(context, {*source, at(x.source, y.source)},
                           {*destination, at(x.destination, y.destination)});
}

Result color_fill(RenderContext&, const ColorFillCommand& command) {
  auto* surface = resource_as<Surface>(command.surface);
  return surface ? fill_surface_rect(*surface, command.colour, command.rect) : Result::E_FAIL;
}

Result stretch_rect(RenderContext& context, const StretchRectCommand& command) {
  auto* source = resource_as<Surface>(command.source);
  auto* destination = resource_as<Surface>(command.destination);
  if (!source || !destination) return Result::E_FAIL;

  // Each rectangle is clamped on its own, unlike in copy_rects, so cutting one alters the scale of
  // the stretch and not the extent of the other.
  const Region from = {*source, clamp_rect(command.source_rect, *source)};
  const Region to = {*destination, clamp_rect(command.destination_rect, *destination)};
  return from.rect.empty() || to.rect.empty() ? Result::OK : blit_surfaces(context, from, to, command.filter);
}

}  // namespace tessu
