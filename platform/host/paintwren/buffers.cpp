/*
 * Keeps each vertex buffer as host memory with one flag that says whether its cached copy is
 * valid. Contexts hold plain pointers to buffers, so freeing one has to visit all live contexts.
 */
#include <algorithm>

#include "platform/host/paintwren/context.h"

namespace tessu {

using namespace host;

namespace {

constexpr uint32_t LARGEST_BUFFER = 16 << 20;

}  // namespace

PwVbo* pw_vbo_alloc(PwContext*, PwVboUse use, uint32_t size) {
  // A size of exactly 16 MiB still passes.
  if (!admit_call(__func__, use, size) || size > LARGEST_BUFFER) return nullptr;
  auto* buffer = new PwVbo;
  buffer->bytes.resize(size);
  return buffer;
}

// Clears the pointer in every attachment before the delete, so that later draws find null there.
void pw_vbo_free(PwContext*, PwVbo* buffer) {
  admit_call(__func__);
  for (PwContext* context : live_contexts()) {
    for (Attachment& attachment : context->bindings.attachments) {
      if (attachment.attribute.buffer == buffer) attachment.attribute.buffer = nullptr;
    }
  }
  delete buffer;
}

int pw_vbo_cache_buffer(PwContext*, PwVbo* buffer, const void* client_copy) {
  if (!admit_call(__func__)) return -1;
  // Reads as many bytes as the buffer holds, so the client's copy must be at least that long.
  std::copy_n(static_cast<const uint8_t*>(client_copy), buffer->bytes.size(), buffer->bytes.begin());
  buffer->cache_valid = true;
  return 0;
}

bool pw_vbo_cache_valid(PwVbo* buffer) { return buffer->cache_valid; }

void pw_vbo_cache_invalidate(PwVbo* buffer, uint32_t offset, uint32_t size) {
  admit_call(__func__, offset, size);
  buffer->cache_valid = false;
}

void pw_vbo_sync_client_buffer(PwVbo* buffer, void* client_copy, uint32_t size) {
  admit_call(__func__, size);
  // Copies the other way, limited to the shorter of the two.
  std::copy_n(buffer->bytes.begin(), std::min<size_t>(size, buffer->bytes.size()), static_cast<uint8_t*>(client_copy));
}

// Draws go by the stride in each attribute record.
void pw_vbo_setelements_stride(PwVbo*, uint32_t stride) { admit_call(__func__, stride); }

}  // namespace tessu
