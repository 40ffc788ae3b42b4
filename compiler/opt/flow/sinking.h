// Places the texture fetches of a pixel program. A fetch needs its neighbouring pixels to run with it, so it first
// leaves the conditional code that it does not depend on; one that only an arm of an if needs then sinks into that arm.
// Needs SSA form with dominators, and the ifs marked by mark_if_regions.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void hoist_to_first_block(ShaderUnit& unit);

// What computes the fetch's coordinates goes into an ANY block at the head of the arm, and each path that avoids the
// arm gets a MIRROR block to stand for it.
void sink_into_if_arms(ShaderUnit& unit);

}  // namespace tessu::compiler
