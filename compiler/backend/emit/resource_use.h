// Tells the host what an emitted instruction takes from its resource: as what kind of texture, and which channels.
#pragma once

namespace tessu::compiler {

class IrInstruction;

void record_resource_use(const IrInstruction& instruction);

}  // namespace tessu::compiler
