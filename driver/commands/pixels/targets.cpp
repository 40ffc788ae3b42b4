/*
 * Binds the colour and depth surfaces for draws and clears rectangles in them. Binding goes to the
 * render library first, then into the context, and then suit_states_to_targets corrects the states
 * that depend on the targets. A clear runs in three steps that share one mask of buffers:
 * begin_clear overrides library states, clear_rect runs for each rectangle, and end_clear puts the
 * states back.
 */
#include "driver/commands/pixels/targets.h"

#include "driver/commands/states/render_state.h"
#include "driver/state/colour.h"

namespace tessu {
namespace {

void set_scissor(const RenderContext& context, PwScissorUse use, const Rect& rect) {
  pw_scissor(context.library(), use, rect.left, rect.top, rect.width(), rect.height());
}

// Depth and stencil requests are dropped when the context has no depth surface: colour and depth
// asked for together then yield colour alone. clear_rect relies on this, as it dereferences the
// depth surface whenever one of those bits is set.
uint32_t buffers_to_clear(const RenderContext& context, uint32_t flags) {
  uint32_t buffers = (flags & CLEAR_COLOUR) ? PW_CLEAR_COLOUR : 0;
  if (context.depth_stencil && (flags & CLEAR_DEPTH)) buffers |= PW_CLEAR_DEPTH;
  if (context.depth_stencil && (flags & CLEAR_STENCIL)) buffers |= PW_CLEAR_STENCIL;
  return buffers;
}

// The processor clears by drawing, so the state that would hold a draw back is set aside meanwhile.
void begin_clear(const RenderContext& context, const ClearCommand& command, uint32_t buffers) {
  PwContext* library = context.library();
  pw_state_enables(library, PwEnable::ALPHA_TEST, false);
  pw_state_enables(library, PwEnable::SCISSOR_TEST, true);
  set_scissor(context, PwScissorUse::DRAW, context.render_target->bounds());
  if (buffers & PW_CLEAR_COLOUR) {
    // The colour mask applies to clears too, so all channels are opened here, and end_clear
    // narrows them again.
    const Colour colour = unpack_color_to_floats(command.colour);
    pw_clear_color(library, colour.red, colour.green, colour.blue, colour.alpha);
    pw_color_mask(library, true, true, true, true);
  }
  if (buffers & PW_CLEAR_DEPTH) {
    pw_clear_depth(library, command.depth);
    pw_depth_mask(library, true);
  }
  if (buffers & PW_CLEAR_STENCIL) pw_clear_stencil(library, command.stencil);
}

void clear_rect(const RenderContext& context, Rect rect, uint32_t buffers) {
  // A clear of several buffers covers only what lies on each of their surfaces. With a 640x480
  // target and a 512x512 depth surface, a full-target rectangle shrinks to 512x480 for both.
  if (buffers & PW_CLEAR_COLOUR) rect = clamp_rect(rect, *context.render_target);
  if (buffers & (PW_CLEAR_DEPTH | PW_CLEAR_STENCIL)) rect = clamp_rect(rect, *context.depth_stencil);
  if (buffers == 0 || rect.empty()) return;
  set_scissor(context, PwScissorUse::CLEAR, rect);
  pw_primitive_clear(context.library(), buffers);
}

void end_clear(const RenderContext& context, uint32_t buffers) {
  PwContext* library = context.library();
  const RenderStates& states = context.state.render_states;
  // begin_clear changes only the library's side, so the stored render states still hold what the
  // application set and serve as the saved copy.
  if (buffers & PW_CLEAR_COLOUR) apply_color_mask(context);
  if (buffers & PW_CLEAR_DEPTH) pw_depth_mask(library, states.is_on(RenderState::DEPTH_WRITE_ENABLE));
  pw_state_enables(library, PwEnable::ALPHA_TEST, states.is_on(RenderState::ALPHA_TEST_ENABLE));
  pw_state_enables(library, PwEnable::SCISSOR_TEST, false);
  set_scissor(context, PwScissorUse::DRAW, context.render_target->bounds());
}

}  // namespace

Result set_render_target(RenderContext& context, const SetRenderTargetCommand& command) {
  auto* target = resource_as<Surface>(command.target);
  auto* depth = resource_as<Surface>(command.depth_stencil);
  if (context.in_scene || !target) return Result::E_FAIL;
  if (command.depth_stencil && (!depth || depth->resource_kind() != ResourceKind::SURFACE)) return Result::E_FAIL;
  // A command without a depth surface releases the context's: the application keeps one by naming it again.
  return bind_targets(context, *target, depth);
}

Result bind_targets(RenderContext& context, Surface& target, Surface* depth_stencil) {
  // Resolved while the old targets are still bound.
  pw_resolve(context.library(), PwResolve::TARGET_CHANGE);
  PwSurface* library_depth = depth_stencil ? depth_stencil->library_surface() : nullptr;
  if (pw_context_setrendertargets(context.library(), target.library_surface(), library_depth, 0) != 0) {
    return Result::E_FAIL;
  }

  context.render_target = &target;
  context.depth_stencil = depth_stencil;
  // Must follow the two assignments, since it works out blend factors and depth bias from the
  // context's targets.
  suit_states_to_targets(context);
  return Result::OK;
}

Result clear_targets(RenderContext& context, const ClearCommand& command, const RectList& rects) {
  if (!context.render_target) return Result::E_FAIL;
  const uint32_t buffers = buffers_to_clear(context, command.flags);
  begin_clear(context, command, buffers);
  // An empty list clears nothing and still succeeds.
  for (uint32_t i = 0; i < rects.size(); ++i) clear_rect(context, rects[i], buffers);
  end_clear(context, buffers);
  return Result::OK;
}

}  // namespace tessu
