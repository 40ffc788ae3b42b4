// Packs the outputs of one class into as few registers as their distinct values need. A value that is exported twice is
// exported once, and the exports of partly filled registers move together. The exports stay separate instructions,
// each where it was, and a copy that takes over some lanes of one stands right behind it.
#pragma once

#include "compiler/core/registers/exported_values.h"

namespace tessu::compiler {

// Fits the interpolated outputs into fewer registers, and leaves a link for each of their lanes in the unit's exports.
// Called with every export, once the sources are linked, for a target that collects its interface declarations.
void pack_interface_declarations(ShaderUnit& unit, const Vector<ExportedValues>& exports);

}  // namespace tessu::compiler
