#include "tests/models/compiler/test_host.h"

#include <cstdlib>

namespace tessu::test {

CompilerHostRecord TestHost::record() {
  CompilerHostRecord record{};
  record.target_kind = TargetKind::VELKOR;
  record.user = this;
  record.allocate = [](void* user, size_t size) -> void* {
    TestHost& host = *static_cast<TestHost*>(user);
    if (host.requests_++ == host.refused_request_) return nullptr;
    ++host.live_blocks_;
    return std::calloc(size, 1);
  };
  record.free = [](void* user, void* block) {
    --static_cast<TestHost*>(user)->live_blocks_;
    std::free(block);
    return 0;
  };
  record.query = [](void*, uint32_t, uint32_t*) { return 0; };
  record.file_open = [](void*, const char*, HostFileMode) -> void* { return nullptr; };
  record.file_close = [](void*, void*) { return 0; };
  record.file_read = [](void*, void*, void*, size_t) { return size_t{0}; };
  record.file_write = [](void*, void*, const void*, size_t) { return size_t{0}; };
  return record;
}

}  // namespace tessu::test
