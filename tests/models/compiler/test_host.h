// A host for the compiler that counts the blocks it lends, and can refuse one.
#pragma once

#include "compiler/include/host_record.h"

namespace tessu::test {

class TestHost {
 public:
  TestHost() = default;
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // For the Velkor target, with every required callback.
  CompilerHostRecord record();

  // Refuses one allocation, after granting so many more.
  void fail_allocation(int after = 0) { refused_request_ = requests_ + after; }
  int requests() const { return requests_; }
  int live_blocks() const { return live_blocks_; }

 private:
  int requests_ = 0;
  int refused_request_ = -1;
  int live_blocks_ = 0;
};

}  // namespace tessu::test
