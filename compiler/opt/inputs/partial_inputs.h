// Lets inputs that use only some of their lanes, and are interpolated alike, share one register:
//
//   declare a.xy; declare b.z   ->   declare m.xyz; a.xy = m.xy; b.z = m.z
//
// Needs SSA form with narrowed channels. An input that an index can reach, or that has its register already, stays.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void merge_partial_interfaces(ShaderUnit& unit);

}  // namespace tessu::compiler
