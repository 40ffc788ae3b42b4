// A host for the compiler that counts the blocks and bytes that it lends, and can refuse one.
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
  // The most that has been out on loan at one time.
  size_t peak_bytes() const { return peak_bytes_; }

 private:
  void* lend(size_t size);
  void take_back(void* block);

  int requests_ = 0;
  int refused_request_ = -1;
  int live_blocks_ = 0;
  size_t live_bytes_ = 0;
  size_t peak_bytes_ = 0;
};

}  // namespace tessu::test
