/*
 * Checks and clamps the rectangles, then copies the updated parts of the source to the screen, by
 * way of a scaled temporary if the sizes differ. Updates are given in the coordinates of the
 * destination, so scaling comes first and the same copy loop serves both cases. The back buffers
 * are flipped only if the copying did not fail.
 */
#include "driver/commands/pixels/present.h"

#include "driver/commands/pixels/transfers.h"
#include "driver/resources/screen_transfer.h"
#include "driver/state/rectangles.h"

namespace tessu {
namespace {

// The source has the size of the destination, of which the updates pick the parts to show.
Result show(const RenderContext& context, const Region& source, const Rect& destination, const RectList& updates) {
  for (uint32_t i = 0; i < updates.size(); ++i) {
    const Rect shown = intersection(ordered(updates[i]), destination);
    if (shown.empty()) continue;
    // Carries the clipped part back into the source: with a destination at left 100 and a source
    // at left 20, a part shown from 130 is read from 130 + 20 - 100 = 50.
    const Rect read = moved(shown, source.rect.left - destination.left, source.rect.top - destination.top);
    pw_resolve(context.library(), PwResolve::PRESENT);
    if (failed(screen_blit(source.surface, read, shown.left, shown.top))) return Result::E_FAIL;
  }
  return Result::OK;
}

Result present_rectangles(RenderContext& context, const Region& source, const Rect& destination,
                          const RectList& updates) {
  // Nothing to show counts as success, so the caller still flips.
  if (source.rect.empty() || destination.empty()) return Result::OK;
  if (source.rect.width() == destination.width() && source.rect.height() == destination.height()) {
    return show(context, source, destination, updates);
  }
  const TemporarySurface scaled = make_temporary(context, destination, source.surface.format());
  if (!scaled || failed(blit_surfaces(context, source, all_of(*scaled), Filter::LINEAR))) return Result::E_FAIL;
  return show(context, all_of(*scaled), destination, updates);
}

}  // namespace

Result present_command(RenderContext& context, const PresentCommand& command, const RectList& updates) {
  if (context.in_scene) return Result::OK;
  auto* source = resource_as<Surface>(command.source);
  if (!source || source->resource_kind() != ResourceKind::SURFACE) return Result::E_FAIL;
  const Surface& front_buffer = context.device().front_buffer();
  if (source == &front_buffer) return Result::OK;
  const PresentationMode mode = context.presentation.mode;
  if (mode < PresentationMode::DISCARD || mode > PresentationMode::COPY_ON_REFRESH) return Result::E_FAIL;

  const Region read = {*source, clamp_rect(command.source_rect, *source)};
  const Rect destination = clamp_rect(command.destination_rect, front_buffer);
  // An empty list of updates stands for the whole destination.
  const Result result =
      present_rectangles(context, read, destination, updates.size() == 0 ? RectList(&destination, 1) : updates);
  if (!failed(result)) context.flip();
  return result;
}

}  // namespace tessu
