// What the modifiers and the computing opcodes of the token language mean, as pure functions of lanes.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "tests/models/tokens/estimate.h"
#include "tests/models/tokens/program.h"

namespace tessu::test {

using Estimates = std::array<Estimate, il::LANE_COUNT>;

// Nothing when a field has a value without meaning.
std::optional<Estimates> modified(const Estimates& lanes, const il::SourceModifier& modifier);

// The relation that a branch tests; nothing when its control field names none.
std::optional<Relation> branch_relation(uint32_t control);

// Whether the control field is an il::AtZero. Zero is a singular point, so the choice changes no reliable result.
bool takes_zero_mode(il::Opcode opcode);

// How many lanes, from x up, the opcode can write.
int result_width(il::Opcode opcode);

// `sources` has an entry for every row of every source; MOVE_IF_NONZERO takes the destination's old value as a third.
// Nothing for an opcode that is not a function of its sources alone, or for a control field without meaning.
std::optional<Estimates> compute(il::Opcode opcode, uint32_t control, const std::vector<Estimates>& sources);

}  // namespace tessu::test
