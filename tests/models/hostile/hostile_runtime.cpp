#include "tests/models/hostile/hostile_runtime.h"

#include <algorithm>

#include "platform/host/runtime/context.h"
#include "platform/host/runtime/default_states.h"
#include "platform/host/system/probe.h"
#include "platform/host/system/screen.h"
#include "tests/models/hostile/hostile_commands.h"
#include "tests/models/values/random.h"

namespace tessu::test {
namespace {

using Callbacks = DriverCallbackTable;
using host::buffer_request;
using host::Resource;
using host::surface_request;

constexpr size_t MOST_CONTEXTS = 3;
constexpr uint32_t USUAL_BUFFER_SIZE = 255;
constexpr uint32_t USUAL_LEVELS = 3;
constexpr int32_t SMALLEST_PIXEL_SIZE = 2;

// A resource that is large, yet not too large to be made, costs time and shows nothing new.
bool is_merely_large(int64_t elements) { return elements > 1 << 13 && elements <= 1 << 26; }

class HostileRuntime {
 public:
  HostileRuntime(const host::Driver& driver, Choices choices) : driver_(driver), choices_(choices) {}

  void run() {
    using Step = void (HostileRuntime::*)();
    constexpr Step COMMON[] = {&HostileRuntime::submit, &HostileRuntime::submit, &HostileRuntime::submit,
                               &HostileRuntime::create_resource, &HostileRuntime::rewrite};
    constexpr Step RARE[] = {&HostileRuntime::create_context,   &HostileRuntime::release_context,
                             &HostileRuntime::destroy_resource, &HostileRuntime::lock,
                             &HostileRuntime::unlock,           &HostileRuntime::query};
    set_the_scene();
    while (!choices_.exhausted()) (this->*(choices_.below(4) < 3 ? choices_.pick(COMMON) : choices_.pick(RARE)))();
    clear_away();
  }

 private:
  void set_the_scene() {
    create_context();
    const auto create_image = [&](ResourceKind kind, Format format) {
      CreateResourceArgs request = surface_request(kind, USUAL_EXTENT, USUAL_EXTENT, format);
      request.level = {0, 1};
      return create(contexts_[0], request);
    };
    const auto create_buffer = [&](ResourceKind kind, Format format) {
      constexpr uint32_t SIZE = 1024;
      const Resource buffer = create(contexts_[0], buffer_request(kind, SIZE, format, choose_vertex_format()));
      fill(buffer);
      return buffer;
    };

    host::CommandBuffer commands;
    front_buffer_ = create_image(ResourceKind::FRONT_BUFFER, Format::NONE);
    create_image(ResourceKind::BACK_BUFFER, Format::ARGB_8888);
    create_image(ResourceKind::DEPTH_STENCIL, Format::DEPTH_24_STENCIL_8);
    commands.set_viewport({0, 0, USUAL_EXTENT, USUAL_EXTENT, 0, 1});
    host::set_default_states(commands, true);
    commands.set_texture(0, create_image(ResourceKind::TEXTURE, Format::RGB_565));
    commands.set_stream(create_buffer(ResourceKind::VERTEX_BUFFER, Format::VERTEX_DATA));
    commands.set_indices(create_buffer(ResourceKind::INDEX_BUFFER, Format::INDEX_16));
    create_buffer(ResourceKind::VERTEX_BUFFER, Format::VERTEX_DATA);
    commands.begin_scene();
    process(contexts_[0], commands.bytes(), 0);
  }

  // The front buffer outlives the script, so it must not stay locked.
  void clear_away() {
    driver_.call(&Callbacks::unlock_resource, {front_buffer_});
    for (const Resource& resource : resources_) driver_.call(&Callbacks::destroy_resource, {resource});
    for (ContextHandle* context : contexts_) driver_.call(&Callbacks::release_context, {context});
  }

  void create_context() {
    if (contexts_.size() == MOST_CONTEXTS) return;
    if (ContextHandle* context = driver_.call(&Callbacks::create_context).context) contexts_.push_back(context);
  }

  void release_context() {
    ContextHandle* const context = choose_context();
    contexts_.erase(std::remove(contexts_.begin(), contexts_.end(), context), contexts_.end());
    driver_.call(&Callbacks::release_context, {context});
  }

  Resource create(ContextHandle* context, CreateResourceArgs args) {
    args.context = context;
    args = driver_.call(&Callbacks::create_resource, args);
    if (failed(args.result)) return {};
    const bool is_buffer = args.kind == ResourceKind::VERTEX_BUFFER || args.kind == ResourceKind::INDEX_BUFFER;
    if (is_buffer) args.width = args.height = 0;
    return resources_.emplace_back(Resource{args.resource, args.format, args.width, args.height, args.byte_size});
  }

  void create_resource() {
    CreateResourceArgs args{choices_.up_to(ResourceKind::INDEX_BUFFER), choose_format()};
    args.usage = choices_.up_to(USAGE_RENDER_TARGET | USAGE_TEXTURE);
    args.pool = choices_.up_to(Pool::MANAGED);
    args.byte_size = choices_.up_to(USUAL_BUFFER_SIZE);
    args.vertex_format = choose_vertex_format();
    args.width = choices_.up_to(USUAL_EXTENT);
    args.height = choices_.up_to(USUAL_EXTENT);
    args.level = {choices_.up_to(USUAL_LEVELS), choices_.up_to(USUAL_LEVELS)};  // Or the way to present.
    if (is_merely_large(args.byte_size) || is_merely_large(int64_t{args.width} * args.height)) return;
    create(choose_context(), args);
  }

  void destroy_resource() {
    ResourceHandle* const handle = choose_resource(choices_, resources_);
    resources_.erase(std::remove(resources_.begin(), resources_.end(), handle), resources_.end());
    driver_.call(&Callbacks::destroy_resource, {handle});
  }

  // Writes every byte that a successful lock promises, for the address sanitizer to judge.
  void lock_and_write(const Resource& resource, const Rect& rect) {
    const LockArgs args = driver_.call(&Callbacks::lock_resource, {{rect}, {}, resource});
    if (failed(args.result)) return;
    if (resource.width == 0)
      return write_elements(args.locked.address, resource.byte_size - rect.left, resource.format);

    const bool is_inside =
        rect.left >= 0 && rect.top >= 0 && rect.right <= resource.width && rect.bottom <= resource.height;
    if (!is_inside || rect.empty()) return;
    for (int32_t row = 0; row < rect.height(); ++row) {
      std::fill_n(args.locked.address + row * args.locked.pitch, rect.width() * SMALLEST_PIXEL_SIZE, row);
    }
  }

  // Small indices, or coordinates near the view volume; then a few words of any kind.
  void write_elements(uint8_t* address, uint32_t size, Format format) {
    std::vector<uint32_t> words(size / sizeof(uint32_t) + 1);
    Random random(choices_.byte());
    const float reach = choices_.pick({1.5f, float{USUAL_EXTENT}});
    for (uint32_t& word : words) {
      if (format == Format::INDEX_16) word = random.below(USUAL_EXTENT) << 16;
      word |= format == Format::VERTEX_DATA ? bits_of(random.real(-1, reach)) : random.below(USUAL_EXTENT);
    }
    for (uint32_t left = choices_.below(4); left > 0; --left) {
      const uint32_t place = choices_.below(words.size());
      words[place] = bits_of(choices_.real());
    }
    std::memcpy(address, words.data(), size);
  }

  void fill(const Resource& resource) {
    lock_and_write(resource, resource.bounds());
    driver_.call(&Callbacks::unlock_resource, {resource});
  }

  void rewrite() { fill(choose_resource(choices_, resources_)); }

  void lock() {
    const Resource resource = choose_resource(choices_, resources_);
    lock_and_write(resource, choose_rect(choices_));
  }

  void unlock() { driver_.call(&Callbacks::unlock_resource, {choose_resource(choices_, resources_)}); }

  void query() {
    driver_.info();
    driver_.call(&Callbacks::unsupported);
    driver_.call(&Callbacks::query_stream, {choose_context()});
    driver_.call(&Callbacks::query_resource,
                 {choices_.up_to(ResourceKind::INDEX_BUFFER), {}, choose_resource(choices_, resources_)});
  }

  void submit() {
    ContextHandle* const context = choose_context();
    const uint32_t misalignment = choices_.below(sizeof(uint32_t));
    process(context, choose_commands(choices_, resources_), misalignment);
  }

  // From a block that ends where the commands do.
  void process(ContextHandle* context, const std::vector<uint8_t>& commands, uint32_t start) {
    std::vector<uint8_t> block(start + commands.size());
    std::copy(commands.begin(), commands.end(), block.begin() + start);
    driver_.call(&Callbacks::process_commands, {context, block.data(), start, static_cast<uint32_t>(block.size())});
  }

  ContextHandle* choose_context() {
    return contexts_.empty() || choices_.rarely() ? nullptr : choices_.pick(contexts_);
  }

  Format choose_format() {
    if (choices_.rarely()) return choices_.up_to(Format::FIXED);
    return choices_.pick({Format::ARGB_8888, Format::RGB_565, Format::ARGB_1555, Format::ARGB_4444, Format::DEPTH_16,
                          Format::DEPTH_24_STENCIL_8, Format::INDEX_16, Format::INDEX_32, Format::VERTEX_DATA});
  }

  VertexFormat choose_vertex_format() {
    if (choices_.rarely()) return VertexFormat(choices_.bits());
    VertexFormat format(choices_.up_to(PositionKind::TRANSFORMED_FLOAT));
    if (!format.is_pretransformed()) format = format.with_normal(choices_.up_to(NormalKind::FIXED));
    if (choices_.below(2) != 0) format = format.with_diffuse();
    if (choices_.below(2) != 0) format = format.with_specular();
    for (uint32_t sets = choices_.below(VertexFormat::MAX_SETS + 1); sets > format.set_count();) {
      const uint32_t coordinates = 1 + choices_.below(3);
      format = format.with_set(coordinates, choices_.up_to(CoordinateFormat::FIXED));
    }
    return format;
  }

  const host::Driver& driver_;
  Choices choices_;
  std::vector<ContextHandle*> contexts_;
  std::vector<Resource> resources_;
  Resource front_buffer_;
};

}  // namespace

void use_small_screen() { host::reset_screen(USUAL_EXTENT, USUAL_EXTENT); }

std::string check_callbacks(const host::Driver& driver, const uint8_t* script, size_t size) {
  const size_t before = host::live_allocations();
  HostileRuntime(driver, {script, size}).run();
  host::take_debug_output();
  return host::live_allocations() == before ? "" : "the driver keeps memory or objects of the render library\n";
}

}  // namespace tessu::test
