// The maker's memory library.
#pragma once

#include <cstddef>

namespace tessu {

extern "C" {
// C linkage keeps these names unmangled despite the namespace, so they bind to the library's plain
// symbols.
void* mu_malloc(size_t size);
void* mu_calloc(size_t count, size_t size);
void mu_free(void* block);
void* mu_memcpy(void* destination, const void* source, size_t size);
void* mu_memset(void* destination, int byte, size_t size);
}

}  // namespace tessu
