#include "driver/entry/creation.h"

#include "driver/commands/pixels/targets.h"
#include "driver/device/render_context.h"

namespace tessu {
namespace {

Result hand_over(Resource& resource, CreateResourceArgs& args) {
  args.resource = &resource;
  args.byte_size = resource.byte_size();
  args.pool = resource.pool();
  return Result::OK;
}

// Hands over a resource that `new` has just given, provided that there is one, that the table of live objects has
// taken it and that it can be initialised. One that the table could not take would outlive detach.
template <typename Kind, typename Initialise>
Result create(Kind* resource, CreateResourceArgs& args, Initialise initialise) {
  if (!resource) return Result::E_OUTOFMEMORY;
  const Result result = resource->is_registered() ? initialise(*resource) : Result::E_OUTOFMEMORY;
  if (!failed(result)) return hand_over(*resource, args);
  resource->destroy();
  return result;
}

SurfaceDescription description_in(const CreateResourceArgs& args) {
  return {args.kind, args.width, args.height, args.format, args.usage};
}

// The runtime makes a back buffer when it makes the context and again when the device is reset, and draws into it from
// then on, with whatever depth surface the context holds.
Result adopt_back_buffer(RenderContext& context, Surface& back_buffer) {
  const Result result = bind_targets(context, back_buffer, context.depth_stencil);
  if (failed(result)) return result;
  context.set_back_buffer(back_buffer);
  context.has_adopted_depth_surface = false;
  return Result::OK;
}

// The runtime's automatic depth surface is the context's first, or the first after a back buffer, which the runtime
// makes again in the new size, and becomes current as it is made. Any other waits for a render-target change, which is
// the only way that an application binds one, even once the automatic one is gone.
Result adopt_depth_surface(RenderContext& context, Surface& depth_stencil) {
  if (context.has_adopted_depth_surface) return Result::OK;
  Result result = Result::OK;
  if (context.render_target) {
    result = bind_targets(context, *context.render_target, &depth_stencil);
  } else {
    // The library is bound to nothing until there is a target; then it is told of this surface with it.
    context.depth_stencil = &depth_stencil;
  }
  context.has_adopted_depth_surface = !failed(result);
  return result;
}

Result create_surface(RenderContext& context, CreateResourceArgs& args) {
  const bool is_plain = args.kind == ResourceKind::SURFACE;
  const Pool pool = is_plain ? pool_for(DeviceCaps::SURFACES_IN_SYSTEM_MEMORY) : Pool::VIDEO_MEMORY;
  return create(new Surface(&context, pool), args, [&](Surface& surface) {
    const Result result = surface.init(description_in(args));
    if (failed(result)) return result;
    if (args.kind == ResourceKind::DEPTH_STENCIL) return adopt_depth_surface(context, surface);
    if (args.kind == ResourceKind::BACK_BUFFER) return adopt_back_buffer(context, surface);
    return result;
  });
}

Result share_front_buffer(Surface& front_buffer, RenderContext& context, CreateResourceArgs& args) {
  context.presentation = args.presentation;
  args.format = front_buffer.format();
  args.width = front_buffer.width();
  args.height = front_buffer.height();
  return hand_over(front_buffer, args);
}

}  // namespace

Result create_context(DeviceObject& device, CreateContextArgs& args) {
  args.context = nullptr;
  auto* context = new RenderContext(device);
  if (!context) return Result::E_OUTOFMEMORY;
  context->add_ref_context();
  const Result result = context->init_context();
  if (failed(result)) {
    context->release_context();
  } else {
    args.context = context;
  }
  return result;
}

Result create_resource(DeviceObject& device, CreateResourceArgs& args) {
  args.resource = nullptr;
  if (!args.context) return Result::E_FAIL;
  RenderContext& context = *context_of(args.context);

  switch (args.kind) {
    case ResourceKind::SURFACE:
    case ResourceKind::DEPTH_STENCIL:
    case ResourceKind::BACK_BUFFER: return create_surface(context, args);
    case ResourceKind::FRONT_BUFFER: return share_front_buffer(device.front_buffer(), context, args);
    case ResourceKind::TEXTURE:
      return create(new Texture(context, args.pool), args, [&](Texture& level) {
        return device.init_texture_level(level, context, description_in(args), args.level);
      });
    case ResourceKind::VERTEX_BUFFER:
      return create(new VertexBuffer(context, args.pool), args,
                    [&](VertexBuffer& buffer) { return buffer.init(args.byte_size, args.vertex_format); });
    case ResourceKind::INDEX_BUFFER:
      return create(new IndexBuffer(context, args.pool), args,
                    [&](IndexBuffer& buffer) { return buffer.init(args.byte_size, args.format); });
    default: return Result::E_FAIL;
  }
}

}  // namespace tessu
