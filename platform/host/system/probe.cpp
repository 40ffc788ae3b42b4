#include "platform/host/system/probe.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

namespace tessu::host {
namespace {

// More than the handheld could give.
constexpr size_t LARGEST_BLOCK = 64 << 20;
// Fresh memory is never zero by luck.
constexpr int UNINITIALISED_BYTE = 0xcd;

class Countdown {
 public:
  void start(uint32_t successes) { successes_ = successes; }
  bool is_running() const { return successes_.has_value(); }
  bool cancel() { return std::exchange(successes_, std::nullopt).has_value(); }
  // Fires once. After start(2), two calls find 2 and 1 and give false; the third finds 0, and
  // cancel() empties the count so that later calls succeed.
  bool strikes() { return is_running() && (*successes_)-- == 0 && cancel(); }

 private:
  std::optional<uint32_t> successes_;
};

struct Probe {
  bool logging = false;
  std::vector<std::string> calls;
  std::string failing_function;
  Countdown call_failure;
  Countdown allocation_failure;
  size_t live = 0;
  size_t heap_requests = 0;
  std::string debug_output;
} probe;

std::string describe_call(const char* function, const std::vector<double>& arguments) {
  std::ostringstream text;
  // Ten digits write any uint32_t in full, where the default six would turn 4294967295 into
  // 4.29497e+09.
  text.precision(10);
  text << function << '(';
  for (size_t i = 0; i < arguments.size(); ++i) text << (i == 0 ? "" : ", ") << arguments[i];
  text << ')';
  return text.str();
}

}  // namespace

void start_call_log() {
  probe.calls.clear();
  probe.logging = true;
}

std::vector<std::string> take_call_log() {
  probe.logging = false;
  return std::exchange(probe.calls, {});
}

void fail_call(const std::string& function, uint32_t successes) {
  probe.failing_function = function;
  probe.call_failure.start(successes);
}

void fail_allocation(uint32_t successes) { probe.allocation_failure.start(successes); }

bool cancel_failures() {
  // Cancelled in a statement of its own, because || skips its right side when the left is true,
  // and one failure would stay armed.
  const bool call_was_due = probe.call_failure.cancel();
  return probe.allocation_failure.cancel() || call_was_due;
}

size_t live_allocations() { return probe.live; }
size_t heap_requests() { return probe.heap_requests; }
std::string take_debug_output() { return std::exchange(probe.debug_output, {}); }

void* heap_allocate(size_t size) {
  ++probe.heap_requests;
  // The countdown is asked first, so a request that is too large also uses up a success.
  if (probe.allocation_failure.strikes() || size > LARGEST_BLOCK) return nullptr;
  void* block = std::malloc(size);
  if (!block) return nullptr;
  count_acquired();
  return std::memset(block, UNINITIALISED_BYTE, size);
}

void heap_free(void* block) {
  // Null was never counted as acquired, so it must not lower the count.
  if (block) count_released();
  std::free(block);
}

void count_acquired() { ++probe.live; }
void count_released() { --probe.live; }
void write_debug_output(const char* text) { probe.debug_output += text; }

bool is_watching_calls() { return probe.logging || probe.call_failure.is_running(); }

bool admit_watched_call(const char* function, const std::vector<double>& arguments) {
  if (probe.logging) probe.calls.push_back(describe_call(function, arguments));
  // The name is compared first, so only calls of the chosen function use up successes.
  return probe.failing_function != function || !probe.call_failure.strikes();
}

}  // namespace tessu::host
