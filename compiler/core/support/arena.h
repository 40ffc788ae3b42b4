// The compiler's memory: bump allocators over chunks from the host, given back all at once.
// Memory from an arena reads as zero, and running out of it ends the compile, so no caller ever sees a null block.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "compiler/core/support/fatal.h"

namespace tessu::compiler {

struct HostAllocator {
  void* user = nullptr;
  void* (*allocate)(void* user, size_t size) = nullptr;  // zero-filled, or null
  int (*free)(void* user, void* block) = nullptr;
  RecoveryPoint* recovery = nullptr;

  // A zero-filled block; unwinds with OUT_OF_MEMORY when the host has none.
  void* host_alloc(size_t size) const;
  void host_free(void* block) const { free(user, block); }
};

class Arena {
 public:
  explicit Arena(const HostAllocator& host) : host_(&host) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* alloc(size_t size) {
    size = (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    if (size > static_cast<size_t>(end_ - next_)) new_chunk(size);
    last_ = next_;
    next_ += size;
    return last_;
  }

  template <typename T, typename... Arguments>
  T& make(Arguments&&... arguments) {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= ALIGNMENT);
    return *new (alloc(sizeof(T))) T(std::forward<Arguments>(arguments)...);
  }

  // Room for count objects that the caller constructs.
  template <typename T>
  T* reserve(size_t count) {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= ALIGNMENT);
    if (count > LARGEST_BLOCK / sizeof(T)) host_->recovery->unwind(ErrorCode::OUT_OF_MEMORY);
    return static_cast<T*>(alloc(count * sizeof(T)));
  }

  template <typename T>
  T* make_array(size_t count) {
    T* array = reserve<T>(count);
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
      for (size_t i = 0; i < count; ++i) new (array + i) T();
    }
    return array;
  }

  // Takes the block back if it is the latest one and zero_on_free is set. Any other block waits for release().
  void free(void* block);
  void release();

  // A point to come back to: what was allocated after it is given back, and reads as zero when allocated again. Only
  // for work whose every block, and every growth of an older vector, dies before the return.
  class Mark {
    friend class Arena;
    const void* chunk = nullptr;
    char* next = nullptr;
  };
  Mark mark() const;
  // The same with room after it, so that small work done again and again from the mark does not take and give back a
  // chunk each time.
  Mark mark_for_repeated_work();
  void release_to(const Mark& mark);

  bool zero_on_free = false;

 private:
  static constexpr size_t ALIGNMENT = 8;
  static constexpr size_t SMALLEST_PAYLOAD = 12240;
  static constexpr size_t ROOM_AFTER_MARK = SMALLEST_PAYLOAD / 2;
  static constexpr size_t LARGEST_BLOCK = size_t{1} << 30;

  struct alignas(ALIGNMENT) Chunk {
    Chunk* older;
    char* end;
  };

  void new_chunk(size_t size);

  const HostAllocator* host_;
  Chunk* newest_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  char* last_ = nullptr;
};

}  // namespace tessu::compiler
