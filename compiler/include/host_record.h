// What the host tells the compiler about itself, once, when it creates it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace tessu {

enum class TargetKind : uint32_t { NONE = 0, VELKOR = 4 };

enum class HostFileMode : uint32_t { READ = 1, WRITE = 2, UPDATE = 3 };

constexpr uint32_t MAX_INSTRUCTION_LIMIT = 512;

// Every callback receives `user` first. All are required but `message` and `allocate_out`; this compiler calls only
// `allocate` and `free`, and keeps no pointer to the record.
struct CompilerHostRecord {
  uint32_t host_words[2];  // The host's own.
  TargetKind target_kind;
  uint32_t vertex_instruction_limit;  // Outside 1..MAX_INSTRUCTION_LIMIT: the most that the target allows.
  uint32_t pixel_instruction_limit;
  uint32_t reserved[5];
  uint32_t host_revision;
  void* user;
  void* (*allocate)(void* user, size_t size);  // Zero-filled and aligned for any type, or null.
  int (*free)(void* user, void* block);
  int (*query)(void* user, uint32_t key, uint32_t* value);
  void (*message)(void* user, const char* prefix, const char* format, va_list arguments);
  void* (*file_open)(void* user, const char* path, HostFileMode mode);
  int (*file_close)(void* user, void* file);
  size_t (*file_read)(void* user, void* file, void* buffer, size_t count);
  size_t (*file_write)(void* user, void* file, const void* buffer, size_t count);
  void* (*allocate_out)(void* user, size_t size, void** block);
};

#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(CompilerHostRecord) == 84);
static_assert(offsetof(CompilerHostRecord, target_kind) == 8);
static_assert(offsetof(CompilerHostRecord, user) == 44);
static_assert(offsetof(CompilerHostRecord, allocate_out) == 80);
#endif

}  // namespace tessu
