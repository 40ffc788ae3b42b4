// A write to a memory stream: the allocation, the address and the data, each ordered after those before it.
//
//   ADDR = index.x * (0, 1, 0, 0) + the stream's address, which the host supplies
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

struct MemoryExport {
  IrOperand index;  // of the element; the channel is always x
  IrOperand value;
  Lanes lanes = ALL_LANES;
  int stream = 0;
  int data_register = 0;  // in file MEM
};

// Before SSA construction.
void append_memory_export(Block& block, const MemoryExport& store);

}  // namespace tessu::compiler
