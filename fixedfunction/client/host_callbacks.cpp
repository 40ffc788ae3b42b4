/*
 * Implements the calls through which the compiler gets memory, prints messages and handles files.
 * client_host_record gathers them into the record that the compiler is created with. The callbacks
 * keep no state between calls, and none of them makes use of the user pointer. format_message also
 * serves the program listings.
 */
#include "fixedfunction/client/host_callbacks.h"

#include <cstdio>
#include <cstring>

#include "platform/include/muro.h"
#include "platform/include/system.h"

namespace tessu::fft {
namespace {

constexpr uint32_t HOST_REVISION = 2;

// Reports the misuse and answers with the zero of the caller's type: a null file, or a count of 0.
template <typename Result>
Result invalid_argument() {
  sys_report_invalid_argument();
  return {};
}

// The block comes zeroed from the memory library, and has to go back through client_free, which
// returns it there.
void* client_alloc(void*, size_t size) { return mu_calloc(size, 1); }

// The block is given both as the return value and through `block`, so a failed allocation shows as
// null in both.
void* client_alloc_out(void* user, size_t size, void** block) { return *block = client_alloc(user, size); }

int client_free(void*, void* block) {
  mu_free(block);
  return 0;
}

// Each query gets the same answer, a value of 0, whatever is asked.
int client_query(void*, uint32_t, uint32_t* value) {
  *value = 0;
  return 0;
}

void client_message(void*, const char* prefix, const char* format, va_list arguments) {
  // The formatted line is a temporary that lasts until the end of this statement, long enough for
  // the call.
  sys_debug_output(format_message(prefix, format, arguments).data());
  sys_debug_output("\n");
}

void* client_file_open(void*, const char* path, HostFileMode mode) {
  switch (mode) {
    case HostFileMode::READ: return sys_file_open(path, "r");
    case HostFileMode::WRITE: return sys_file_open(path, "w");
    case HostFileMode::UPDATE: return sys_file_open(path, "r+");
    default: return invalid_argument<void*>();
  }
}

int client_file_close(void*, void* file) {
  if (file == nullptr) return invalid_argument<int>();
  return sys_file_close(static_cast<SysFile*>(file)) ? 1 : 0;
}

size_t client_file_read(void*, void* file, void* buffer, size_t count) {
  if (file == nullptr || buffer == nullptr) return invalid_argument<size_t>();
  return sys_file_read(static_cast<SysFile*>(file), buffer, count);
}

size_t client_file_write(void*, void* file, const void* buffer, size_t count) {
  if (file == nullptr || buffer == nullptr) return invalid_argument<size_t>();
  return sys_file_write(static_cast<SysFile*>(file), buffer, count);
}

}  // namespace

CompilerHostRecord client_host_record(void* user) {
  // Fields that are not set below stay zero or null.
  CompilerHostRecord host{};
  host.host_words[0] = ~0u;
  host.target_kind = compiler_target_kind(VELKOR_CHIP_CODE);
  host.host_revision = HOST_REVISION;
  host.user = user;
  host.allocate = client_alloc;
  host.free = client_free;
  host.query = client_query;
  host.message = client_message;
  host.file_open = client_file_open;
  host.file_close = client_file_close;
  host.file_read = client_file_read;
  host.file_write = client_file_write;
  host.allocate_out = client_alloc_out;
  return host;
}

MessageLine format_message(const char* prefix, const char* format, va_list arguments) {
  MessageLine line{};
  // strncpy adds no terminator when the prefix fills the space, but the last byte of the zeroed
  // line is never written and ends the string.
  std::strncpy(line.data(), prefix, line.size() - 1);
  const size_t length = std::strlen(line.data());
  // A prefix of 10 characters leaves 246 bytes, which is 245 characters and the terminator. A
  // prefix that fills the line leaves one byte, and the message is dropped.
  std::vsnprintf(line.data() + length, line.size() - length, format, arguments);
  return line;
}

}  // namespace tessu::fft
