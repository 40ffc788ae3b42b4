/*
 * Carries out the system calls on the host: memory and debugger text go to the probe, and files to
 * the C library. It also holds the word that a library's start-up code leaves about its attach,
 * which must be read before the next attach replaces it.
 */
#include "platform/include/system.h"

#include <cstdio>

#include "platform/host/system/loader.h"
#include "platform/host/system/probe.h"

namespace tessu {
namespace {

bool attach_refused = false;

// A SysFile pointer is a FILE pointer under another type, and has to be cast back before use.
std::FILE* stream_of(SysFile* file) { return reinterpret_cast<std::FILE*>(file); }
SysFile* file_of(std::FILE* stream) { return reinterpret_cast<SysFile*>(stream); }

}  // namespace

void* sys_alloc(size_t size) { return host::heap_allocate(size); }
void sys_free(void* block) { host::heap_free(block); }

void sys_debug_output(const char* text) { host::write_debug_output(text); }
void sys_report_invalid_argument() { host::admit_call(__func__); }

SysFile* sys_file_open(const char* path, const char* mode) { return file_of(std::fopen(path, mode)); }
bool sys_file_close(SysFile* file) { return file && std::fclose(stream_of(file)) == 0; }
// Elements of one byte make the result a count of bytes, also when a read stops short.
size_t sys_file_read(SysFile* file, void* buffer, size_t count) {
  return std::fread(buffer, 1, count, stream_of(file));
}
size_t sys_file_write(SysFile* file, const void* buffer, size_t count) {
  return std::fwrite(buffer, 1, count, stream_of(file));
}
SysFile* sys_standard_output() { return file_of(stdout); }

void sys_disable_thread_notifications(SysModule*) { host::admit_call(__func__); }

void host::report_attach(bool accepted) { attach_refused = !accepted; }
bool host::last_attach_was_refused() { return attach_refused; }

}  // namespace tessu
