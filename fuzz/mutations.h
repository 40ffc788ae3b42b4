// Changes that know the language. Most of them leave a program that the front end accepts, so that the passes behind
// it are reached; a few damage single words.
#pragma once

#include "tests/models/hostile/compile_case.h"
#include "tests/models/values/random.h"

namespace tessu::test {

// Now and then, and when there is no program yet, it starts afresh from a generator: that is all the seeding there is.
void mutate(CompileCase& compile, Random& random);

// Inserts a few of the donor's statements.
void splice(Tokens& tokens, const Tokens& donor, Random& random);

}  // namespace tessu::test
