// The operating system's core services: memory, the debugger's output, files and the loading of libraries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessu {

struct SysFile;
struct SysModule;

enum class LibraryEvent : uint32_t { PROCESS_DETACH = 0, PROCESS_ATTACH = 1, THREAD_ATTACH = 2, THREAD_DETACH = 3 };

extern "C" {

// The system allocator. The block is not cleared; null when memory has run out.
void* sys_alloc(size_t size);
void sys_free(void* block);

void sys_debug_output(const char* text);
void sys_report_invalid_argument();

// The mode is "r", "w" or "r+". Reads and writes give the number of bytes moved.
SysFile* sys_file_open(const char* path, const char* mode);
bool sys_file_close(SysFile* file);
size_t sys_file_read(SysFile* file, void* buffer, size_t count);
size_t sys_file_write(SysFile* file, const void* buffer, size_t count);
SysFile* sys_standard_output();

void sys_disable_thread_notifications(SysModule* module);
}

// The library defines this and the system calls it. Answering 0 to an attach refuses the load.
int driver_attach_detach(SysModule* module, LibraryEvent reason, void* reserved);

}  // namespace tessu
