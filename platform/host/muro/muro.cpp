/*
 * Backs the memory calls with the host's heap and the C library, settling overflow and empty sizes
 * itself.
 */
#include "platform/include/muro.h"

#include <cstring>

#include "platform/host/system/probe.h"

namespace tessu {

void* mu_malloc(size_t size) { return host::heap_allocate(size); }

void* mu_calloc(size_t count, size_t size) {
  size_t total = 0;
  // A wrapped product would yield a block smaller than the caller counts on.
  if (__builtin_mul_overflow(count, size, &total)) return nullptr;
  void* block = host::heap_allocate(total);
  return block ? std::memset(block, 0, total) : nullptr;
}

void mu_free(void* block) { host::heap_free(block); }

void* mu_memcpy(void* destination, const void* source, size_t size) {
  // memcpy may not be given null pointers, even for zero bytes.
  return size == 0 ? destination : std::memcpy(destination, source, size);
}

void* mu_memset(void* destination, int byte, size_t size) {
  return size == 0 ? destination : std::memset(destination, byte, size);
}

}  // namespace tessu
