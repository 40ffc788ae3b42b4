#include <benchmark/benchmark.h>
#include <malloc.h>

#include <climits>

int main(int argc, char** argv) {
  // The heap keeps its pages, as a running application's does. Left to itself the C library would hand them back after
  // every compile, and most of the time measured would be the kernel's, mapping them again.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
