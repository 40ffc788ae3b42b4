/*
 * Runs the life of a driver context and keeps resource work in step with the commands that
 * CommandBuffer gathers. flush() hands the waiting bytes to the driver and empties the buffer;
 * try_create, destroy and lock call it first, so that earlier commands reach the driver before the
 * resource is touched. A failure found there waits in unreported_ until submit() returns it.
 * Created handles stay in resources_ until destroy() takes them out, and tear_down() destroys
 * whatever is left before it releases the context.
 */
#include "platform/host/runtime/context.h"

#include <algorithm>
#include <utility>

#include "platform/host/runtime/default_states.h"

namespace tessu::host {
namespace {

using Callbacks = DriverCallbackTable;

}  // namespace

CreateResourceArgs surface_request(ResourceKind kind, int32_t width, int32_t height, Format format, uint32_t usage) {
  CreateResourceArgs args{};
  args.kind = kind;
  args.width = width;
  args.height = height;
  args.format = format;
  args.usage = usage;
  return args;
}

CreateResourceArgs buffer_request(ResourceKind kind, size_t byte_size, Format format, VertexFormat vertex_format) {
  CreateResourceArgs args{};
  args.kind = kind;
  args.byte_size = static_cast<uint32_t>(byte_size);
  args.format = format;
  args.vertex_format = vertex_format;
  return args;
}

// Leftover elements of a list are dropped, so 7 make 2 separate triangles, while a triangle strip
// of 5 makes 3. The subtractions are unsigned, so a line strip needs at least 1 element and the
// default case at least 2.
uint32_t primitive_count(PrimitiveType type, size_t elements) {
  const auto count = static_cast<uint32_t>(elements);
  switch (type) {
    case PrimitiveType::POINT_LIST: return count;
    case PrimitiveType::LINE_LIST: return count / 2;
    case PrimitiveType::LINE_STRIP: return count - 1;
    case PrimitiveType::TRIANGLE_LIST: return count / 3;
    default: return count - 2;
  }
}

Context::Context(const Driver& driver, const ContextOptions& options) : driver_(driver) {
  const CreateContextArgs created = driver_.call(&Callbacks::create_context);
  // Checked before handle_ is kept, as there is nothing to release when this fails.
  require(created.result, "creating a context");
  handle_ = created.context;
  try {
    set_up(options);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so what set_up has made
    // is released here.
    tear_down();
    throw;
  }
}

Context::~Context() { tear_down(); }

void Context::set_up(const ContextOptions& options) {
  // Asked for with no size; the driver's record gives the size back, and the back buffer takes it
  // where the options say 0.
  CreateResourceArgs front = surface_request(ResourceKind::FRONT_BUFFER, 0, 0, Format::NONE);
  front.presentation.mode = PresentationMode::DISCARD;
  front_buffer_ = create(front);

  const int32_t width = options.width != 0 ? options.width : front_buffer_.width;
  const int32_t height = options.height != 0 ? options.height : front_buffer_.height;
  const bool has_depth = options.depth_format != Format::NONE;
  back_buffer_ = create(surface_request(ResourceKind::BACK_BUFFER, width, height, options.format, USAGE_RENDER_TARGET));
  if (has_depth) depth_buffer_ = create_depth_surface(width, height, options.depth_format);

  set_render_target(back_buffer_, depth_buffer_);
  set_viewport({0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, 1});
  set_default_states(*this, has_depth);
  // Sent at once, so that a refused default throws here and does not turn up in the application's
  // first submit.
  require(submit(), "setting the default states");
}

void Context::tear_down() {
  // Results are ignored, because this runs in the destructor and while another exception is being
  // passed on. Waiting commands are dropped unsent.
  for (ResourceHandle* resource : resources_) {
    DestroyResourceArgs args = {resource};
    driver_.callbacks().destroy_resource(&args);
  }
  ReleaseContextArgs args = {handle_};
  driver_.callbacks().release_context(&args);
}

void Context::flush() {
  const ProcessCommandsArgs args = {handle_, bytes().data(), 0, static_cast<uint32_t>(bytes().size())};
  const Result result = driver_.call(&Callbacks::process_commands, args).result;
  // A success leaves an earlier failure in place; a second failure replaces it.
  if (failed(result)) unreported_ = result;
  discard_commands();
}

Result Context::submit() {
  flush();
  // Resets the stored result, so a failure is reported once.
  return std::exchange(unreported_, Result::OK);
}

void Context::clear(uint32_t colour, float depth, uint32_t stencil) {
  clear_rects(CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL, {{0, 0, INT32_MAX, INT32_MAX}}, colour, depth, stencil);
}

void Context::present() {
  present_rects(back_buffer_, back_buffer_.bounds(), front_buffer_.bounds());
  // Throws also for a failed command that a lock or a creation sent earlier.
  require(submit(), "a command of the frame");
}

void Context::draw(const Mesh& mesh) {
  set_stream(mesh.vertices);
  set_indices(mesh.indices);
  draw_indexed({PrimitiveType::TRIANGLE_LIST, 0, mesh.vertex_count, 0, mesh.triangle_count, 0});
}

CreateResourceArgs Context::try_create(CreateResourceArgs args) {
  flush();
  args.context = handle_;
  args = driver_.call(&Callbacks::create_resource, args);
  if (args.resource) resources_.push_back(args.resource);
  return args;
}

Resource Context::create(const CreateResourceArgs& args) {
  const CreateResourceArgs created = try_create(args);
  require(created.result, "creating a resource of kind " + std::to_string(static_cast<uint32_t>(args.kind)));
  // Format and sizes come from the driver's answer, not from the request; the front buffer's size
  // is learnt this way.
  return {created.resource, created.format, created.width, created.height, created.byte_size};
}

void Context::destroy(ResourceHandle* resource) {
  flush();
  // Forgotten before the call, so that tear_down does not destroy the handle again if require
  // throws.
  resources_.erase(std::remove(resources_.begin(), resources_.end(), resource), resources_.end());
  require(driver_.call(&Callbacks::destroy_resource, {resource}).result, "destroying a resource");
}

Resource Context::create_surface(int32_t width, int32_t height, Format format, uint32_t usage) {
  return create(surface_request(ResourceKind::SURFACE, width, height, format, usage));
}

Resource Context::create_depth_surface(int32_t width, int32_t height, Format format) {
  return create(surface_request(ResourceKind::DEPTH_STENCIL, width, height, format));
}

Resource Context::create_texture(const Image& image, Format format, MipLevels levels) {
  // Halving goes on until one pixel is left: 4 by 4 gives levels of 16, 4 and 1 pixels, so 3
  // images.
  std::vector<Image> images = {image};
  while (levels == MipLevels::ALL && images.back().pixels.size() > 1) images.push_back(images.back().halved());

  Resource base;
  for (uint32_t index = 0; index < images.size(); ++index) {
    CreateResourceArgs args =
        surface_request(ResourceKind::TEXTURE, images[index].width, images[index].height, format, USAGE_TEXTURE);
    // Each level is created as a resource of its own and carries the length of the whole chain.
    args.level = {index, static_cast<uint32_t>(images.size())};
    const Resource level = create(args);
    write_image(level, images[index]);
    if (index == 0) base = level;
  }
  return base;
}

Resource Context::create_indices(const std::vector<uint16_t>& indices) {
  return create_buffer(ResourceKind::INDEX_BUFFER, Format::INDEX_16, {}, indices.data(),
                       indices.size() * sizeof(uint16_t));
}

Resource Context::create_indices(const std::vector<uint32_t>& indices) {
  return create_buffer(ResourceKind::INDEX_BUFFER, Format::INDEX_32, {}, indices.data(),
                       indices.size() * sizeof(uint32_t));
}

Resource Context::create_buffer(ResourceKind kind, Format format, VertexFormat vertex_format, const void* data,
                                size_t size) {
  const Resource buffer = create(buffer_request(kind, size, format, vertex_format));
  std::memcpy(lock(buffer).address, data, size);
  unlock(buffer);
  return buffer;
}

// A buffer's bounds are all zero, which is also its first byte.
LockedData Context::lock(const Resource& resource) {
  flush();
  const LockArgs args = driver_.call(&Callbacks::lock_resource, {{resource.bounds()}, {}, resource});
  require(args.result, "locking a resource");
  return args.locked;
}

void Context::unlock(const Resource& resource) {
  require(driver_.call(&Callbacks::unlock_resource, {resource}).result, "unlocking a resource");
}

// Leaves the surface locked; read_image and write_image unlock it once they are done with the
// view.
PixelView Context::lock_pixels(const Resource& surface) {
  const PixelLayout layout = layout_of(surface.format);
  const LockedData locked = lock(surface);
  return {locked.address, surface.width, surface.height, locked.pitch, layout};
}

Image Context::read_image(const Resource& surface) {
  Image image = Image::of(lock_pixels(surface));
  unlock(surface);
  return image;
}

void Context::write_image(const Resource& surface, const Image& image) {
  image.copy_to(lock_pixels(surface));
  unlock(surface);
}

}  // namespace tessu::host
