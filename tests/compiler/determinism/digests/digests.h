// Compiles through the public interface and boils the result down to a number that means the same on every platform.
#pragma once

#include "compiler/include/compiler.h"
#include "tests/models/compiler/test_host.h"
#include "tests/models/tokens/program.h"

namespace tessu::test {

struct Specimen {
  Tokens tokens;
  HostFlags flags;
};

// Fixed-function and random programs by turns. Some are cut short, so that the compile fails half way.
Specimen specimen(uint64_t seed);

uint64_t digest_of(const Tokens& tokens);

class DigestingCompiler {
 public:
  DigestingCompiler();
  ~DigestingCompiler() { compiler_destroy(handle_); }

  // Of the status and, after a success, of all that the result holds.
  uint64_t compile(const Specimen& specimen);

 private:
  TestHost host_;
  CompilerHandle* handle_;
};

}  // namespace tessu::test
