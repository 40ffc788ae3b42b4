// The fatal path: any step of a compile may give up by jumping straight back to the compile's recovery point.
// No destructor runs on the way, which is why all that a compile makes is arena-owned and trivially destructible.
#pragma once

#include <cassert>
#include <csetjmp>

namespace tessu::compiler {

enum class ErrorCode {
  NONE = 0,
  INTERFACE_LIMIT = 1,
  OUT_OF_MEMORY = 2,
  OUT_OF_REGISTERS = 3,
  PROGRAM_TOO_LONG = 4,
  RESOURCE_LIMIT = 5,
  NESTING_TOO_DEEP = 6,
  BOOL_CONSTANT_LIMIT = 7,
  FLOAT_CONSTANT_LIMIT = 8,
  INT_CONSTANT_LIMIT = 9,
  OUT_OF_CONSTANT_REGISTERS = 10,
  SCHEDULER_LIMIT = 11,
  UNKNOWN_TARGET = 12,
  UNSUPPORTED = 13,
  NO_COMPARE_LOWERING = 14,
  BAD_RELATIVE_ADDRESS = 15,
  NO_POSITION_OUTPUT = 16,
  NO_THREAD_ID = 17,
  MALFORMED_PROGRAM = 18,
  SIZE_OVERFLOW = 19,
  REGISTER_TAKEN = 20,
  UNREAD_CONDITION = 21,
  MISSING_DECLARATION = 24,
};

class RecoveryPoint {
 public:
  // Runs the work, and answers the code that it gave up with, or NONE when it came to its end.
  template <typename Work>
  ErrorCode run(Work&& work) {
    error_ = ErrorCode::NONE;
    armed_ = true;
    if (setjmp(buffer_) == 0) work();
    armed_ = false;
    return error_;
  }

  [[noreturn]] void unwind(ErrorCode code) {
    assert(armed_);
    error_ = code;
    std::longjmp(buffer_, 1);
  }

 private:
  std::jmp_buf buffer_{};
  bool armed_ = false;
  ErrorCode error_ = ErrorCode::NONE;
};

}  // namespace tessu::compiler
