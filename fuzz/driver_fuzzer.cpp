// Sequences of callbacks with arbitrary command buffers.
#include "fuzz/verdict.h"
#include "tests/models/hostile/hostile_runtime.h"

using namespace tessu;

namespace {

// Loaded once and for good, because libFuzzer reads its coverage counters to the last.
const host::Driver* driver;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  test::use_small_screen();
  driver = new host::Driver;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  test::die_on(test::check_callbacks(*driver, bytes, size));
  return 0;
}
