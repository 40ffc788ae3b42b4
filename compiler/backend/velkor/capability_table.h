// Which unit of the Velkor processor runs each opcode, and how.
#pragma once

#include "compiler/core/opcodes/opcode_info.h"

namespace tessu::compiler {

// Entry n describes opcode n. The processor knows no opcode beyond the table.
Span<const OpcodeCapabilityEntry> velkor_capabilities();

}  // namespace tessu::compiler
