// Vertex and index buffers keep their data twice: a copy in system memory that the runtime locks, and a buffer of the
// render library that draws read. Unlocking pushes the one into the other.
#pragma once

#include <cstdint>

#include "driver/resources/resource.h"
#include "driver/state/formats.h"
#include "platform/include/paintwren/draw.h"

namespace tessu {

class Buffer : public Resource {
 public:
  Result lock(const LockRange& range, PwAccess access, LockedData& locked) override;

  PwVbo* library_buffer() const { return library_buffer_; }

 protected:
  Buffer(ResourceOwner& owner, Pool pool) : Resource(&owner, pool) {}
  ~Buffer() override;

  Result allocate(uint32_t byte_size);
  Result push();
  uint8_t* system_copy() const { return system_copy_; }

 private:
  uint8_t* system_copy_ = nullptr;
  PwVbo* library_buffer_ = nullptr;
};

class VertexBuffer final : public Buffer {
 public:
  static constexpr bool includes(ResourceKind kind) { return kind == ResourceKind::VERTEX_BUFFER; }

  VertexBuffer(ResourceOwner& owner, Pool pool) : Buffer(owner, pool) {}
  Result init(uint32_t byte_size, VertexFormat format);

  ResourceKind resource_kind() const override { return ResourceKind::VERTEX_BUFFER; }
  Result lock(const LockRange& range, PwAccess access, LockedData& locked) override;
  Result unlock() override;

  VertexFormat format() const { return format_; }
  uint32_t stride() const { return stride_; }
  bool holds_vertices(int64_t first, int64_t count) const {
    return first >= 0 && first < vertex_count_ && first + count <= vertex_count_;
  }

  // The processor has written the library's buffer, so from now on a lock starts from that.
  void mark_processed() { processed_ = true; }

 private:
  VertexFormat format_;
  uint32_t stride_ = 0;
  uint32_t vertex_count_ = 0;
  bool processed_ = false;
};

class IndexBuffer final : public Buffer {
 public:
  static constexpr bool includes(ResourceKind kind) { return kind == ResourceKind::INDEX_BUFFER; }

  IndexBuffer(ResourceOwner& owner, Pool pool) : Buffer(owner, pool) {}
  Result init(uint32_t byte_size, Format format);

  ResourceKind resource_kind() const override { return ResourceKind::INDEX_BUFFER; }
  // When the push fails the buffer stays locked, so that the runtime can try again.
  Result unlock() override;

  bool has_wide_indices() const { return format_ == Format::INDEX_32; }
  uint32_t index_count() const { return byte_size_ / format_bytes_per_pixel(format_); }
  PwIndexSource index_source() const { return {system_copy(), library_buffer()}; }

 private:
  Format format_ = Format::INDEX_16;
};

}  // namespace tessu
