// SSA construction without the simplifier: every program keeps its values, and holds just the instructions it needs.
#include <gtest/gtest.h>

#include <optional>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/exported_values.h"
#include "compiler/ssa/build_ssa.h"
#include "tests/models/hostile/program_shapes.h"
#include "tests/models/ir/checked_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Compiles small programs up to SSA construction, compares their values with those of the source,
// and counts the instructions or blocks that remain. The fixture starts with the simplifier, early
// unrolling and call inlining off, and a test turns on what it needs. Options and hooks stay set
// until the test changes them, so the order of the steps within a test matters. Some tests stop at
// BUILD_IR, add or edit instructions, and call build_ssa themselves. The SsaConstructionCost tests
// compare peak memory instead, with a new compiler for each measurement.
struct Case {
  const char* name;
  const char* body;
  Opcode opcode;
  int expected;
  // Placed after endmain. The default lets rows without calls leave it out.
  const char* subroutines = "";
};

class SsaConstruction : public testing::Test, public CheckedCompiler {
 protected:
  // With these three on, a count could come from another rewrite: a loop might be unrolled, or a
  // called body merged into its caller, before construction is measured.
  SsaConstruction() {
    for (Option option : {Option::SIMPLIFIER, Option::EARLY_UNROLLING, Option::CALL_INLINING}) disable(option);
  }

  // The body has to leave its result in r0, which has no value to begin with. c9 is (0, 0.5, 1,
  // 2), and the tables below rely on those numbers.
  static std::string pixel_program(const std::string& body, const std::string& subroutines = "") {
    return "ps; dcl_pixel t0; dcl_pixel t1; dcl_sampler(0); dcl_sampler(1); def i0, 3, 1, 2, 0;"
           "def c9, 0, 0.5, 1, 2;" +
           body + "; mov colour, r0; endmain;" + subroutines;
  }

  // Compiles the body just as it is written. The count is read from the unit that the check leaves
  // behind, so it has to follow the check.
  void expect_counts(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(check(pixel_program(c.body, c.subroutines), Pass::BUILD_SSA), "");
      EXPECT_EQ(count(c.opcode), c.expected) << listing();
    }
  }

  // Takes a block level above zero to mean that the instruction lies inside a loop.
  int count_in_loops(Opcode opcode) const {
    return count_if([&](const IrInstruction& i) { return i.is(opcode) && i.block()->level > 0; });
  }
};

TEST_F(SsaConstruction, SharesEqualComputations) {
  // Equality is judged by value, not by spelling. Swapping t0.yxwz by yxwz again gives t0, and
  // -c9.w and c8.w are both -2. A sum before an if also serves inside it, since its block
  // dominates the arm.
  expect_counts({
      {"the same sum", "add r1, t0, t1; add r2, t0, t1; mul r0, r1, r2", Opcode::ADD, 1},
      {"commuted", "add r1, t0, t1; add r2, t1, t0; mul r0, r1, r2", Opcode::ADD, 1},
      {"through a swizzled copy", "mov r3, t0.yxwz; add r1, t0, t1; add r2, r3.yxwz, t1; mul r0, r1, r2", Opcode::ADD,
       1},
      {"a negated constant", "def c8, -0, -0.5, -1, -2; add r1, t0, -c9.w; add r2, t0, c8.w; mul r0, r1, r2",
       Opcode::ADD, 1},
      {"from a dominator", "add r0, t0, t1; if_gt t0.x, t1.x; add r1, t0, t1; mul r0, r1, r1; endif", Opcode::ADD, 1},
      {"dot products", "dot3 r1, t0, t1; dot3 r2, t0, t1; add r0, r1, r2", Opcode::DOT3, 1},
      {"fetches", "sample(0) r1, t0; sample(0) r2, t0; add r0, r1, r2", Opcode::SAMPLE, 1},
  });
}

TEST_F(SsaConstruction, KeepsApartWhatDiffers) {
  // In the merged channels, each product fills lane x over a different old value, so the two
  // results differ. Neither arm of an if dominates the other, so both keep their product, while
  // the one after the endif goes because nothing reads r1. In the loop, r0 is a new value in each
  // turn, so its product is not the one computed before.
  expect_counts({
      {"a modifier", "add r1, t0, t1; add r2, t0, -t1; add r3, t0, |t1|; mad r0, r1, r2, r3", Opcode::ADD, 3},
      {"result modifiers", "add r1, t0, t1; add_sat r2, t0, t1; mul r0, r1, r2", Opcode::ADD, 2},
      {"modified copies", "add r1, t0, t1; mov_sat r2, r1; mov r3, -r1; mad r0, r1, r2, r3", Opcode::MOVE, 2},
      {"the lanes of a sum", "add r1, t0, t1; mul r2, r1.x, t0; mul r3, r1.y, t0; add r0, r2, r3", Opcode::MUL, 2},
      {"merged channels", "mov r1, t0; mov r2, t1; mul r1.x, t0, t1; mul r2.x, t0, t1; add r0, r1, r2", Opcode::MUL, 2},
      {"two arms", "if_gt t0.x, t1.x; mul r0, t0, t1; else; mul r0, t0, t1; endif; mul r1, t0, t1", Opcode::MUL, 2},
      {"two samplers", "sample(0) r1, t0; sample(1) r2, t0; add r0, r1, r2", Opcode::SAMPLE, 2},
      {"two turns of a loop", "mov r0, t0; mul r1, r0, t1; loop; mul r0, r0, t1; endloop; add r0, r0, r1", Opcode::MUL,
       2},
  });
}

TEST_F(SsaConstruction, TurnsARepeatedValueIntoAMove) {
  // The second product is the first one read as yxwz, which value numbering matches only under
  // SWIZZLED_MATCHES.
  const char* const other_lanes = "mul r1, t0, t1; mul r2, t0.yxwz, t1.yxwz; add r0, r1, r2";
  expect_counts({{"without the option", other_lanes, Opcode::MUL, 2}});
  enable(Option::SWIZZLED_MATCHES);
  expect_counts({{"in other lanes", other_lanes, Opcode::MUL, 1}});

  disable(Option::SWIZZLED_MATCHES);
  enable(Option::SIMPLIFIER);
  // Here the lanes agree, but only y and z are written, over an r0 that came from t1. With the
  // simplifier on, r0 can take those two lanes from r1 and the second product goes.
  const char* const some_lanes = "mul r1, t0, t1; mov r0, t1; mul r0.yz, t0, t1; add r0, r0, r1";
  expect_counts({{"in some lanes", some_lanes, Opcode::MUL, 1}});
  // With the limit at 0 the same body keeps both products.
  before_attempt = [](ShaderCompiler& compiler) { compiler.limits.rewrite_limit = 0; };
  expect_counts({{"beyond the limit", some_lanes, Opcode::MUL, 2}});
}

TEST_F(SsaConstruction, LooksThroughCopies) {
  // The swap leaves r1 = t1 and r2 = t0, so the subtraction can read the inputs directly and none
  // of its five moves is needed.
  expect_counts({
      {"between temporaries", "add r1, t0, t1; mov r2, r1; mov r0, r2", Opcode::MOVE, 0},
      {"the writes of a swap", "mov r1, t0; mov r2, t1; mov r3, r1; mov r1, r2; mov r2, r3; sub r0, r1, r2",
       Opcode::MOVE, 0},
  });

  // r1.xxzz is -c0.wwyy, and the absolute value swallows the sign, so the sum can read -|c0.wwyy|
  // itself.
  ASSERT_EQ(check(pixel_program("mov r1, -c0.wzyx; add r0, t0, -|r1.xxzz|"), Pass::BUILD_SSA), "");
  // Only moves that still have a user count, so a copy that was bypassed but still stands in its
  // block does not fail the test.
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.is(Opcode::MOVE) && !i.is_unused(); }), 0) << listing();
}

TEST_F(SsaConstruction, PlacesPhisWhereDefinitionsMeet) {
  // r1 in the second row is written and read within one arm, so only r0 needs a phi. Where both
  // arms bring the same value, the phi is replaced by it. The loop with a break needs two: one at
  // its head, and one behind it, where the value at the break meets that of a finished loop.
  expect_counts({
      {"after an if", "mov r0, t0; if_gt t0.x, t1.x; mul r0.y, t0, t1; endif", Opcode::PHI, 1},
      {"for a value of one block", "mov r0, t0; if_gt t0.x, t1.x; mul r1, t0, t1; add r0, r1, t0; endif", Opcode::PHI,
       1},
      {"for the same value", "mul r1, t0, t1; if_gt t0.x, t1.x; mov r0, r1; else; mov r0, r1; endif", Opcode::PHI, 0},
      {"twice in a loop", "mov r0, t0; loop; mul r0, r0, t1; add r0, r0, t0; endloop", Opcode::PHI, 1},
      {"at a break", "mov r0, t0; loop; mul r0, r0, t1; if_bool b0; break; endif; endloop", Opcode::PHI, 2},
  });
}

// A phi goes only where a value that something needs can arrive, channel by channel.
TEST_F(SsaConstruction, PlacesNoPhiForAValueThatNothingNeeds) {
  // In the first row r0 needs a phi and r1 does not, though both change in each turn, because r1
  // never reaches the output. Once r1.y is added to r0, decides the break or is read in the called
  // subroutine, it needs one too.
  expect_counts({
      {"a sum that feeds only itself", "mov r0, t0; mov r1, t1; loop; add r1, r1, t0; mul r0, r0, t1; endloop",
       Opcode::PHI, 1},
      {"nor one that feeds another such", "mov r0, t0; mov r1, t1; loop; add r1, r1, t0; mul r2, r1, r2; endloop",
       Opcode::PHI, 0},
      {"a channel that only feeds itself, beside one written before it is read",
       "mov r0, t0; mov r1, t1; loop; mov r1.x, t0; add r1.y, r1.y, t1; add r0, r0, r1.x; endloop", Opcode::PHI, 1},
      {"but a channel that is read",
       "mov r0, t0; mov r1, t1; loop; mov r1.x, t0; add r1.y, r1.y, t1; add r0, r0, r1.y; endloop", Opcode::PHI, 2},
      {"or that decides a branch",
       "mov r0, t0; mov r1, t1; loop; add r1, r1, t0; if_gt r1.x, t1.x; break; endif; endloop", Opcode::PHI, 1},
      {"or that a subroutine reads", "mov r0, t0; mov r1, t1; loop; add r1, r1, t0; call 1; endloop", Opcode::PHI, 2,
       "func 1; add r0, r0, r1; endfunc"},
  });
}

TEST_F(SsaConstruction, CarriesValuesAcrossCalls) {
  // A subroutine that takes r0 in and hands it back has two copies, however often it is called. So
  // two calls give 2, and the nested row with two subroutines gives 4. A path that does not write
  // r0 still has to hand it on. The product in the third row is computed again inside the
  // subroutine, not taken from the caller.
  expect_counts({
      {"in and out", "mov r0, t0; call 1; mov r1, r0; call 1; add r0, r0, r1", Opcode::SUBR_COPY, 2,
       "func 1; mul r0, r0, t1; endfunc"},
      {"written on one path", "mov r0, t0; call 1; mov r1, r0; mov r0, t1; call 1; add r0, r0, r1", Opcode::SUBR_COPY,
       2, "func 1; if_bool b0; mul r0, t0, t1; endif; endfunc"},
      {"not from the caller", "mul r1, t0, t1; mov r0, r1; call 1; call 1", Opcode::MUL, 2,
       "func 1; mul r2, t0, t1; add r0, r0, r2; endfunc"},
      {"nested, under a condition", "mov r0, t0; call 1; if_gt r0.x, t1.x; call 1; endif", Opcode::SUBR_COPY, 4,
       "func 1; call 2; add r0.x, r0, t1; call 2; endfunc; func 2; mul r0, r0.yzwx, t1; endfunc"},
  });
}

TEST_F(SsaConstruction, ALimitStopsItsRewrite) {
  // Both arms bring r1, so without a limit no phi would be left, as in the table of
  // PlacesPhisWhereDefinitionsMeet.
  const char* const same_value = "mul r1, t0, t1; if_gt t0.x, t1.x; mov r0, r1; else; mov r0, r1; endif";
  before_attempt = [](ShaderCompiler& compiler) { compiler.limits.phi_replacement_limit = 0; };
  expect_counts({{"phis", same_value, Opcode::PHI, 1}});
  // Takes the place of the hook set above. The values must hold when a limit is reached too, which
  // the check confirms before the counter is read.
  before_attempt = [](ShaderCompiler& compiler) { compiler.limits.move_fold_limit = 0; };
  ASSERT_EQ(check(pixel_program(same_value), Pass::BUILD_SSA), "");
  EXPECT_EQ(unit().counters.folded_moves, 0);
}

TEST_F(SsaConstruction, ThreadsMemoryThroughCallsWithoutCopyingIt) {
  // Set before the compile, since the program declares and indexes an array.
  target().flags.set(TargetFlag::BUFFERS_AND_ARRAYS);
  const std::string program =
      pixel_program("dcl_array x0[4]; def l0, 0x1, 0, 0, 0; mov x0[l0.x], t0; call 1; call 1; mov r0, x0[l0.x]",
                    "func 1; if_gt t0.x, t1.x; add x0[l0.x], x0[l0.x], t1; endif; endfunc");
  ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble(program)), ErrorCode::NONE);
  ASSERT_EQ(check_rewrite([&] { build_ssa(unit()); }), "");
  // Copies at a call are for temporaries alone; the state of the array passes through without any.
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.is(Opcode::SUBR_COPY) && !writes_temp_register(i); }), 0);
  // States of the array meet in the subroutine, which is entered from two calls and writes the
  // array in only one arm of its if.
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.is_phi() && i.dest.file == RegisterFile::SMB; }), 2)
      << listing();
}

TEST_F(SsaConstruction, DropsAWriteThatRepeatsWhatItsRegisterHolds) {
  ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble(pixel_program("mov r0, t0"))), ErrorCode::NONE);
  CodeBuilder code(*unit().entry().successor());
  // The writes to the register are c0, c0, c1, c0. The second repeats what the register holds and
  // goes. The last must stay, since c1 has been written in between, which leaves three.
  for (int constant : {0, 0, 1, 0})
    code.emit(Opcode::FLOOR, {RegisterFile::AR, 0}, {IrOperand(RegisterFile::C, constant)});
  ASSERT_EQ(check_rewrite([&] { build_ssa(unit()); }), "");
  EXPECT_EQ(count(Opcode::FLOOR), 3) << listing();
}

TEST_F(SsaConstruction, DropsDirectWritesToAnArrayThatNoIndexReads) {
  target().flags.set(TargetFlag::BUFFERS_AND_ARRAYS);
  // Tells whether a direct write to array element 0 outlives construction. Only the error code is
  // checked here, not the values.
  const auto writes_left = [&](const std::string& body) {
    EXPECT_EQ(compile_until(Pass::BUILD_IR, assemble(pixel_program("dcl_array x0[4]; to_int r1, t1;" + body))),
              ErrorCode::NONE);
    // Made as a move to a temporary and then turned into an array write. It stands in the exit
    // block, after the body.
    IrInstruction& write = CodeBuilder(unit().exit()).move(unit().registers.new_temporary(), 1.0f);
    make_fixed_register_write(write, RegisterFile::SMB, 0);
    EXPECT_EQ(run([&] { build_ssa(unit()); }), ErrorCode::NONE);
    return write.is_live();
  };
  EXPECT_FALSE(writes_left("mov r0, t0"));
  // The index comes from t1 and is not known, so the read may touch the element written, and the
  // write stays.
  EXPECT_TRUE(writes_left("mov r0, x0[r1.x]"));
}

// Only a register that some block reads before it writes it carries a value into a block, and so is marked.
TEST_F(SsaConstruction, MarksTheRegistersThatABlockReadsBeforeItWritesThem) {
  target().flags.set(TargetFlag::BUFFERS_AND_ARRAYS);
  // Returns the names of those of r2 and r3 that are marked. Nothing beyond BUILD_IR runs, so the
  // marks are already there before SSA construction begins.
  const auto used = [&](const std::string& body) {
    EXPECT_EQ(compile_until(Pass::BUILD_IR, assemble(pixel_program("dcl_array x0[4]; to_int r1, t1;" + body))),
              ErrorCode::NONE);
    std::string marked;
    for (int index : {2, 3}) {
      const Register* reg = unit().registers.find_register(RegisterFile::R, index);
      // The flag on the register and its bit in crosses_blocks have to agree. A register that does
      // not exist counts as unmarked.
      EXPECT_EQ(reg && reg->used, reg && unit().crosses_blocks.test(reg->temporary_number)) << index;
      if (reg && reg->used) marked += "r" + std::to_string(index);
    }
    return marked;
  };
  // r2 is written before its block reads it, but r3 is read without any write. In the next line
  // the if starts a new block, so r2 is read there before that block writes it, and both are
  // marked.
  EXPECT_EQ(used("mov r2, t0; add r0, r2, r3"), "r3");
  EXPECT_EQ(used("mov r2, t0; if_gt t0.x, t1.x; add r2, r2, r3; endif; mov r0, r2"), "r2r3");
  // What an indexed write stores counts as read, even where its block has just written it.
  EXPECT_EQ(used("mov r2, t0; mov x0[r1.x], r2; mov r0, x0[r1.y]"), "");
  // The value stored is looked up from the indexed write itself. It is a register other than r2,
  // which the line above has shown to be unmarked.
  const Register* stored = nullptr;
  for_each_instruction(
      unit(), [&](const IrInstruction& i) { stored = i.is(Opcode::INDEXED_WRITE) ? i.source(1).value : stored; });
  ASSERT_TRUE(stored) << listing();
  EXPECT_TRUE(stored->used) << listing();
  EXPECT_TRUE(unit().crosses_blocks.test(stored->temporary_number));
}

TEST_F(SsaConstruction, DropsSubroutinesWhoseCallsGoWithADeadArm) {
  enable(Option::SIMPLIFIER);
  // r0.x is a fraction and c9.x is 0, so the arm with the two calls of subroutine 1 never runs.
  // Without them subroutine 2 has no caller left, and subroutine 3 keeps only the call from the
  // main program.
  const std::string program = pixel_program(
      "fract r0, t0; if_lt r0.x, c9.x; call 1; call 1; endif; call 3",
      "func 1; call 2; call 2; call 3; endfunc; func 2; mul r0, r0, t1; endfunc; func 3; add r0, r0, t1; endfunc");
  ASSERT_EQ(check(program, Pass::BUILD_IR), "");
  // Each of the three has two call sites at this point, so all of them are still separate. This
  // has to hold before the count of 1 below can show that construction dropped two.
  ASSERT_EQ(count(BlockKind::SUBR_ENTRY), 3) << "one that is called once is inlined";
  ASSERT_EQ(check(program, Pass::BUILD_SSA), "");
  EXPECT_EQ(count(BlockKind::SUBR_ENTRY), 1) << listing();
}

// A fraction is never negative, so both ifs are decided while renaming. What follows the if reads the arm taken.
TEST_F(SsaConstruction, FoldsAnIfWhoseOutcomeItKnowsAndRenamesWhatFollows) {
  enable(Option::SIMPLIFIER);
  // Both rows use the same arms, a product and a minimum, so the comparison alone decides which
  // one stays.
  const struct {
    const char* compare;
    Opcode taken;
    Opcode dropped;
  } cases[] = {{"if_ge", Opcode::MUL, Opcode::MIN}, {"if_lt", Opcode::MIN, Opcode::MUL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compare);
    const std::string body = std::string("fract r1, t0; mov r0, t0; ") + c.compare +
                             " r1.x, c9.x; mul r0, t0, t1; else; min r0, t0, t1; endif; add r0, r0, t1";
    ASSERT_EQ(check(pixel_program(body), Pass::BUILD_SSA), "");
    EXPECT_EQ(count(BlockKind::IF_HEADER), 0) << listing();
    EXPECT_EQ(count(c.taken), 1) << listing();
    EXPECT_EQ(count(c.dropped), 0) << listing();
    // The sum after the endif must remain once. The value check above shows that it reads r0 from
    // the arm that was taken.
    EXPECT_EQ(count(Opcode::ADD), 1) << listing();
  }
}

TEST_F(SsaConstruction, TellsThePackingWhichOutputsAreEqual) {
  target().traits.collects_interface_declarations = true;
  enable(Option::INTERFACE_PACKING);
  // t0.x and t1.y are the same sum with its operands swapped and written to another lane. t2.x is
  // a product of the same inputs and differs from both.
  ASSERT_EQ(compile_until(Pass::BUILD_SSA,
                          assemble("vs; mov position, v0; add t0.x, v0, v1; add t1.y, v1.x, v0.x; mul t2.x, v0, v1")),
            ErrorCode::NONE);
  const Span<const InterfaceLink> links = unit().exports.links;
  ASSERT_EQ(links.size(), 3) << listing();
  const auto packed = [&](int number) {
    return std::find_if(links.begin(), links.end(),
                        [&](const InterfaceLink& link) { return link.declared.number == number; })
        ->packed;
  };
  // Equal outputs share one packed place. The product gets a place of its own, but in the same
  // register.
  EXPECT_TRUE(packed(0) == packed(1));
  EXPECT_FALSE(packed(0) == packed(2));
  EXPECT_EQ(packed(0).number, packed(2).number);
}

TEST_F(SsaConstruction, RefusesASubroutineThatCallsItself) {
  // The call stands under a condition, yet it is refused all the same, with an error in place of
  // an endless descent.
  const std::string program = pixel_program("mov r0, t0; call 1", "func 1; if_gt r0.x, t1.x; call 1; endif; endfunc");
  EXPECT_EQ(compile_until(Pass::BUILD_SSA, assemble(program)), ErrorCode::NESTING_TOO_DEEP);
}

TEST_F(SsaConstruction, HoistsOnlyWhatALoopLeavesAlone) {
  // A product of the inputs can leave the loop and takes its square along, since that depends on
  // nothing else. r0 and c0[loop] change from turn to turn and hold their products back. The
  // fourth row shows that unchanging operands are not enough: there the product is itself the new
  // r0, and it stays.
  const struct {
    const char* body;
    int multiplies_in_loop;
    const char* subroutines = "";
  } cases[] = {
      {"mov r0, t0; loop; mul r1, t0, t1; mul r1, r1, r1; add r0, r0, r1; endloop", 0},
      {"mov r0, t0; loop; mul r1, r0, t1; add r0, r0, r1; endloop", 1},
      {"mov r0, t0; loop; mul r1, c0[loop], t1; add r0, r0, r1; endloop", 1},
      {"mov r0, t0; loop; mul r0, t0, t1; endloop", 1},
      {"mov r0, t0; call 1; call 1", 0, "func 1; loop; mul r1, t0, t1; add r0, r0, r1; endloop; endfunc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check(pixel_program(c.body, c.subroutines), Pass::BUILD_SSA), "");
    EXPECT_EQ(count_in_loops(Opcode::MUL), c.multiplies_in_loop) << listing();
  }
}

TEST_F(SsaConstruction, CountsWhatItDid) {
  // The bodies are largely those of the tests above, so a rewrite seen there has to show up in its
  // counter here.
  const struct {
    const char* body;
    std::optional<Option> option;
    // A pointer to member, so that a row can name the counter it is about.
    int UnitStatistics::*count;
    int expected;
  } cases[] = {
      {"add r1, t0, t1; add r2, t1, t0; mul r0, r1, r2", {}, &UnitStatistics::replaced_instructions, 1},
      {"mul r1, t0, t1; mul r2, t0.yxwz, t1.yxwz; add r0, r1, r2", Option::SWIZZLED_MATCHES,
       &UnitStatistics::swizzled_moves, 1},
      {"mul r1, t0, t1; mov r0, t1; mul r0.yz, t0, t1; add r0, r0, r1", Option::SIMPLIFIER,
       &UnitStatistics::matching_moves, 1},
      {"mov r1, -c0.wzyx; add r0, t0, -|r1.xxzz|", {}, &UnitStatistics::propagated_sources, 1},
      {"mov r0, t0; loop; mul r1, t0, t1; mul r1, r1, r1; add r0, r0, r1; endloop",
       {},
       &UnitStatistics::hoisted_instructions,
       2},
      {"mov r0, t0; loop; mul r1, r0, t1; add r0, r0, r1; endloop", {}, &UnitStatistics::hoisted_instructions, 0},
  };
  for (const auto& [body, option, count, expected] : cases) {
    if (option) enable(*option);
    EXPECT_EQ(check(pixel_program(body), Pass::BUILD_SSA), "");
    EXPECT_EQ(unit().statistics.*count, expected) << body << "\n" << listing();
    // Turned off again so that the next row starts from the options of the fixture.
    if (option) disable(*option);
  }
}

TEST_F(SsaConstruction, DropsGradientsThatAreTheCoordinatesOwn) {
  // The front end reads derivatives with a fetch, so two other operations stand in for them until it has finished.
  Opcode form = Opcode::SAMPLE_GRADIENTS;
  // The hook below captures this and the opcode by reference, so assigning either one takes effect
  // at the next compile.
  TextureDimension dimension = TextureDimension::TEXTURE_2D;
  after_pass = [&](Pass pass, ShaderUnit& unit) {
    unit.samplers[0].dimension = dimension;
    for_each_instruction(unit, [&](IrInstruction& i) {
      // Edits wait for BUILD_IR to finish, while the dimension of the sampler is set again after
      // each pass.
      if (pass == Pass::BUILD_IR && i.is(Opcode::SAMPLE_GRADIENTS)) {
        i.change_opcode(form);
        i.edit_fetch().dimension = dimension;
        // Source k is made to read constant k, so the number shows later where an operand came
        // from.
        for (int k : from_to(4, i.source_count())) i.set_source(k, {RegisterFile::C, k});
      }
      if (pass == Pass::BUILD_IR && i.is(Opcode::FLOOR)) i.change_opcode(Opcode::DERIVATIVE_X);
      if (pass == Pass::BUILD_IR && i.is(Opcode::FRACTION)) i.change_opcode(Opcode::DERIVATIVE_Y);
    });
  };
  // The coordinates are t0, and r1 and r2 are the gradients in x and y. A result of 0 means that
  // the fetch no longer takes gradients.
  const auto fetches_with_gradients = [&](const std::string& gradients) {
    const std::string program = pixel_program(gradients + "; sample_gradients(0) r0, t0, r1, r2");
    EXPECT_EQ(compile_until(Pass::BUILD_SSA, assemble(program)), ErrorCode::NONE);
    return count_if([](const IrInstruction& i) { return i.is(OpcodeCategory::FETCH_WIDE); });
  };
  EXPECT_EQ(fetches_with_gradients("floor r1, t0; fract r2, t0"), 0);
  // The derivative is taken of t0.yxzw and swizzled back by yxzw, so it is still that of t0. A
  // negated source or the two directions swapped, as in the next two lines, is not.
  EXPECT_EQ(fetches_with_gradients("mov r3, t0.yxzw; floor r3, r3; mov r1, r3.yxzw; fract r2, t0"), 0);
  EXPECT_EQ(fetches_with_gradients("floor r1, -t0; fract r2, t0"), 1);
  EXPECT_EQ(fetches_with_gradients("fract r1, t0; floor r2, t0"), 1);

  // The derivative in x is right in lanes x and y only; z repeats x. That is enough for two
  // dimensions, but not for a cubemap, which needs z.
  const std::string in_x_and_y = "floor r1, t0.xyxx; fract r2, t0";
  for (Opcode indexed : {Opcode::FETCH1_GRADIENTS, Opcode::SHIFTED_FETCH2_GRADIENTS}) {
    form = indexed;
    EXPECT_EQ(fetches_with_gradients(in_x_and_y), 0);
    const IrInstruction& fetch = *unit().exports.colour->producer(1);
    // The two gradients are gone and the operands behind them move up by two. What was source 4,
    // reading constant 4, is now source 2, hence k + 2.
    ASSERT_EQ(fetch.total_sources(), unit().opcode_info(form).source_count - 2) << listing();
    for (int k : from_to(2, fetch.source_count())) EXPECT_EQ(fetch.producer(k)->dest.number, k + 2);
  }
  form = Opcode::SAMPLE_GRADIENTS;
  dimension = TextureDimension::CUBEMAP;
  EXPECT_EQ(fetches_with_gradients(in_x_and_y), 1);
  dimension = TextureDimension::TEXTURE_1D;
  EXPECT_EQ(fetches_with_gradients("floor r1, t0.x; fract r2, t0"), 0);

  dimension = TextureDimension::TEXTURE_2D;
  enable(Option::LOWER_GRADIENT_FETCHES);
  // These gradients come from t1, not from the coordinates, so they cannot be dropped as above.
  // Under the option, a sum that contains a derivative still leaves the wide fetch in place, while
  // the plain product in the next line does not.
  EXPECT_EQ(fetches_with_gradients("floor r1, t1; add r1, r1, c0; fract r2, t1"), 1);
  EXPECT_EQ(fetches_with_gradients("mul r1, t1, c0; fract r2, t1"), 0);
}

TEST_F(SsaConstruction, SpellsOutAConstantThatEntersALoop) {
  enable(Option::SIMPLIFIER);
  // c9.w is 2, and saturating it gives 1, which is what lane y holds on entry to the loop.
  const char* const body = "mov r0, t0; mov_sat r0.y, c9.w; loop; add r0, r0, t1; endloop";
  ASSERT_EQ(check(pixel_program(body), Pass::BUILD_SSA), "");
  // Accepts a phi at a loop head whose entry value has lane y written by a plain move of 1. The
  // saturation must be gone, worked into the constant.
  const auto starts_from_literal = [](const IrInstruction& phi) {
    if (!phi.is_phi() || !phi.block()->is_loop_header()) return false;
    // Lane y may have been written apart from the others, so the search goes to the instruction
    // that writes this lane.
    const IrInstruction& start = *find_component_writer(*phi.producer(1), Y);
    return start.is(Opcode::MOVE) && !start.saturate && source_constant(start.source(1), Y) == LiteralKey::of_float(1);
  };
  EXPECT_EQ(count_if(starts_from_literal), 1) << listing();
}

TEST_F(SsaConstruction, KeepsTheValuesOfRandomPrograms) {
  ProgramKnobs knobs;
  knobs.features = ALL_FEATURES;
  EXPECT_EQ(check_random(0, 60, knobs, Pass::BUILD_SSA), "");
  // Options add up from here: the last run has swizzled matches on and value numbering off.
  enable(Option::SWIZZLED_MATCHES);
  EXPECT_EQ(check_random(100, 30, knobs, Pass::BUILD_SSA), "");
  disable(Option::VALUE_NUMBERING);
  EXPECT_EQ(check_random(200, 10, knobs, Pass::BUILD_SSA), "");
}

TEST_F(SsaConstruction, KnowsAConstantWhetherItIsSelectedOrWrittenOrRead) {
  ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble(pixel_program("mov r0, t0"))), ErrorCode::NONE);
  CodeBuilder code(*unit().entry().successor());
  const IrOperand v(RegisterFile::C, 0), filled = code.copy(v);
  // The copy of c0 now writes a 1 in lane z whatever its source holds there.
  filled.value->first_definition()->dest.mask.set(Z, LaneWrite::ONE);
  // Three ways to say 1: chosen by the swizzle, written through the mask, and read as a constant.
  // They must all count as equal, so their maxima become one, and the maximum with 0 is the
  // second.
  for (const IrOperand& one : {swizzle(v, "1111"), splat(filled, Z), code.operand_of(1.0f), swizzle(v, "0000")}) {
    code.compute(Opcode::MAX, {v, one});
  }
  ASSERT_EQ(check_rewrite([&] { build_ssa(unit()); }), "");
  EXPECT_EQ(count(Opcode::MAX), 2) << listing();
}

// What it keeps of each block grows with the values that are needed there. When every block kept the channels of every
// value, the memory grew with the square of the program.
TEST(SsaConstructionCost, HoldsMemoryInProportionToTheProgram) {
  // A factor of 2.2 when the program doubles. Growth in proportion gives about 2 and growth with
  // the square about 4, so the limit lies close to the first. Tenths keep the comparison in whole
  // numbers.
  constexpr size_t MOST_GROWTH_PER_DOUBLING_IN_TENTHS = 22;
  const struct {
    const char* name;
    int repeats;
  } shapes[] = {{"loops", 256}, {"nested_ifs", 2000}};
  for (const auto& shape : shapes) {
    const auto peak = [&](int repeats) {
      // A new compiler for each size, so that the peak of one compile does not hide that of
      // another.
      TestCompiler compiler;
      const std::string text = find_shape(shape.name)->text(repeats);
      EXPECT_EQ(compiler.compile_until(Pass::BUILD_SSA, assemble(text)), ErrorCode::NONE);
      return compiler.host.peak_bytes();
    };
    EXPECT_LE(peak(2 * shape.repeats) * 10, peak(shape.repeats) * MOST_GROWTH_PER_DOUBLING_IN_TENTHS) << shape.name;
  }
}

// Values that every block of a long run of ifs passes on, as the copies of a subroutine inlined many deep do. What
// it keeps of each block took tens of bytes for each of those values there, many times the program itself.
TEST(SsaConstructionCost, HoldsLittleForTheValuesThatManyBlocksPassOn) {
  // 200 values pass 300 ifs, which makes 60,000 pairs of a value and an if. Even a few bytes kept
  // for each pair would outweigh the program.
  constexpr int VALUES = 200, IFS = 300;
  constexpr size_t MOST_GROWTH_OVER_THE_PROGRAM = 3;
  std::string text = "vs; dcl_vertex v0;";
  for (int k = 0; k < VALUES; ++k) text += "mul r" + std::to_string(k) + ", v0, c" + std::to_string(k) + ";";
  // The ifs write only the register numbered VALUES, so the others pass through untouched.
  text += repeated("if_lt v0.x, c0.x; mov r" + std::to_string(VALUES) + ", v0; endif;", IFS);
  // Reading the registers after the last if is what keeps them needed all the way. The count runs
  // up to and including VALUES, so that what the ifs write is needed as well.
  for (int k = 1; k <= VALUES; ++k) text += "add r0, r0, r" + std::to_string(k) + ";";
  text += "mov position, r0";
  const auto peak = [&](Pass last) {
    TestCompiler compiler;
    EXPECT_EQ(compiler.compile_until(last, assemble(text)), ErrorCode::NONE);
    return compiler.host.peak_bytes();
  };
  // The peak up to BUILD_IR stands for the size of the program, against which the peak with
  // construction is measured.
  const size_t program = peak(Pass::BUILD_IR), built = peak(Pass::BUILD_SSA);
  EXPECT_LE(built, program * MOST_GROWTH_OVER_THE_PROGRAM);
}

// The most that a compile of the program held, up to and with the pass.
size_t peak_bytes_until(const std::string& text, Pass last) {
  TestCompiler compiler;
  EXPECT_EQ(compiler.compile_until(last, assemble(text)), ErrorCode::NONE);
  // The peak covers all the passes run so far, so a later last pass cannot lower it.
  return compiler.host.peak_bytes();
}

// Dominators, phi placement and renaming each need tables over every block that die with the step; kept to the end of
// the construction, they held half as much again as the program itself over nests of loops. What the passes that
// keep only what the outputs need work with dies with them, and lowering the exports held it all besides its own.
// What orders the copies of one block on leaving SSA form dies before the next block's; kept to the end, it held a
// fifth as much again as the whole compile up to there.
TEST(SsaConstructionCost, GivesBackWhatEachStepWorkedWith) {
  constexpr int REPEATS = 256;
  const struct {
    const char* shape;
    Pass before;
    Pass after;
    // 140 allows 1.4 times the peak before the step. Since that peak is contained in the later
    // one, the limit bounds what the passes in between add on top of it.
    size_t most_growth_in_hundredths;
  } steps[] = {{"loops", Pass::BUILD_IR, Pass::BUILD_SSA, 140},
               {"nested_loops", Pass::TRACE_COLOUR_OUTPUT_DEPENDENCIES, Pass::LOWER_EXPORTS, 104},
               {"nested_loops", Pass::INSERT_BARRIER, Pass::LEAVE_SSA, 115}};
  for (const auto& [shape, before, after, most_growth_in_hundredths] : steps) {
    const std::string text = find_shape(shape)->text(REPEATS);
    const size_t held_before = peak_bytes_until(text, before), held_after = peak_bytes_until(text, after);
    // Multiplied out on both sides, so that no fraction is lost to integer division.
    EXPECT_LE(held_after * 100, held_before * most_growth_in_hundredths)
        << shape << ": " << held_after << " against " << held_before;
  }
}

}  // namespace
}  // namespace tessu::test
