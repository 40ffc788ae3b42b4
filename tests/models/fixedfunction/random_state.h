// Seeded states and vertices that between them reach all that the pipeline offers.
//
// They are well behaved, so that two correct evaluations agree closely. Every number, and the inverse of every
// world-view matrix, is exact as a float and in 16.16; and a vertex keeps away from each step and pole of the formulas.
#pragma once

#include "tests/models/fixedfunction/state_description.h"
#include "tests/models/values/random.h"

namespace tessu::test {

StateDescription random_draw_state(Random& random);

// Its destination format is one that process-vertices accepts for its colours. Mostly it has a set for each stage that
// takes one, with room for what is written there; now and then its sets are drawn blind, and may be refused.
StateDescription random_processing_state(Random& random);

// Mostly the first, now and then the second, though never one that is refused.
StateDescription random_state(Random& random);

// A vertex of the state's format that lies inside the view volume and the viewport.
Vertex random_vertex(Random& random, const StateDescription& description);

// Whether such vertices are common enough to be found. In a rare state, all that is in view lies near a pole.
bool has_well_behaved_vertices(const StateDescription& description);

}  // namespace tessu::test
