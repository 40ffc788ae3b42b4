// The shader compiler, as its host sees it: create it, compile any number of programs one at a time, destroy it.
// A failed compile gives back all the memory that it took and leaves the compiler ready for the next.
#pragma once

#include <cstdint>

#include "compiler/include/compile_request.h"
#include "compiler/include/compile_result.h"
#include "compiler/include/host_record.h"

namespace tessu {

enum class CompileStatus : uint32_t {
  OK = 0,
  TOO_MANY_INTERFACE_REGISTERS = 1,
  OUT_OF_MEMORY = 2,
  INVALID_HANDLE = 3,
  INDEX_OUT_OF_RANGE = 4,
  COMPILE_FAILED = 5,  // Too long, out of constant registers, or a declaration is missing.
  RESOURCE_INDEX_TOO_LARGE = 6,
  NESTING_TOO_DEEP = 7,
  TOO_MANY_BOOL_CONSTANTS = 8,
  TOO_MANY_FLOAT_CONSTANTS = 9,
  TOO_MANY_INT_CONSTANTS = 10,
  TOO_MANY_DEPENDENT_FETCHES = 11,
  UNSUPPORTED_TARGET = 12,
  UNSUPPORTED_COMPARE = 13,
  BAD_RELATIVE_ADDRESS = 14,
  MISSING_POSITION_OUTPUT = 15,
  UNSUPPORTED_REGISTER = 16,
  UNSUPPORTED_OPCODE = 17,
  SIZE_TOO_LARGE = 18,
  REGISTER_NOT_FREE = 19,
  OUT_OF_REGISTERS = 20,
  UNREAD_CONDITION = 21,
};

constexpr uint32_t COMPILER_INTERFACE_VERSION = 0x10001;

struct CompilerHandle;

// Null when a required callback, the record or the check pointer is missing, or when the host has no memory. An
// unsupported target kind still gives a handle, whose every compile answers UNSUPPORTED_TARGET.
CompilerHandle* compiler_create(const CompilerHostRecord* host, const void* check, uint32_t version);

CompileStatus compiler_compile(CompilerHandle* handle, const CompileRequest& request, CompileResult& result);

CompileStatus compiler_destroy(CompilerHandle* handle);

}  // namespace tessu
