// Runs a compile result in the executor as a host would, knowing nothing but the result: it loads the constants that
// the result lists, feeds the inputs that its patches and linkage name, and names the exports by its linkage.
#pragma once

#include <string>

#include "compiler/include/compile_result.h"
#include "platform/host/paintwren/microcode/executor.h"
#include "tests/models/values/values.h"

namespace tessu::test {

struct Execution {
  Results results;
  std::string error;          // The executor's, a race with a fetch, or a result that contradicts its own words.
  bool out_of_steps = false;  // The run took more steps than the executor allows, and stopped.
};

// With a pixel program to link to, the interpolants are named by the registers in which that program expects them.
Execution execute(const CompileResult& compiled, const Environment& environment, const CompileResult* pixel = nullptr,
                  host::gpu::Company company = host::gpu::Company::ALONE);

// A counted loop whose count the host works out from the registers that an entry names, as no host here does.
bool leaves_loop_counts_to_host(const CompileResult& compiled);

// What of a run's results a compiled program can show: its words name no stream, and linking drops what is not read.
Results observable(const Results& results, const CompileResult* pixel = nullptr);

// The microcode, the literals and the linkage.
std::string to_string(const CompileResult& compiled);

}  // namespace tessu::test
