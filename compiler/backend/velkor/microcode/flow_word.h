// Control-flow words. An exec word runs a clause of ALU and fetch words, which it addresses in units of their size;
// every other word names its target by its index among the flow words.
#pragma once

#include "compiler/backend/velkor/microcode/machine_word.h"

namespace tessu::compiler::velkor {

enum class FlowOpcode : uint8_t {
  NOP = 0,
  EXEC = 1,
  EXEC_END = 2,
  LOOP_START = 7,
  LOOP_END = 8,
  CALL = 9,
  RETURN = 10,
  JUMP = 11,
  ALLOCATE = 12,
};

enum class ExportKind : uint8_t { POSITION = 1, PARAMETERS_OR_COLOUR = 2, MEMORY = 3 };

namespace flow {

using Operation = Field<1, 12, 4>;

using ClauseAddress = Field<0, 0, 12>;
using ClauseLength = Field<0, 12, 4>;
using ClauseSlots = Field<0, 16, 12>;  // Two bits for each word.
constexpr int MAX_CLAUSE_LENGTH = 6;
constexpr uint32_t SLOT_FETCHES = 1;
constexpr uint32_t SLOT_WAITS = 2;  // For the results of all earlier fetches.

using Target = Field<0, 0, 13>;
using Unconditional = Field<0, 13, 1>;
using Forwards = Field<1, 1, 1>;
using Boolean = Field<1, 2, 8>;
using Condition = Field<1, 10, 1>;

using Repeats = Field<0, 13, 1>;  // Leaves the index of the enclosing loop in place.
using LoopConstant = Field<0, 16, 5>;
using LeavesEarly = Field<0, 21, 1>;  // When the predicate equals the condition.

using LastExport = Field<0, 0, 3>;
using Exports = Field<1, 9, 2>;

}  // namespace flow

constexpr FlowWord flow_word(FlowOpcode opcode) { return FlowWord().set<flow::Operation>(opcode); }
constexpr FlowOpcode opcode_of(const FlowWord& word) { return static_cast<FlowOpcode>(word.get<flow::Operation>()); }

}  // namespace tessu::compiler::velkor
