/*
 * Lends the compiler zeroed memory through plain callbacks and keeps count of it, while the query
 * and file callbacks are stubs. The callbacks find their host through the user pointer, so the
 * host must outlive whatever uses the record.
 */
#include "tests/models/compiler/test_host.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

namespace tessu::test {

CompilerHostRecord TestHost::record() {
  CompilerHostRecord record{};
  record.target_kind = TargetKind::VELKOR;
  record.user = this;
  record.allocate = [](void* user, size_t size) { return static_cast<TestHost*>(user)->lend(size); };
  record.free = [](void* user, void* block) {
    static_cast<TestHost*>(user)->take_back(block);
    return 0;
  };
  record.query = [](void*, uint32_t, uint32_t*) { return 0; };
  record.file_open = [](void*, const char*, HostFileMode) -> void* { return nullptr; };
  record.file_close = [](void*, void*) { return 0; };
  record.file_read = [](void*, void*, void*, size_t) { return size_t{0}; };
  record.file_write = [](void*, void*, const void*, size_t) { return size_t{0}; };
  return record;
}

void* TestHost::lend(size_t size) {
  // Refused requests count too, so just one is refused. After 5 requests, fail_allocation(2) sets
  // 7: numbers 5 and 6 are granted and 7 is not.
  if (requests_++ == refused_request_) return nullptr;
  void* block = std::calloc(size, 1);
  if (!block) return nullptr;
  ++live_blocks_;
  // take_back is given no size, so both sides ask the block itself and their sums agree.
  live_bytes_ += malloc_usable_size(block);
  peak_bytes_ = std::max(peak_bytes_, live_bytes_);
  return block;
}

void TestHost::take_back(void* block) {
  --live_blocks_;
  live_bytes_ -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace tessu::test
