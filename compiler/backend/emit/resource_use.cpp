/*
 * Passes the resource use of one instruction on to the compiler's records, and ignores
 * instructions that read no resource.
 */
#include "compiler/backend/emit/resource_use.h"

#include "compiler/core/context/result_writers.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void record_resource_use(const IrInstruction& instruction) {
  if (!instruction.info().has(OpcodeInfo::READS_RESOURCE)) return;
  ShaderCompiler& compiler = instruction.unit().compiler();
  const int resource = instruction.fetch().resource_index;

  // Such an opcode does not settle the kind of texture, so none is marked, but its use and
  // channels still count.
  if (!instruction.info().has(OpcodeInfo::ANY_RESOURCE_KIND)) {
    mark_resource_kind_used(compiler, fetch_dimension(instruction), resource);
  }
  count_resource_use(compiler, resource);
  for (int lane : instruction.written_lanes()) mark_resource_channel_used(compiler, lane, resource);
}

}  // namespace tessu::compiler
