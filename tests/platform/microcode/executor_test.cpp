/*
 * Runs small shader programs through the executor and compares exports, memory writes, error text
 * and counters with values worked out by hand. A test builds bytes with the assembler or spells
 * them as raw words, then hands them to the fixture, which prints a listing and executes them as
 * one vertex against shared constants and an echoing fetch source. Expected numbers therefore
 * follow from three places: the constants set in the fixture, the vertex arguments 7 and 9, and
 * what the echo returns. Tests may change constants between runs, since each run reads them
 * afresh.
 */
#include "platform/host/paintwren/microcode/executor.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/models/microcode/assembler.h"
#include "tests/models/microcode/printer.h"

namespace tessu::test::assembly {
namespace {

using V = VectorOpcode;
using S = ScalarOpcode;
using F = FlowOpcode;

constexpr float INF = std::numeric_limits<float>::infinity();
// Ends programs that would loop forever. The number also appears in an expected error message, so
// the two change together.
constexpr uint32_t STEP_LIMIT = 1000;

// Answers every fetch with what it was asked.
struct Echo : Resources {
  // The fixed 30 and 40 keep the last two lanes recognisable, so a swizzle that picks the wrong
  // lane shows in the result.
  Float4 fetch_vertex(uint32_t input, uint32_t index) override { return {1.0F * input, 1.0F * index, 30, 40}; }
  Float4 sample(const SampleRequest& request) override {
    return {request.coordinates[X], request.coordinates[Y], request.level, 1.0F * request.sampler};
  }
};

// GoogleTest builds a new fixture for each test, so constants or company changed in one test do
// not reach the next.
class ExecutorTest : public testing::Test {
 protected:
  ExecutorTest() {
    // c(n) reads these floats and k(n) the literals. The expected values below are computed from
    // them, so changing one breaks tests far from here. Entries not set here are relied on to be
    // zero, as k(0) is when r1 is cleared.
    constants.floats[0] = {1, 2, 3, 4};
    constants.floats[1] = {-1.5F, 0, 2.25F, 4};
    constants.floats[2] = {INF, 10, 20, 30};
    constants.literals[1] = {0, 1, 20000, 0.5F};
  }

  // The listing is stored before execution, so a failing expectation can print the program even
  // when it stopped early. The vertex arguments arrive in registers: 7 in r0.x and 9 in r2.x.
  Results run(const std::vector<uint8_t>& bytes) {
    const Program program(bytes.data(), bytes.size());
    listing = print_microcode(program);
    return Executor(program, constants, echo, STEP_LIMIT, company).run_vertex(7, 9);
  }

  // Ends the program by exporting r1, which starts as zero.
  Float4 r1_after(Assembler program) {
    // The export waits because the program under test may end with a fetch into r1. The program is
    // taken by value, so a caller can run the same one again with other constants.
    const Results results = run(program.allocate(ExportKind::PARAMETERS).end({move(out(0), r(1)).waiting()}).bytes());
    EXPECT_EQ(results.error, "") << listing;
    return results.exports[0].lanes;
  }
  // Clearing r1 first gives lanes that a test leaves unwritten a defined zero; without it,
  // exporting all of r1 would report an undefined value.
  static Assembler start() { return Assembler().exec({move(to(1), k(0))}); }

  Constants constants;
  Echo echo;
  Company company = Company::ALONE;
  std::string listing;
};

// The assembler shares the executor's table of fields, so this program pins that table with plain numbers.
TEST_F(ExecutorTest, RunsRawWords) {
  // Each row is one 12-byte word. The first two rows hold two flow words each, so flow words count
  // 0 to 3 while the work they point at begins at word 2.
  const uint32_t words[] = {
      0x00092002, 0x00001000, 0xc2000000,  // exec 2 words at 2, a fetch and one that waits; allocate position
      0x00001004, 0x00002000, 0x00000000,  // exec_end 1 word at 4; nop
      0x06385000, 0x40000a88, 0x00000000,  // r5 = input 3, xyz1
      0xb4200600, 0x000000c5, 0xc2000000,  // r6.y = c0.z + r5.y
      0x1489c03e, 0x0400b100, 0xe1050600,  // position.x = -r5 * r6.y, position.yz = 0, position.w = 1
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(words);
  const Results results = run({bytes, bytes + sizeof words});
  EXPECT_EQ(results.error, "");
  // The echo returns {3, 7, 30, 40} for input 3 and index 7, and the swizzle makes r5 {3, 7, 30,
  // 1}. Then r6.y = 3 + 7 = 10, and position.x = -3 * 10 = -30.
  EXPECT_EQ(results.exports[EXPORT_POSITION].lanes, (Float4{-30, 0, 0, 1}));
  EXPECT_EQ(results.unserialised_reads, 0U);
  EXPECT_EQ(listing,
            "  0  exec\n"
            "        2  fetch r5.xyz1, r0.x, input 3\n"
            "        3  wait scalar add r6.y, c0.z, r5.y\n"
            "  1  allocate position 1\n"
            "  2  exec_end\n"
            "        4  mul position.x, -r5, r6.y  ||  zero position.yz  ||  one position.w\n"
            "  3  nop\n");
}

TEST_F(ExecutorTest, Computes) {
  // Zero times anything is zero here, even infinity or the never written r9, where IEEE arithmetic
  // would give NaN for infinity. The two halves of a word both read before either writes, so the
  // pair that moves y to x and x to y swaps them. The previous scalar result survives an empty
  // word: 4 - 2 = 2, then 20 - 2 = 18.
  const struct {
    std::vector<Word> words;
    // Lanes outside a write mask keep the zero from the start. For the cube case the direction is
    // (1, 2, 3): z is largest, giving 2 * 3 = 6 in z and face 4 in w. The address case floors -1.5
    // to -2, so c2 indexed by it reads c0. In the last case the level is 9 from r2.x, the
    // coordinate 7 from r0.x and the sampler 5.
    Float4 expected;
  } cases[] = {
      {{vector(V::MULTIPLY_ADD, to(1), {c(0, "wzyx"), -c(1), c(0)})}, {7, 2, -1.5F, 0}},
      {{vector(V::MULTIPLY, to(1), {c(2), c(1, "y")})}, {0, 0, 0, 0}},
      {{vector(V::MULTIPLY, to(1), {r(9), k(0)})}, {0, 0, 0, 0}},
      {{vector(V::FRACTION, to(1, "xz"), {c(1)})}, {0.5F, 0, 0.25F, 0}},
      {{vector(V::TRUNCATE, to(1), {c(1)}).scalar(S::FLOOR, to(2, "x"), c(1, "x")), move(to(1, "y"), r(2, "x"))},
       {-1, -2, 2, 4}},
      {{vector(V::SELECT_GREATER, to(1), {c(1), c(0), -c(0)})}, {-1, -2, 3, 4}},
      {{vector(V::SET_GREATER_EQUAL, to(1), {c(1), c(0)})}, {0, 0, 0, 1}},
      {{vector(V::DOT3, to(1, "x"), {c(0), c(0)}), vector(V::DOT2_ADD, to(1, "w"), {c(0), c(0), c(2, "z")})},
       {14, 0, 0, 25}},
      {{vector(V::CUBE, to(1), {c(0, "zzxy"), c(0, "yxzz")})}, {-2, 1, 6, 4}},
      {{move(to(1), c(1)).set(arithmetic_layout::VECTOR_DESTINATION.saturate)}, {0, 0, 1, 1}},
      {{move(to(1), c(0)), move(to(1, "x"), r(1, "y")).scalar(S::MAXIMUM, to(1, "y"), r(1, "x"))}, {2, 1, 3, 4}},
      {{scalar(S::SUBTRACT, to(1, "x"), c(0, "yyyw")), Word(), scalar(S::SUBTRACT_PREVIOUS, to(1, "y"), c(2, "z"))},
       {2, 18, 0, 0}},
      {{scalar(S::LOG2_1, to(1, "x"), c(0, "w")), scalar(S::MULTIPLY_PREVIOUS_IF_LIT, to(1, "y"), c(0, "xxxz")),
        scalar(S::EXP2, to(1, "z"), r(1, "y"))},
       {2, 6, 64, 0}},
      {{scalar(S::ADDRESS_FLOOR, to(0, ""), c(1, "x")),
        vector(V::ADD, to(1), {c(1), indexed(c(2), Indexing::BY_ADDRESS)})},
       {-0.5F, 2, 5.25F, 8}},
      {{Word::fetch(FetchOpcode::SET_LEVEL, 0, "____", r(2, "x"), 0),
        Word::fetch(FetchOpcode::SAMPLE, 1, "wz_x", r(0, "x"), 5).set(fetch_layout::ADDS_SET_LEVEL)},
       {5, 9, 0, 7}},
  };
  for (const auto& [words, expected] : cases) EXPECT_EQ(r1_after(start().exec(words)), expected) << listing;
}

TEST_F(ExecutorTest, NestsPredicates) {
  const auto mark = [](std::string_view lane) { return move(to(1, lane), k(1, "y")).when(Predication::IF_TRUE); };
  // r3.w carries the nesting state between the predicate words, so each of them reads and writes
  // that same lane.
  const Word invert = scalar(S::PREDICATE_INVERT, to(3, "w"), r(3, "w"));
  const Assembler program =
      start()
          .exec({scalar(S::PREDICATE_GREATER, to(3, "w"), c(9, "x")),
                 vector(V::PUSH_GREATER, to(3, "w"), {r(3, "w"), c(9, "y")}), mark("x"), invert, mark("y")})
          .exec({scalar(S::PREDICATE_POP, to(3, "w"), r(3, "w")), mark("z"), invert, mark("w")});
  // Lanes x and y mark the inner branch and its inverse, z and w the outer ones. With {0, 1} the
  // outer condition fails, so inverting the inner one must not bring y to life; only w is marked.
  const std::pair<Float4, Float4> cases[] = {
      {{1, 1}, {1, 0, 1, 0}}, {{1, 0}, {0, 1, 1, 0}}, {{0, 1}, {0, 0, 0, 1}}, {{0, 0}, {0, 0, 0, 1}}};
  for (const auto& [conditions, marks] : cases) {
    constants.floats[9] = conditions;
    EXPECT_EQ(r1_after(program), marks);
  }
}

TEST_F(ExecutorTest, LoopsCallsAndJumps) {
  using namespace flow_layout;
  // Targets count flow words from 0, the clearing exec of start() included. The loop start is 1,
  // the call 2, the loop end 3, the allocation 4, and the called routine runs from the jump at 6
  // to the return at 8.
  const auto bytes = start()
                         .flow(F::LOOP_START, {{LOOP_EXIT, 4}, {LOOP_CONSTANT, 31}})
                         .flow(F::CALL, {{TARGET, 6}, {UNCONDITIONAL, 1}})
                         .flow(F::LOOP_END, {{TARGET, 2}, {LOOP_CONSTANT, 31}})
                         .allocate(ExportKind::PARAMETERS)
                         .end({move(out(0), r(1))})
                         .flow(F::JUMP, {{TARGET, 8}, {BOOLEAN, 255}})
                         .exec({vector(V::ADD, to(1), {r(1), indexed(c(1), Indexing::BY_LOOP)})})
                         .flow(F::RETURN)
                         .bytes();
  // The jump is taken when its boolean is false. Setting it true lets the addition run, so the
  // first zero can only come from the loop count.
  constants.booleans[255] = true;
  EXPECT_EQ(run(bytes).exports[0].lanes[W], 0) << "a loop of no turns";
  // Two turns, with the index starting at 1 and stepping by -2. c1 indexed by 1 and then -1 reads
  // c2 and c0, so w sums to 30 + 4 = 34.
  constants.loops[31] = {2, 1, -2};
  EXPECT_EQ(run(bytes).exports[0].lanes[W], 34);
  constants.booleans[255] = false;
  EXPECT_EQ(run(bytes).exports[0].lanes[W], 0);
}

TEST_F(ExecutorTest, LeavesALoopOnThePredicate) {
  using namespace flow_layout;
  // Far more turns than the step limit allows, so the program finishes without an error only if
  // the predicate ends the loop.
  constants.loops[0].count = 0xffff;
  const Assembler program =
      start()
          .flow(F::LOOP_START, {{LOOP_EXIT, 4}, {REPEATS, 1}})
          .exec({vector(V::ADD, to(1), {r(1), c(0, "x")}), vector(V::ADD, to(2), {c(0, "z"), -r(1)}),
                 scalar(S::PREDICATE_GREATER, to(0, ""), r(2))})
          .flow(F::LOOP_END, {{TARGET, 2}, {LEAVES_ON_PREDICATE, 1}});
  // r2 is 3 - r1, which gives 2, 1 and 0 on successive turns. The predicate r2 > 0 first fails on
  // the third, and the loop leaves there.
  EXPECT_EQ(r1_after(program)[X], 3);

  // Among threads that still run, the loop goes on to its count, and so do the words that no predicate guards.
  constants.loops[0].count = 5;
  company = Company::OTHERS_RUN_ON;
  EXPECT_EQ(r1_after(program)[X], 5);
}

TEST_F(ExecutorTest, WritesMemoryAndKills) {
  constants.literals[3] = stream_address_literal(4);
  // The address is 9 * {0, 1, 0, 0} plus the stream literal, so only y receives the element
  // number. The value is put together from two partial exports. The kill needs just one lane to
  // pass: -c1.x = 1.5 is above zero while the others are not. The write made before it is still
  // reported.
  const Results results = run(Assembler()
                                  .allocate(ExportKind::MEMORY)
                                  .end({vector(V::MULTIPLY_ADD, out(EXPORT_ADDRESS), {r(2, "x"), k(1, "xyxx"), k(3)}),
                                        move(out(EXPORT_MEMORY, "xy"), c(0)), move(out(EXPORT_MEMORY, "zw"), c(2)),
                                        vector(V::KILL_GREATER, to(0, ""), {-c(1), c(9)})})
                                  .bytes());
  ASSERT_EQ(results.memory_writes.size(), 1U) << results.error;
  EXPECT_EQ(results.memory_writes[0].slot, 4U);
  EXPECT_EQ(results.memory_writes[0].element, 9U);
  EXPECT_EQ(results.memory_writes[0].value.lanes, (Float4{1, 2, 20, 30}));
  EXPECT_TRUE(results.killed);
}

// The program of a killed pixel may run on with values that nothing defines, even where they decide whether a word
// runs, and may have exported some before the kill: none of them is seen.
TEST_F(ExecutorTest, LetsAKilledPixelExportAnything) {
  const Word kill = vector(V::KILL_GREATER, to(0, ""), {-c(1), c(9)});
  const Word export_undefined = move(out(3), r(5));
  // Both orders matter: the undefined export may come after the kill or before it, when the
  // executor cannot yet know that the pixel will die.
  for (const auto& words : {std::vector<Word>{kill, export_undefined}, std::vector<Word>{export_undefined, kill}}) {
    const Results results = run(Assembler().allocate(ExportKind::PARAMETERS).end(words).bytes());
    EXPECT_EQ(results.error, "") << listing;
    EXPECT_TRUE(results.killed);
    EXPECT_EQ(results.exports[3].defined, NO_LANES);
  }
  const Word undecided = move(out(3), c(0)).when(Predication::IF_TRUE);
  EXPECT_EQ(run(Assembler().allocate(ExportKind::PARAMETERS).end({kill, undecided}).bytes()).error, "") << listing;
  // A kill that does not happen leaves the fault where the export was.
  const Word no_kill = vector(V::KILL_GREATER, to(0, ""), {c(9), c(9)});
  // c9 is not greater than itself, so the pixel lives. The error names word 1, the export, and not
  // word 2, where the kill was tested.
  const Results results = run(Assembler().allocate(ExportKind::PARAMETERS).end({export_undefined, no_kill}).bytes());
  EXPECT_EQ(results.error, "work word 1: an undefined value reaches export 3.xyzw") << listing;
}

TEST_F(ExecutorTest, CountsReadsThatDoNotWaitForTheirFetch) {
  // Neither word is marked as waiting, so the second reads r1 while the first fetch may still be
  // pending.
  const Word fetch = Word::fetch(FetchOpcode::VERTEX, 1, "xyzw", r(0, "x"), 0);
  const Word dependent = Word::fetch(FetchOpcode::SAMPLE, 2, "xyzw", r(1), 0);
  EXPECT_EQ(run(Assembler().end({fetch, dependent}).bytes()).unserialised_reads, 1U);

  // A lane that feeds no result is not read.
  const Word partial = Word::fetch(FetchOpcode::VERTEX, 1, "xy__", r(0, "x"), 0);
  // The fetch writes only x and y. Reading r1.w for r2.w touches nothing pending, while adding y
  // to the mask does.
  EXPECT_EQ(run(Assembler().end({partial, move(to(2, "w"), r(1))}).bytes()).unserialised_reads, 0U);
  EXPECT_NE(run(Assembler().end({partial, move(to(2, "yw"), r(1))}).bytes()).unserialised_reads, 0U);
}

TEST_F(ExecutorTest, StopsAtWhatMakesNoSense) {
  using namespace flow_layout;
  const auto exporting = [] { return Assembler().allocate(ExportKind::PARAMETERS); };
  // Word 0 holds the one or two flow words of these programs, so their first work word is 1. A
  // jump or call without a target goes to flow word 0, which is itself: the jump spins until the
  // step limit and the call nests until the depth limit. In the last case r0.x is defined but r0.z
  // is not, so the fault is reported for z alone.
  const std::pair<Assembler, const char*> cases[] = {
      {Assembler(), "a program cannot be 0 bytes long"},
      {Assembler().flow(F{13}), "flow word 0: unknown flow opcode 13"},
      {Assembler().end({vector(V{31}, to(0), {})}), "work word 1: unknown vector opcode 31"},
      {Assembler().flow(F::EXEC_END, {{CLAUSE_ADDRESS, 1}, {CLAUSE_LENGTH, 1}}),
       "flow word 0: the clause lies outside the program"},
      {Assembler().flow(F::JUMP, {{TARGET, 2}}), "flow word 0: the target lies outside the program"},
      {Assembler().flow(F::JUMP), "flow word 0: still running after 1000 steps"},
      {Assembler().flow(F::CALL), "flow word 0: loops and calls nest too deeply"},
      {Assembler().flow(F::RETURN), "flow word 0: returns without a call"},
      {Assembler().exec({Word()}), "flow word 2: runs off the end of the program"},
      {Assembler().end({Word().when(Predication::IF_TRUE)}), "work word 1: the predicate is undefined"},
      {Assembler().end({move(to(1), c(0)).scalar(S::EXP2, to(1, "y"), c(0))}),
       "work word 1: both halves write the same lane"},
      {exporting().end({move(out(EXPORT_POSITION), c(0))}), "work word 1: export 62 comes before its allocation"},
      {exporting().end({move(out(EXPORT_DEPTH), c(0))}), "work word 1: this stage has no export 61"},
      {exporting().end({vector(V::ADD, to(1), {r(0), c(0)}), move(out(3, "xz"), r(1))}),
       "work word 2: an undefined value reaches export 3.z"},
  };
  for (const auto& [program, error] : cases) EXPECT_EQ(run(program.bytes()).error, error) << listing;
}

}  // namespace
}  // namespace tessu::test::assembly
