// Whatever the tokens are, the front end ends with a sound unit or with an error.
#include <gtest/gtest.h>

#include "tests/models/ir/checked_compiler.h"
#include "tests/models/ir/verifier.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using compiler::ErrorCode;
using compiler::Option;
using compiler::Pass;

constexpr ErrorCode MALFORMED = ErrorCode::MALFORMED_PROGRAM;
constexpr ErrorCode UNSUPPORTED = ErrorCode::UNSUPPORTED;

TEST(MalformedProgram, EndsWithItsError) {
  // The rows that expect NONE mark where an error begins: sampler 31 is accepted and 32 is over
  // the limit, and a constant may be defined twice if both definitions agree. A block behind a
  // boolean defined as 0 must still be closed, so the loop left open there is malformed.
  const std::pair<const char*, ErrorCode> cases[] = {
      {"ps; else", MALFORMED},
      {"ps; endif", MALFORMED},
      {"ps; endloop", MALFORMED},
      {"ps; loop", MALFORMED},
      {"ps; if_bool b0; else; else; endif", MALFORMED},
      {"ps; loop; if_bool b0; endloop; endif", MALFORMED},
      {"ps; def_bool b0, 0; if_bool b0; loop", MALFORMED},
      {"ps; loop; op101 r0; endloop", MALFORMED},
      {"ps; op111 r0; endif", MALFORMED},
      {"ps; if_bool b0; op117 r0; endif", MALFORMED},
      {"ps; op113; break; endloop", MALFORMED},
      {"ps; op105; mov r0, c0; op109", MALFORMED},
      {"ps; op210", MALFORMED},
      {"ps; def_bool b0, 0; if_bool b0; op112 r0; else; op114; endloop; endif; op105; endif", ErrorCode::NONE},
      {"ps; call 7", MALFORMED},
      {"ps; call 1; endmain; func 1; mov r0, c0", MALFORMED},
      {"ps; func 1; endfunc", MALFORMED},
      {"ps; mov r0, c0; unterminated", MALFORMED},
      {"ps; comment 500", MALFORMED},
      {"ps; op200", MALFORMED},
      {"ps; raw 0x00400045", MALFORMED},
      {"ps; mov r-1, c0", MALFORMED},
      // x0 with the wide flag, whose number takes its high half from the immediate 20000 after the token.
      {"ps; raw 71, 0x40000, 0x841e0000, 20000", MALFORMED},
      {"ps; rcp(4) r0, c0", MALFORMED},
      {"ps; if(6) c0, c1; endif", MALFORMED},
      {"ps; dcl_sampler(31); sample(31) colour, c0", ErrorCode::NONE},
      {"ps; dcl_sampler(32)", ErrorCode::RESOURCE_LIMIT},
      {"ps; sample(200) r0, c0", ErrorCode::RESOURCE_LIMIT},
      {"ps; query_level(32) r0, c0", ErrorCode::RESOURCE_LIMIT},
      {"ps; kill(0x1ff) c0", ErrorCode::RESOURCE_LIMIT},
      {"ps; dcl_pixel r0", UNSUPPORTED},
      {"ps; op74", UNSUPPORTED},
      {"ps; op132", UNSUPPORTED},
      {"ps; if_bool b0; op355; endif", UNSUPPORTED},
      {"ps; mov r0, cb0[r1.x]", UNSUPPORTED},
      {"ps; mov c0, r0", UNSUPPORTED},
      {"ps; mov position, c0", UNSUPPORTED},
      {"ps; mov r0, type59#0", UNSUPPORTED},
      {"ps; mov x0[1], c0", UNSUPPORTED},
      {"ps; dcl_array x0[4]; mov r0, x0[1]", UNSUPPORTED},
      {"ps; mov type37#0[1], c0", UNSUPPORTED},
      {"ps; mov r0, type37#0[1]", UNSUPPORTED},
      {"ps; mov type38#0[3], c0", UNSUPPORTED},
      {"ps; mov r0, type38#0[3]", UNSUPPORTED},
      {"ps; mov r0, r1[loop]", UNSUPPORTED},
      {"ps; dcl_input(0x1f) in1", UNSUPPORTED},
      {"vs; dcl_output(0x1a) out1", UNSUPPORTED},
      {"ps; if_bool c0; endif", UNSUPPORTED},
      {"vs; dcl_range t0, t1; mov position, c0; mov t0[loop], c0", UNSUPPORTED},
      {"ps; def c0, 1, 2, 3, 4; def c0, 1, 2, 3, 4", ErrorCode::NONE},
      {"ps; def c0, 1, 2, 3, 4; def c0, 1, 2, 3, 5", UNSUPPORTED},
      {"ps; mov r0, r1[a0.x]", ErrorCode::BAD_RELATIVE_ADDRESS},
      {"ps; mov r0, l3", ErrorCode::MISSING_DECLARATION},
      {"ps; mov r0, c-1", ErrorCode::FLOAT_CONSTANT_LIMIT},
      {"ps; mov r0, type42#0", ErrorCode::NO_THREAD_ID},
      {"vs; mov diffuse, c0", ErrorCode::NO_POSITION_OUTPUT},
  };
  // Every row has to give the same error whether calls are inlined or kept. One compiler takes the
  // whole table in turn, so an error from one program must not carry over into the next.
  for (const bool inlines : {true, false}) {
    TestCompiler test;
    if (!inlines) test.disable(Option::CALL_INLINING);
    for (const auto& [text, error] : cases)
      EXPECT_EQ(test.compile_until(Pass::BUILD_IR, assemble(text)), error) << text;
  }
  EXPECT_EQ(TestCompiler().compile_until(Pass::BUILD_IR, assemble("ps; endfunc")), MALFORMED);
  // Read only where calls are not inlined.
  TestCompiler calling;
  calling.disable(Option::CALL_INLINING);
  // The mov stands after endmain and before func 1, and so belongs to neither the main program nor
  // a function.
  EXPECT_EQ(calling.compile_until(Pass::BUILD_IR, assemble("ps; call 1; endmain; mov r0, c0; func 1; endfunc")),
            MALFORMED);
}

TEST(MalformedProgram, RecursionIsCutOff) {
  CheckedCompiler test;
  // The text ends inside the body of func 1, so that each use can add further calls before it
  // closes the function with endfunc.
  const std::string recursive = "ps; call 1; mov colour, r0; endmain; func 1; fract r0, c0; call 1;";
  EXPECT_EQ(test.compile_until(Pass::BUILD_IR, assemble(recursive + "endfunc")), ErrorCode::NONE);
  // Each inlined level adds one fract, so the count is the depth at which the recursion is cut
  // off.
  EXPECT_EQ(test.count(compiler::Opcode::FRACTION), 32);

  // Inlined, this one would have 2^32 bodies.
  const ErrorCode error = test.compile_until(Pass::BUILD_IR, assemble(recursive + "call 1; endfunc"));
  // Either outcome will do, an error or a unit cut down to at most 32 bodies, as long as the
  // compile ends without building the whole tree.
  EXPECT_TRUE(error != ErrorCode::NONE || test.count(compiler::Opcode::FRACTION) <= 32);

  // A subroutine that calls itself is inlined as far as the depth allows, however long its body, as the same body
  // called as often from the main program is.
  std::string body;
  for (int i = 0; i < 80; ++i) body += "fract r0, r0;";
  EXPECT_EQ(test.compile_until(Pass::BUILD_IR,
                               assemble("ps; call 1; mov colour, r0; endmain; func 1;" + body + "call 1; endfunc")),
            ErrorCode::NONE);
  // 32 levels of 80 instructions make 2560, which shows that the depth ends the inlining here and
  // not the size of the result.
  EXPECT_EQ(test.count(compiler::Opcode::FRACTION), 32 * 80);
  std::string calls;
  for (int i = 0; i < 32; ++i) calls += "call 1;";
  EXPECT_EQ(test.compile_until(Pass::BUILD_IR,
                               assemble("ps;" + calls + "mov colour, r0; endmain; func 1;" + body + "endfunc")),
            ErrorCode::NONE);
  EXPECT_EQ(test.count(compiler::Opcode::FRACTION), 32 * 80);
}

TEST(MalformedProgram, DamagedTokensNeverGiveAnUnsoundUnit) {
  // The fixed seed makes the same damage come back on each run, so that a failure can be repeated
  // from its message.
  Random random(1);
  TestCompiler test;
  ProgramKnobs knobs;
  knobs.features = ALL_FEATURES;
  for (int seed = 0; seed < 40; ++seed) {
    knobs.type = seed % 2 == 0 ? il::ShaderType::VERTEX : il::ShaderType::PIXEL;
    const Tokens sound = random_program(seed, knobs);
    for (int trial = 0; trial < 10; ++trial) {
      // Each trial starts again from the sound program, so that exactly one bit differs from it
      // and damage does not pile up over the ten trials.
      Tokens tokens = sound;
      // Starts at 2 to leave the first two tokens whole; the one at index 1 is the version token,
      // which selects the stage.
      const int place = random.between(2, static_cast<int>(tokens.size()) - 1);
      tokens[place] ^= 1u << random.between(0, 31);
      // An error is a proper end for a damaged program. Only a unit that the front end has
      // accepted must pass the verifier.
      if (test.compile_until(Pass::BUILD_IR, tokens) != ErrorCode::NONE) continue;
      ASSERT_EQ(verify(test.unit()), "") << "seed " << seed << ", token " << place << " = " << tokens[place];
    }
  }
}

}  // namespace
}  // namespace tessu::test
