// Arbitrary token streams from an arbitrary host. shrink_finding turns what it finds into a short program.
#include <algorithm>

#include "fuzz/mutations.h"
#include "fuzz/verdict.h"

using namespace tessu::test;

namespace {

// One that does not fit is cut off, and so becomes a program without an end.
size_t store(const CompileCase& compile, uint8_t* bytes, size_t capacity) {
  const std::vector<uint8_t> whole = compile.bytes();
  const size_t size = std::min(whole.size(), capacity);
  std::copy_n(whole.begin(), size, bytes);
  return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  die_on(check_compile(CompileCase::from_bytes(bytes, size)));
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* bytes, size_t size, size_t capacity, unsigned seed) {
  CompileCase compile = CompileCase::from_bytes(bytes, size);
  Random random(seed);
  mutate(compile, random);
  return store(compile, bytes, capacity);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* first, size_t first_size, const uint8_t* second,
                                            size_t second_size, uint8_t* bytes, size_t capacity, unsigned seed) {
  CompileCase compile = CompileCase::from_bytes(first, first_size);
  Random random(seed);
  splice(compile.tokens, CompileCase::from_bytes(second, second_size).tokens, random);
  return store(compile, bytes, capacity);
}
