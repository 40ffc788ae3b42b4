/*
 * Hands out memory by moving next_ towards end_ in the newest chunk, with older chunks linked
 * behind it for release. Memory given back for reuse is cleared first, which keeps the promise
 * that blocks read as zero.
 */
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
  char* const block = static_cast<char*>(host_->host_alloc(sizeof(Chunk) + payload));
  newest_ = new (block) Chunk{newest_, block + sizeof(Chunk) + payload};
  next_ = reinterpret_cast<char*>(newest_ + 1);
  end_ = newest_->end;
}

void Arena::free(void* block) {
  if (!zero_on_free || !block || block != last_) return;
  std::memset(last_, 0, next_ - last_);
  next_ = last_;
}

Arena::Mark Arena::mark() const {
  Mark mark;
  mark.chunk = newest_;
  mark.next = next_;
  return mark;
}

Arena::Mark Arena::mark_for_repeated_work() {
  // With fewer than 6120 bytes left, a fresh chunk is opened before the mark is taken, so the
  // chunk outlives each return to it.
  if (static_cast<size_t>(end_ - next_) < ROOM_AFTER_MARK) new_chunk(SMALLEST_PAYLOAD);
  return mark();
}

void Arena::release_to(const Mark& mark) {
  if (!mark.chunk) return release();
  char* used_end = next_;
  while (newest_ != mark.chunk) {
    host_->host_free(std::exchange(newest_, newest_->older));
    // How far an older chunk was filled is not recorded, so it is cleared to its end.
    used_end = newest_->end;
  }
  std::memset(mark.next, 0, used_end - mark.next);
  next_ = mark.next;
  end_ = newest_->end;
  last_ = nullptr;
}

void Arena::release() {
  while (newest_) host_->host_free(std::exchange(newest_, newest_->older));
  next_ = end_ = last_ = nullptr;
}

}  // namespace tessu::compiler
