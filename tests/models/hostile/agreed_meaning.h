// The interpreter gives a meaning to more programs than the language does: it reads inputs that nothing declared, and
// passes over bits that it does not know. On those the compiler may do otherwise, and values prove nothing.
#pragma once

#include "tests/models/tokens/program.h"

namespace tessu::test {

bool has_agreed_meaning(const Program& program);

}  // namespace tessu::test
