/*
 * Creates and destroys contexts and records their render targets and vertex attachments. The list
 * of live contexts lets code that frees an object find the contexts that still refer to it.
 */
#include "platform/host/paintwren/context.h"

#include <algorithm>

namespace tessu {

using host::admit_call;

namespace {

std::vector<PwContext*> contexts;

// Relies on the order of the enumeration: formats from DEPTH_16 upwards count as depth.
bool is_depth_surface(const PwSurface& surface) { return surface.format >= PwSurfaceFormat::DEPTH_16; }

int32_t clamp_edge(int64_t edge, int32_t size) { return static_cast<int32_t>(std::clamp<int64_t>(edge, 0, size)); }

}  // namespace

const std::vector<PwContext*>& host::live_contexts() { return contexts; }

// Yields edges, not a size. On a surface 640 wide, a scissor at 600 with width 100 covers 600 to
// 640. The sums are made in 64 bits because x + width can overflow 32.
Rect PwContext::writable_rect(const host::SurfaceObject& surface) const {
  if (!is_enabled(PwEnable::SCISSOR_TEST)) return {0, 0, surface.width, surface.height};
  const auto [x, y, width, height] = raster.scissor;
  return {clamp_edge(x, surface.width), clamp_edge(y, surface.height), clamp_edge(int64_t{x} + width, surface.width),
          clamp_edge(int64_t{y} + height, surface.height)};
}

PwContext* pw_context_create(VrxDevice* device, const PlenorSettings* settings) {
  if (!admit_call(__func__) || !device || !settings) return nullptr;
  return contexts.emplace_back(new PwContext);
}

// The context must be in the list, as erasing at end() is undefined.
void pw_context_destroy(PwContext* context) {
  admit_call(__func__);
  contexts.erase(std::find(contexts.begin(), contexts.end(), context));
  delete context;
}

int pw_context_setrendertargets(PwContext* context, PwSurface* colour, PwSurface* depth_stencil, uint32_t) {
  if (!admit_call(__func__, colour != nullptr, depth_stencil != nullptr)) return -1;
  // All checks come before the first assignment, so a refused call keeps the old targets.
  if (!colour || is_depth_surface(*colour) || (depth_stencil && !is_depth_surface(*depth_stencil))) return -1;
  context->colour_target = host::object_of(colour);
  context->depth_target = host::object_of(depth_stencil);
  return 0;
}

// The stand-in queues nothing: every call has reached memory by the time it returns.
void pw_resolve(PwContext*, PwResolve reason) { admit_call(__func__, reason); }

// Replaces the whole list; a count of zero empties it. The records are copied, but the buffers
// they point to are not.
void pw_primitive_attachvbos(PwContext* context, uint32_t count, const VertexAttributeRecord* attributes,
                             const int32_t* slots) {
  admit_call(__func__, count);
  std::vector<host::Attachment>& attachments = context->bindings.attachments;
  attachments.resize(count);
  for (uint32_t i = 0; i < count; ++i) attachments[i] = {attributes[i], slots[i]};
}

}  // namespace tessu
