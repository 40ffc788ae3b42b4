// Issue groups with their registers chosen by hand, for the arrangements that the allocator seldom makes.
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/backend/emit/emit_program.h"
#include "compiler/core/registers/literal_pool.h"
#include "tests/models/execution/execution.h"
#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

constexpr int INPUT_COUNT = 3;

// Register n starts as (10n + 1, 10n + 2, 10n + 3, 10n + 4).
class IssueGroups : public testing::Test, public HandBuiltUnit {
 protected:
  // The inputs sit in registers 0 to 2 from the start, and reserve records each number as taken,
  // as write does for the registers that a test picks.
  void SetUp() override {
    unit().flags.set({UnitFlag::SSA_LEFT, UnitFlag::CONSTANTS_ASSIGNED});
    for (int n = 0; n < INPUT_COUNT; ++n) {
      r[n] = &input(n);
      r[n]->dest = {RegisterFile::R, n};
      unit().physical.reserve(n);
      // The usage and the index here match the key under which the environment holds the value,
      // which is how the run finds it.
      target().declare_interface_register(ShaderKind::PIXEL, {LinkageUsage::GENERIC, n, n, ALL_LANES});
      const auto base = static_cast<float>(10 * n);
      environment.inputs[{Slot::Usage::GENERIC, n}] = {base + 1, base + 2, base + 3, base + 4};
    }
    // The allocation stands ahead of all that a test adds, exports included, and counts as a
    // control-flow instruction.
    current_block().append(unit().new_instruction(Opcode::ALLOCATE_COLOUR));
  }

  // With keeps, the lanes outside the mask come from that value, which may live in another
  // register and then has to be copied. Without it no merge is recorded, and those lanes show
  // whatever the register already held.
  IrInstruction& write(int number, const char* lanes, Opcode opcode, Sources sources, IrInstruction* keeps = nullptr) {
    IrInstruction& instruction = add(opcode, WriteMask(lanes), sources);
    instruction.dest.number = number;
    unit().physical.reserve(number);
    if (keeps) instruction.set_merge_source(*keeps);
    return instruction;
  }

  // The flag goes on the earlier of two instructions and ties it to the one added next, so the
  // order in which a test calls write matters.
  static IrInstruction& grouped(IrInstruction& first) {
    first.flags.set(InstructionFlag::GROUPED);
    return first;
  }

  ErrorCode emit() {
    return run([&] { emit_program(unit()); });
  }

  // The colours, and then the number of words that are not exports.
  std::string outcome(std::initializer_list<IrInstruction*> values) {
    // Colour n is the nth value of the list. A test that has made its own exports passes an empty
    // list.
    for (IrInstruction* value : values) output(*value);
    // Counted after the outputs are added, since the count serves both as the number of colours to
    // print and as what is taken off the instruction count.
    const int exports = count(Opcode::EXPORT);
    if (emit() != ErrorCode::NONE) return "no program";
    Execution execution = execute(result, environment);
    // An error of the run leads the text, so it fails the comparison even where the colours are
    // right.
    std::string text = execution.error;
    for (int n = 0; n < exports; ++n)
      text += to_string(execution.results.outputs[{Slot::Usage::PIXEL_COLOUR, n}]) + " ";
    return text + std::to_string(result.statistics.alu_instruction_count - exports);
  }

  IrInstruction* r[INPUT_COUNT];
  Environment environment;
};

// The merge source already lives in register 0, the destination, so y, z and w stay as they are
// and the move is the only word.
TEST_F(IssueGroups, OldValueInPlaceNeedsNoCopy) {
  EXPECT_EQ(outcome({&write(0, "x", Opcode::MOVE, {*r[1]}, r[0])}), "(11, 2, 3, 4) 1");
}

// Register 3 needs z and w of r0, which takes one copy ahead of the group. A scalar move reads the
// w lane of its source, hence 24 and not 22.
TEST_F(IssueGroups, TwoWritesOfOneRegisterShareOneCopy) {
  grouped(write(3, "x", Opcode::MOVE, {*r[1]}, r[0]));
  EXPECT_EQ(outcome({&write(3, "y", Opcode::SCALAR_MOVE, {*r[2]}, r[0])}), "(11, 24, 3, 4) 2");
}

// The second member fills all of register 0 with 24, so the copy of r0 to register 3 must come
// before the group; after it, y, z and w would read 24.
TEST_F(IssueGroups, OldValueThatTheGroupOverwritesIsCopiedFirst) {
  IrInstruction& first = grouped(write(3, "x", Opcode::MOVE, {*r[1]}, r[0]));
  EXPECT_EQ(outcome({&first, &write(0, "xyzw", Opcode::SCALAR_MOVE, {*r[2]})}), "(11, 2, 3, 4) (24, 24, 24, 24) 2");
}

// Each member keeps the old value that the other overwrites, so neither copy can go first straight
// into place. That costs four words beside the group.
TEST_F(IssueGroups, ExchangedOldValuesGoThroughSpareRegisters) {
  IrInstruction& first = grouped(write(1, "x", Opcode::MOVE, {*r[2]}, r[0]));
  IrInstruction& second = write(0, "y", Opcode::SCALAR_MOVE, {*r[2]}, r[1]);
  EXPECT_EQ(outcome({&first, &second}), "(21, 2, 3, 4) (11, 24, 13, 14) 5");
}

TEST_F(IssueGroups, MemberThatMergesIntoTheOtherIsCompletedSecond) {
  IrInstruction& later = grouped(write(4, "x", Opcode::MOVE, {*r[1]}));
  // The merge source is set afterwards because the other member does not exist when the first is
  // made. Register 3 becomes (1, 24, 3, 4), and only then can register 4 take its y, z and w from
  // it, with 11 in x.
  later.set_merge_source(write(3, "y", Opcode::SCALAR_MOVE, {*r[2]}, r[0]));
  EXPECT_EQ(outcome({&later}), "(11, 24, 3, 4) 3");
}

// Both moves write a register to itself. The one on register 1 can go, but ADD_PREVIOUS takes its
// second operand from the scalar result just before it, so the other stays: 14 + 24 = 38, in two
// words.
TEST_F(IssueGroups, RedundantMoveGoesUnlessItsResultIsForwarded) {
  IrInstruction& dropped = write(1, "xyzw", Opcode::MOVE, {*r[1]});
  IrInstruction& forwarded = write(2, "w", Opcode::SCALAR_MOVE, {{*r[2], Swizzle("___w")}});
  EXPECT_EQ(outcome({&write(0, "x", Opcode::ADD_PREVIOUS, {dropped, forwarded})}), "(38, 2, 3, 4) 2");
}

TEST_F(IssueGroups, MoveOfZeroBorrowsTheConstantBesideIt) {
  IrInstruction& constant = unit().new_instruction(Opcode::LITERAL_DEF, Destination(RegisterFile::C, 100), {});
  // The infinity would spoil a zero made by plain multiplication with this constant, yet z must
  // come out as 0. The sum gives infinity in x and 12 + 6 = 18 in y.
  environment.constants[100] = {INFINITY, 6, 7, 8};
  grouped(write(0, "xy", Opcode::ADD, {*r[1], constant}));
  EXPECT_EQ(outcome({&write(0, "z", Opcode::SCALAR_MOVE, {float_literal(unit(), 0)})}), "(inf, 18, 0, 4) 1");
}

// Both exports go to colour 0: w is 14 from r1, x is 21 from r2, and y and z are the fixed one and
// zero. Since outcome prints a colour for each export, the untouched colour 1 follows as blanks.
TEST_F(IssueGroups, ExportOfAZeroSparesTheLanesOfAnother) {
  output(*r[1]).dest.mask = Lanes("w");
  IrInstruction& second = output(*r[2]);
  second.dest = {RegisterFile::EC, 0, Lanes("x")};
  second.dest.mask.set(Y, LaneWrite::ONE);
  second.dest.mask.set(Z, LaneWrite::ZERO);
  EXPECT_EQ(outcome({}), "(21, 1, 0, 14) (_, _, _, _) 1");
}

TEST_F(IssueGroups, FogTravelsInTheScalarHalfOfTheColour) {
  IrInstruction& colour = output(*r[2]);
  colour.rebuild(Opcode::EXPORT_COLOUR_FOG, {*r[2], *r[1]});
  ASSERT_EQ(emit(), ErrorCode::NONE);
  // The listing is compared instead of a run, because the point is that both halves share one
  // word: the colour on the left, the fog from r1.x on the right.
  EXPECT_NE(to_string(result).find("max o0, r2, r2  ||  add _, k30.x, r1.x"), std::string::npos) << to_string(result);
}

TEST_F(IssueGroups, BranchesOnLessTestTheNegatedValue) {
  // Replaces what SetUp gave r2, so that x is below zero and y is exactly zero.
  environment.inputs[{Slot::Usage::GENERIC, 2}] = {-5, 0, 0, 0};
  const IrOperand negative(*r[2], Swizzle::replicate(X));
  const IrOperand zero(*r[2], Swizzle::replicate(Y));
  const auto write_if = [&](const char* lane, CompareKind kind, const IrOperand& value) {
    IfHeaderBlock& header = begin_if(kind, value);
    write(0, lane, Opcode::MOVE, {*r[1]});
    begin_else(header);
    end_if(header);
  };
  // The four tests are -5 < 0, 0 < 0, 0 <= 0 and 5 <= 0, so x and z take 11 and 13 from r1 while y
  // and w keep 2 and 4. Zero tells the strict compare from the other.
  write_if("x", CompareKind::LESS, negative);
  write_if("y", CompareKind::LESS, zero);
  write_if("z", CompareKind::LESS_EQUAL, zero);
  write_if("w", CompareKind::LESS_EQUAL, negative.abs());
  EXPECT_EQ(outcome({r[0]}), "(11, 2, 13, 4) 8");
}

// The first flag closes a clause after x, y and z share the second, and the exports fall into the
// third.
TEST_F(IssueGroups, AnInstructionMayEndItsClause) {
  write(0, "x", Opcode::MOVE, {*r[1]}).flags.set(InstructionFlag::ENDS_CLAUSE);
  write(0, "y", Opcode::MOVE, {*r[2]});
  write(0, "z", Opcode::MOVE, {*r[2]}).flags.set(InstructionFlag::ENDS_CLAUSE);
  EXPECT_EQ(outcome({r[0]}), "(11, 22, 23, 4) 3");
  EXPECT_EQ(result.statistics.cf_instruction_count, 4u);  // The allocation and three clauses.
}

TEST_F(IssueGroups, AWaitPassesThroughABarrier) {
  IrInstruction& sample = write(1, "xyzw", Opcode::SAMPLE, {*r[0]});
  sample.edit_fetch().resource_index = 0;
  Block& barrier = unit().new_block<BarrierBlock>();
  barrier.flags.set(BlockFlag::BEGINS_CLAUSE);
  // The first call puts the barrier on the path to the exit, the second gives it its place in the
  // order of blocks.
  insert_block_on_edge(current_block(), unit().exit(), barrier);
  unit().insert_block_after(current_block(), barrier);
  output(sample);

  ASSERT_EQ(emit(), ErrorCode::NONE);
  EXPECT_EQ(execute(result, environment).error, "");
}

TEST_F(IssueGroups, LiteralsBeyondTheListAreRefused) {
  const auto define = [&](int number) {
    IrInstruction& literal = unit().new_instruction(Opcode::LITERAL_DEF, Destination(RegisterFile::K, number), {});
    // With all lanes defined a register uses up LANE_COUNT literals, so REGISTERS of them fill the
    // list exactly, and one more must fail.
    unit().entry().append(literal).edit_literal().defined = ALL_LANES;
  };
  constexpr int REGISTERS = MAX_LITERAL_CONSTANTS / LANE_COUNT;
  for (int number = 0; number < REGISTERS; ++number) define(number);
  ASSERT_EQ(emit(), ErrorCode::NONE);
  define(REGISTERS);
  EXPECT_EQ(emit(), ErrorCode::OUT_OF_CONSTANT_REGISTERS);
}

TEST_F(IssueGroups, IndexedMemoryIsRefused) {
  write(0, "x", Opcode::INDEXED_READ, {*r[1], *r[2]});
  EXPECT_EQ(emit(), ErrorCode::UNSUPPORTED);
}

TEST_F(IssueGroups, JumpTableIsRefused) {
  unit().insert_block_after(current_block(), unit().new_block<JumpTableFooterBlock>(nullptr));
  EXPECT_EQ(emit(), ErrorCode::UNSUPPORTED);
}

TEST_F(IssueGroups, OutputScaleIsRefused) {
  // ADD by itself is emitted elsewhere in these tests, so the scale is what gets this one refused.
  write(0, "x", Opcode::ADD, {*r[1], *r[2]}).output_scale = 1;
  EXPECT_EQ(emit(), ErrorCode::UNSUPPORTED);
}

}  // namespace
}  // namespace tessu::test
