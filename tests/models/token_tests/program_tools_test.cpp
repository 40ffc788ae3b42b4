/*
 * Tests the text form of token programs and the tools around it against one another. Hand-worked
 * tokens pin what assemble writes, and print_tokens must lead back to the same tokens, even after
 * a bit is flipped or the end is cut off. Random programs are run through interpret to show that
 * they are valid, and a digest pins what the generator produces. The shrinker is given a predicate
 * and must arrive at one particular reduced program.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/models/tokens/assembler.h"
#include "tests/models/tokens/interpreter.h"
#include "tests/models/tokens/printer.h"
#include "tests/models/tokens/random_program.h"
#include "tests/models/tokens/shrinker.h"

namespace tessu::test {
namespace {

// Even seeds give vertex shaders and odd ones pixel shaders, so a run of consecutive seeds covers
// both.
Tokens any_program(int seed, Features features) {
  return random_program(seed, {seed % 2 == 0 ? il::ShaderType::VERTEX : il::ShaderType::PIXEL, features});
}

// The words are worked out by hand, so this anchors the language's declaration as well.
TEST(Assembler, WritesTheTokensOfTheLanguage) {
  const std::pair<const char*, Tokens> cases[] = {
      {"vs", {1, 0x200}},
      {"ps; dcl_pixel diffuse; dcl_sampler(2)", {1, 0x10200, 0x01ff0016, 0x120000, 0x0a020019}},
      {"dcl_pixel(=0xf) t3 // A remark; no more.", {0x000f0016, 0xf0003}},
      {"sample(0x801) r0, t1.xyzw_dw", {0x0801005d, 0x40000, 0x4f0001, 0x603210}},
      {"mov_x2_sat r1.xyz, c2.xyzx_comp", {71, 0x440001, 0x315, 0x410002, 0x10210}},
      {"mov colour.x_01, -|v0.y0|_bias", {71, 0x590000, 0xe1, 0x450000, 0x12ccc9}},
      {"if_ge r0.x-y, c-1; set_ge r0, r1, r2",
       {0x30034, 0x440000, 0x9990, 0x1ffff, 0x20056, 0x40000, 0x40001, 0x40002}},
      {"m3x3 position, c5[a0.y], c1[loop]", {0x30045, 0xe0000, 0x810005, 0x20000, 0x810001, 0x10000}},
      {"mov x1[r2.y + 3], input1:type47#2", {71, 0x51e0001, 0x440002, 0x1111, 3, 0x2210001, 0x2f0002}},
      {"def c1, 1, -0.5, 0x7fc00000, 0; call 7", {28, 0x10001, 0x3f800000, 0xbf000000, 0x7fc00000, 0, 8, 7}},
      {"op122(5, _, 0x77); raw 200, -1", {0x4005007a, 0x77, 200, 0xffffffff}},
  };
  // Each row is copied, because the table is const and its tokens still lack the END that assemble
  // adds.
  for (auto [text, expected] : cases) {
    expected.push_back(number_of(il::Opcode::END));
    EXPECT_EQ(assemble(text), expected) << text;
    EXPECT_EQ(assemble(print_tokens(expected)), expected) << text;
  }
  // A mask goes by position: y is taken for the second lane, and the x left over is not the comma
  // that must follow.
  EXPECT_THROW(assemble("vs; mov r0.yx, r1"), std::invalid_argument);
}

TEST(Printer, ReadsBackAsTheSameTokensEvenWhenTheyAreDamaged) {
  Random random(1);
  for (int seed = 0; seed < 20; ++seed) {
    Tokens tokens = any_program(seed, ALL_FEATURES);
    const std::string text = print_tokens(tokens);
    EXPECT_EQ(text.find("raw"), std::string::npos) << text;
    EXPECT_EQ(assemble(text), tokens) << text;

    // One bit flips anywhere, then the tail may be cut, so the END can be missing and the last
    // instruction incomplete.
    const int position = random.below(static_cast<int>(tokens.size()));
    tokens[position] ^= 1u << random.below(32);
    tokens.resize(tokens.size() - random.below(3));
    EXPECT_EQ(assemble(print_tokens(tokens)), tokens) << text;
  }
}

TEST(RandomPrograms, AreValidAndMostlyReliable) {
  constexpr int RUNS = 200;
  int reliable = 0;
  for (int seed = 0; seed < RUNS; ++seed) {
    Random random(seed);
    const Tokens tokens = any_program(seed, seed < RUNS / 2 ? USUAL_FEATURES : ALL_FEATURES);
    const Interpretation run = interpret(tokens, Environment::random(random));
    ASSERT_TRUE(run.error.empty() && !run.wrote_undefined) << run.error << "\n" << print_tokens(tokens);
    reliable += run.reliable();
  }
  // 200 * 9 / 10 is 180, so at least 181 runs must be reliable.
  EXPECT_GT(reliable, RUNS * 9 / 10);
}

// A seed from a failure on one platform must give the same program on another.
TEST(RandomPrograms, AreTheSameOnEveryPlatform) {
  uint32_t digest = 0;
  for (int seed = 0; seed < 40; ++seed) {
    // Unsigned arithmetic wraps the same way everywhere, and the factor makes the order of the
    // tokens count.
    for (const il::Token token : any_program(seed, ALL_FEATURES)) digest = digest * 31 + token;
  }
  EXPECT_EQ(digest, 2446084865u);
}

TEST(Shrinker, KeepsOnlyWhatTheFailureNeeds) {
  const auto still_fails = [](const Tokens& tokens) {
    const Interpretation run = interpret(tokens, {});
    // A reduced program may no longer write the output, so it is looked up before its first lane
    // is compared.
    const auto position = run.results.outputs.find({});
    return run.reliable() && position != run.results.outputs.end() && position->second[0] == -2;
  };
  const Tokens tokens = assemble(
      "vs; def i0, 1, 0, 0, 0; mov r0, v0.w; mul r1, r0, c0; call 1; loop; if_lt r0, r1; mov r2, r1; else;"
      "add_x2 r2.xy, -|r0.yx|, r1; endif; endloop; mov position, r2; endmain; func 1; mov t0, r0; endfunc");
  // The -2 is twice -|r0.y|, where r0 holds v0.w. Nothing else adds to it, so the blocks and the
  // call go and add_x2 becomes mov_x2.
  EXPECT_EQ(print_tokens(shrink(tokens, still_fails)),
            "vs\nmov r0, v0.w\nmov_x2 r2.xy, -|r0.yxxx|\nmov position0, r2\nend\n");
}

// A failure may hang on bits of an operand token that announce no word, such as the wide flag on r3 here.
TEST(Shrinker, KeepsTheBitsThatNoFieldOfAnOperandNames) {
  constexpr il::Token MARKED = 0x80040003;
  const auto still_fails = [&](const Tokens& tokens) { return std::count(tokens.begin(), tokens.end(), MARKED) == 1; };
  const Tokens tokens = assemble("vs; mov r3, v0; raw 3, 0x40004, 0x40004, 0x80040003; mov position, r4");
  // 0x47 is 71, the mov of the first table. It is printed raw because the text has no word for the
  // extra bit.
  EXPECT_EQ(print_tokens(shrink(tokens, still_fails)), "vs\nraw 0x47, 0x40004, 0x80040003\nend\n");
}

}  // namespace
}  // namespace tessu::test
