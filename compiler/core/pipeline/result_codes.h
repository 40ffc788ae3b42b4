// How the reasons for which a compile ends are told to the host.
#pragma once

#include "compiler/core/support/fatal.h"
#include "compiler/include/compiler.h"

namespace tessu::compiler {

// Translates the ErrorCode with which a compile ended into the CompileStatus that the host reads.
// It keeps no state, so the answer depends on the argument alone. The two enums do not always use
// the same name for a reason, so a status has to be looked up here and not inferred from the
// spelling of the code.
constexpr CompileStatus map_result_code(ErrorCode error) {
  switch (error) {
    case ErrorCode::NONE: return CompileStatus::OK;
    case ErrorCode::INTERFACE_LIMIT: return CompileStatus::TOO_MANY_INTERFACE_REGISTERS;
    case ErrorCode::OUT_OF_MEMORY: return CompileStatus::OUT_OF_MEMORY;
    case ErrorCode::OUT_OF_REGISTERS: return CompileStatus::OUT_OF_REGISTERS;
    case ErrorCode::RESOURCE_LIMIT: return CompileStatus::RESOURCE_INDEX_TOO_LARGE;
    case ErrorCode::NESTING_TOO_DEEP: return CompileStatus::NESTING_TOO_DEEP;
    case ErrorCode::BOOL_CONSTANT_LIMIT: return CompileStatus::TOO_MANY_BOOL_CONSTANTS;
    case ErrorCode::FLOAT_CONSTANT_LIMIT: return CompileStatus::TOO_MANY_FLOAT_CONSTANTS;
    case ErrorCode::INT_CONSTANT_LIMIT: return CompileStatus::TOO_MANY_INT_CONSTANTS;
    case ErrorCode::SCHEDULER_LIMIT: return CompileStatus::TOO_MANY_DEPENDENT_FETCHES;
    case ErrorCode::UNKNOWN_TARGET: return CompileStatus::UNSUPPORTED_TARGET;
    // constant_register_operand raises this code for a constant register that can be given no
    // entry definition.
    case ErrorCode::UNSUPPORTED: return CompileStatus::INDEX_OUT_OF_RANGE;
    case ErrorCode::NO_COMPARE_LOWERING: return CompileStatus::UNSUPPORTED_COMPARE;
    case ErrorCode::BAD_RELATIVE_ADDRESS: return CompileStatus::BAD_RELATIVE_ADDRESS;
    case ErrorCode::NO_POSITION_OUTPUT: return CompileStatus::MISSING_POSITION_OUTPUT;
    case ErrorCode::NO_THREAD_ID: return CompileStatus::UNSUPPORTED_REGISTER;
    case ErrorCode::MALFORMED_PROGRAM: return CompileStatus::UNSUPPORTED_OPCODE;
    case ErrorCode::SIZE_OVERFLOW: return CompileStatus::SIZE_TOO_LARGE;
    case ErrorCode::REGISTER_TAKEN: return CompileStatus::REGISTER_NOT_FREE;
    case ErrorCode::UNREAD_CONDITION: return CompileStatus::UNREAD_CONDITION;
    // Takes any code without a case of its own. Because of it, compilers that warn of unhandled
    // enumerators stay quiet when a code is added.
    default: return CompileStatus::COMPILE_FAILED;
  }
}

}  // namespace tessu::compiler
