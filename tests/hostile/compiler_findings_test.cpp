// What the compiler's fuzzer has found, shrunk. Each of these once crashed, hung or computed something else.
#include <gtest/gtest.h>

#include "tests/models/hostile/compile_case.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

struct Finding {
  const char* text;
  HostFlags flags = {};
};

const Finding FINDINGS[] = {
    // Not even a header.
    {"unterminated"},
};

TEST(CompilerFindings, StayMended) {
  for (const auto& [text, flags] : FINDINGS) EXPECT_EQ(check_compile({assemble(text), {flags}}), "") << text;
}

}  // namespace
}  // namespace tessu::test
