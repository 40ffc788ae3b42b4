// A test's view into the stand-ins: the calls that they receive, what is still allocated, and failures on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessu::host {

// Calls are written down as "pw_scissor(1, 0, 0, 240, 320)": numbers only, without handles and addresses.
void start_call_log();
std::vector<std::string> take_call_log();

// Makes one call fail: the next of the given function, or the next allocation, after letting some succeed.
void fail_call(const std::string& function, uint32_t successes = 0);
void fail_allocation(uint32_t successes = 0);
// Withdraws a failure that has not happened yet, and says whether there was one.
bool cancel_failures();

// Blocks of memory, library objects, open devices and opens of the device library that have not been given back.
size_t live_allocations();
// How often the system allocator and the memory library have been asked for a block.
size_t heap_requests();

// Everything written to the debugger since the last call.
std::string take_debug_output();

// The rest is for the stand-ins themselves.

void* heap_allocate(size_t size);
void heap_free(void* block);
void count_acquired();
void count_released();
void write_debug_output(const char* text);

// A base for objects that live_allocations() counts.
struct Counted {
  Counted() { count_acquired(); }
  Counted(const Counted&) = delete;
  ~Counted() { count_released(); }
};

bool is_watching_calls();
bool admit_watched_call(const char* function, const std::vector<double>& arguments);

// Opens every function of a stand-in. False: the call is to fail.
template <typename... Numbers>
bool admit_call(const char* function, Numbers... arguments) {
  return !is_watching_calls() || admit_watched_call(function, {static_cast<double>(arguments)...});
}

}  // namespace tessu::host
