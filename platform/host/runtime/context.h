// What an application draws through: a context of the driver with its back buffer, its resources, and the commands that
// are waiting to be sent.
//
//   Context context(driver);
//   context.clear(0xff203040);
//   context.begin_scene();
//   context.draw_vertices(PrimitiveType::TRIANGLE_LIST, VertexFormat(PositionKind::FLOAT).with_diffuse(), vertices);
//   context.end_scene();
//   context.present();
//
// Whatever gives no result throws std::runtime_error when the driver refuses it. Waiting commands are sent before a
// resource is made, locked or destroyed, and their failure is kept for the next submit().
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/runtime/command_buffer.h"
#include "platform/host/runtime/driver.h"
#include "platform/host/runtime/image.h"
#include "platform/host/runtime/resource.h"

namespace tessu::host {

struct ContextOptions {
  Format format = Format::ARGB_8888;
  Format depth_format = Format::DEPTH_24_STENCIL_8;  // Or NONE.
  // Of the back buffer; 0 for the screen's.
  int32_t width = 0;
  int32_t height = 0;
};

enum class MipLevels { BASE_ONLY, ALL };

// Vertices with the indices of a triangle list.
struct Mesh {
  Resource vertices;
  Resource indices;
  uint32_t vertex_count = 0;
  uint32_t triangle_count = 0;
};

// How many primitives that many vertices or indices make.
uint32_t primitive_count(PrimitiveType type, size_t elements);

class Context : public CommandBuffer {
 public:
  explicit Context(const Driver& driver, const ContextOptions& options = {});
  Context(const Context&) = delete;
  ~Context();

  ContextHandle* handle() const { return handle_; }
  const Resource& front_buffer() const { return front_buffer_; }
  const Resource& back_buffer() const { return back_buffer_; }
  const Resource& depth_buffer() const { return depth_buffer_; }

  // Sends the waiting commands. Gives E_FAIL when any command has failed since the last submit.
  [[nodiscard]] Result submit();

  // All of the current targets.
  void clear(uint32_t colour, float depth = 1, uint32_t stencil = 0);
  // Submits, with the back buffer shown over the whole screen.
  void present();

  using CommandBuffer::draw;
  void draw(const Mesh& mesh);

  // Through a buffer of their own, which stays bound as the stream.
  template <typename Vertex>
  void draw_vertices(PrimitiveType type, VertexFormat format, const std::vector<Vertex>& vertices) {
    set_stream(create_vertices(format, vertices));
    draw(type, 0, primitive_count(type, vertices.size()));
  }

  // Resources last until they are destroyed, or as long as the context.
  Resource create_surface(int32_t width, int32_t height, Format format, uint32_t usage = 0);
  Resource create_depth_surface(int32_t width, int32_t height, Format format);
  // Gives level 0, which stands for the whole texture.
  Resource create_texture(const Image& image, Format format = Format::ARGB_8888,
                          MipLevels levels = MipLevels::BASE_ONLY);
  Resource create_indices(const std::vector<uint16_t>& indices);
  Resource create_indices(const std::vector<uint32_t>& indices);

  template <typename Vertex>
  Resource create_vertices(VertexFormat format, const std::vector<Vertex>& vertices) {
    return create_buffer(ResourceKind::VERTEX_BUFFER, Format::VERTEX_DATA, format, vertices.data(),
                         vertices.size() * sizeof(Vertex));
  }

  template <typename Vertex>
  Mesh create_mesh(VertexFormat format, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices) {
    return {create_vertices(format, vertices), create_indices(indices), static_cast<uint32_t>(vertices.size()),
            primitive_count(PrimitiveType::TRIANGLE_LIST, indices.size())};
  }

  // Any resource, from the driver's own record. Gives the record back, whether or not the driver refused.
  CreateResourceArgs try_create(CreateResourceArgs args);
  Resource create(const CreateResourceArgs& args);
  void destroy(ResourceHandle* resource);

  Image read_image(const Resource& surface);
  void write_image(const Resource& surface, const Image& image);

  template <typename Element>
  std::vector<Element> read_buffer(const Resource& buffer) {
    std::vector<Element> elements(buffer.byte_size / sizeof(Element));
    std::memcpy(static_cast<void*>(elements.data()), lock(buffer).address, elements.size() * sizeof(Element));
    unlock(buffer);
    return elements;
  }

  // All of the resource.
  LockedData lock(const Resource& resource);
  void unlock(const Resource& resource);

 private:
  void set_up(const ContextOptions& options);
  void tear_down();
  void flush();
  PixelView lock_pixels(const Resource& surface);
  Resource create_buffer(ResourceKind kind, Format format, VertexFormat vertex_format, const void* data, size_t size);

  const Driver& driver_;
  ContextHandle* handle_;
  std::vector<ResourceHandle*> resources_;
  Resource front_buffer_;
  Resource back_buffer_;
  Resource depth_buffer_;
  Result unreported_ = Result::OK;
};

// The record that asks for a surface of any kind; for a texture level, fill in `level` as well.
CreateResourceArgs surface_request(ResourceKind kind, int32_t width, int32_t height, Format format, uint32_t usage = 0);
CreateResourceArgs buffer_request(ResourceKind kind, size_t byte_size, Format format, VertexFormat vertex_format = {});

}  // namespace tessu::host
