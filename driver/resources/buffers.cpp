/*
 * Keeps the two copies of a buffer in step. A lock hands out the system copy and an unlock pushes
 * all of it to the render library, whatever range was locked. Vertex data that the processor has
 * written travels the other way at the next lock.
 */
#include "driver/resources/buffers.h"

#include "driver/state/vertex_layout.h"
#include "platform/include/muro.h"

namespace tessu {

Buffer::~Buffer() {
  if (library_buffer_) pw_vbo_free(library(), library_buffer_);
  mu_free(system_copy_);
}

Result Buffer::allocate(uint32_t byte_size) {
  if (byte_size == 0 || byte_size > MAX_BYTE_SIZE) return Result::E_FAIL;
  byte_size_ = byte_size;
  system_copy_ = static_cast<uint8_t*>(mu_malloc(byte_size));
  library_buffer_ = pw_vbo_alloc(library(), PwVboUse::GEOMETRY, byte_size);
  // If only one allocation succeeded, the destructor frees it once the caller destroys the buffer.
  return system_copy_ && library_buffer_ ? Result::OK : Result::E_OUTOFMEMORY;
}

Result Buffer::lock(const LockRange& range, PwAccess, LockedData& locked) {
  // With 64 bytes, offset 63 is accepted and 64 refused.
  if (range.offset >= byte_size_) return Result::HR_DRIVER_INVALID_CALL;
  if (locked_) return Result::HR_ALREADY_LOCKED;
  locked = {static_cast<int32_t>(byte_size_), system_copy_ + range.offset};
  locked_ = true;
  return Result::OK;
}

Result Buffer::push() {
  return pw_vbo_cache_buffer(library(), library_buffer_, system_copy_) ? Result::E_FAIL : Result::OK;
}

Result VertexBuffer::init(uint32_t byte_size, VertexFormat format) {
  if (!validate_vertex_format(format)) return Result::E_FAIL;
  format_ = format;
  stride_ = vertex_size(format);
  // Rounds down: 100 bytes at a stride of 24 hold 4 vertices, and the last 4 bytes do not count.
  vertex_count_ = byte_size / stride_;
  return allocate(byte_size);
}

Result VertexBuffer::lock(const LockRange& range, PwAccess access, LockedData& locked) {
  const Result result = Buffer::lock(range, access, locked);
  // Without this, the unlock would push stale data over the processed vertices.
  if (!failed(result) && processed_) pw_vbo_sync_client_buffer(library_buffer(), system_copy(), byte_size_);
  return result;
}

Result VertexBuffer::unlock() {
  if (!locked_) return Result::HR_DRIVER_INVALID_CALL;
  if (pw_vbo_cache_valid(library_buffer())) pw_vbo_cache_invalidate(library_buffer(), 0, byte_size_);
  const Result pushed = push();
  pw_vbo_setelements_stride(library_buffer(), stride_);
  // Cleared even when the push failed, unlike in an index buffer.
  locked_ = false;
  return pushed;
}

Result IndexBuffer::init(uint32_t byte_size, Format format) {
  if (!is_index_format(format)) return Result::E_FAIL;
  format_ = format;
  return allocate(byte_size);
}

Result IndexBuffer::unlock() {
  if (!locked_) return Result::HR_DRIVER_INVALID_CALL;
  const Result pushed = push();
  // While this stays true, a new lock gets HR_ALREADY_LOCKED.
  locked_ = failed(pushed);
  return pushed;
}

}  // namespace tessu
