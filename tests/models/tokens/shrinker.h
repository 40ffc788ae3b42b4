// Cuts a failing program down to one that fails in the same way and is short enough to read.
#pragma once

#include <functional>

#include "tests/models/tokens/program.h"

namespace tessu::test {

// Removes instructions and whole blocks, opens blocks up, and simplifies what is left, for as long as `still_fails`
// holds. Candidates nest properly but may read undefined lanes: a predicate that compares values should insist on an
// interpretation that is reliable and wrote nothing undefined.
Tokens shrink(const Tokens& tokens, const std::function<bool(const Tokens&)>& still_fails);

}  // namespace tessu::test
