#include "compiler/core/support/arena.h"

#include <cstring>

namespace tessu::compiler {

void* HostAllocator::host_alloc(size_t size) const {
  void* block = allocate(user, size);
  if (!block) recovery->unwind(ErrorCode::OUT_OF_MEMORY);
  return block;
}

void Arena::new_chunk(size_t size) {
  const size_t payload = size > SMALLEST_PAYLOAD ? size : SMALLEST_PAYLOAD;
  newest_ = new (host_->host_alloc(sizeof(Chunk) + payload)) Chunk{newest_};
  next_ = reinterpret_cast<char*>(newest_ + 1);
  end_ = next_ + payload;
}

void Arena::free(void* block) {
  if (!zero_on_free || !block || block != last_) return;
  std::memset(last_, 0, next_ - last_);
  next_ = last_;
}

void Arena::release() {
  while (newest_) host_->host_free(std::exchange(newest_, newest_->older));
  next_ = end_ = last_ = nullptr;
}

}  // namespace tessu::compiler
