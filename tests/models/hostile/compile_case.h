// One compile as a hostile host might ask for it: any tokens, with any flags, linkage and render state. Whatever the
// case, the compiler must answer and give its memory back; where the program has a meaning, the microcode must have it.
#pragma once

#include <string>
#include <vector>

#include "compiler/include/compile_request.h"
#include "compiler/include/compiler.h"
#include "compiler/include/render_state_record.h"
#include "tests/models/tokens/program.h"

namespace tessu::test {

// Any bytes make one of these, and zeros make a host that asks for nothing unusual.
struct HostChoices {
  struct Linkage {
    LinkMode mode;
    uint32_t adds_default_outputs;
    uint32_t writes_position_to_memory;
    uint32_t pixel_input_count;
    LinkageRecord pixel_inputs[6];  // Repeated, as far as the count says.
  };

  struct Constants {
    uint8_t taken_floats, taken_integers, taken_booleans;  // So many of the free registers are not.
    uint8_t known;                                         // Not 0: the request gives these values.
    RequestLiteral literal;
    RequestVectorConstant integer;
    uint32_t boolean;
  };

  HostFlags flags;
  uint32_t instruction_limit;
  Linkage linkage;
  Constants constants;
  RenderStateRecord render_state;  // Passed on unless it is all zero.
};

struct CompileCase {
  // The choices, then the tokens. What is missing is zero.
  static CompileCase from_bytes(const uint8_t* bytes, size_t size);
  std::vector<uint8_t> bytes() const;

  Tokens tokens;
  HostChoices host{};
};

// What went wrong; empty when nothing did. A compile that fails is not wrong.
std::string check_compile(const CompileCase& compile);

// What one compile of the case cost: the status, the time and the most memory that the compiler held at once.
struct CompileCost {
  CompileStatus status;
  double seconds;
  size_t peak_bytes;
};
CompileCost measure_compile(const CompileCase& compile);

// The choices that are not zero, and the program.
std::string to_string(const CompileCase& compile);

}  // namespace tessu::test
