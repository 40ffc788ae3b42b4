// Runs a vertex, and a pixel that lies on it, through the reference model and through the generated tokens.
#pragma once

#include <gtest/gtest.h>

#include "tests/models/generated/generated_programs.h"

namespace tessu::test {

// A failure says what differs and prints the program.
testing::AssertionResult gives(const Tokens& tokens, const Environment& environment, const Results& expected);

testing::AssertionResult matches_model(const GeneratedPrograms& programs, const Vertex& vertex);

// On a few random vertices. A failure also prints the state.
testing::AssertionResult matches_model(const StateDescription& description, Random& random);

}  // namespace tessu::test
