// Runs tokens by the meaning of the language alone. It shares nothing with the generators or the compiler but the
// language's declaration, so it can judge both.
//
// Every lane carries a bound on how far another correct evaluation may stray from it (estimate.h). A run is reliable
// when no decision hung on such a difference and every result is good to the tolerance. A comparison that meets an
// unreliable run draws other inputs; it never needs a looser tolerance.
#pragma once

#include <optional>
#include <string>

#include "tests/models/tokens/program.h"
#include "tests/models/values/values.h"

namespace tessu::test {

struct Interpretation {
  Results results;
  std::string error;  // The program is malformed, branches on an undefined lane, or does what has no meaning.
  std::string doubt;  // Where the run first came too near a singular point or a step, or lost its precision.
  bool wrote_undefined = false;  // Such a lane is missing from the results.

  bool reliable() const { return error.empty() && doubt.empty(); }
};

Interpretation interpret(const Tokens& tokens, const Environment& environment);
Interpretation interpret(const Program& program, const Environment& environment);

struct Trial {
  Environment environment;
  Results results;
};

// Draws environments until a run is reliable. Nothing when several in a row are not.
std::optional<Trial> draw_reliable_trial(const Tokens& tokens, Random& random);

}  // namespace tessu::test
