// What the lanes of an interface register carry, by the way in which the program names it.
#pragma once

#include "compiler/core/ir/attributes.h"
#include "compiler/include/il/controls.h"
#include "compiler/include/il/register_types.h"
#include "compiler/include/linkage.h"

namespace tessu::compiler {

// Both answer nothing but GENERIC for a register that has no meaning of its own.
InterfaceCode map_input_register_type(il::RegisterType type);
InterfaceCode register_file_mapped_code(RegisterFile file);

// What a declaration's usage, which must be below il::USAGE_COUNT, says that a lane carries.
InterfaceCode map_input_usage(il::Usage usage);

// The usage under which the linkage records list a code.
LinkageUsage map_interface_code(InterfaceCode code);

}  // namespace tessu::compiler
