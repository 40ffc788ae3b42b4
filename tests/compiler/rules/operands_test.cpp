// The rules whose work shows beside the formula: in an offset, a lane of a coordinate or the compile result.
#include <gtest/gtest.h>

#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/peephole.h"
#include "tests/compiler/rules/formula_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Feeds small formulas and short hand-made runs of instructions to the simplifier or the operand
// rewriter, then checks the traces left outside the formula text: a read's offset, the lane or
// register file an operand names, a fetch's opcode, or a field of the compile result. The fixture
// turns every rule on and starts with integer formulas; tests that need floating-point ones clear
// of_integers before they build. The checking helpers return a complaint, so an empty string is
// success. Options and target capabilities set in a test stay in force for its later cases, which
// makes the order of some cases matter.
class OperandRules : public testing::Test, public FormulaUnit {
 protected:
  OperandRules() {
    enable_all_rules();
    of_integers = true;
  }

  // An element of an array that holds another input in each place.
  IrInstruction& read_element(const IrOperand& index) {
    constexpr int ARRAY_SIZE = 8;
    IrInstruction& array = unit().new_instruction(Opcode::ARRAY_DECL, {RegisterFile::SMB, 0}, {});
    IrInstruction* state = &current_block().append(array);
    // Each write takes the state left by the one before it as its last source, so the read at the
    // end depends on the whole chain and sees every place filled.
    for (int place = 0; place < ARRAY_SIZE; ++place) {
      state = &current_block().append(unit().new_instruction(Opcode::INDEXED_WRITE, array.dest,
                                                             {input(place), int_literal(unit(), place), *state}));
    }
    // The array state is source 1 and the index source 2, which is why the tests look at
    // producer(2) to see what computes the index.
    IrInstruction& read = add(Opcode::INDEXED_READ, ALL_LANES, {*state, index});
    output(read);
    return read;
  }
};

TEST_F(OperandRules, SplitsTheOffsetOffAnIndexThatCannotBeNegative) {
  // An offset comes off only when it is a literal that is not negative and the rest is known not
  // to be negative either. In the second case 5 + 1 * (1 + 0) leaves 1 as the index and 5 as the
  // offset. In the third the rest is -1, and in the fifth the 4 stands behind a move, so both keep
  // offset 0.
  const std::pair<const char*, int> cases[] = {
      {"int_add(move(#2), #4)", 4},
      {"int_add(#5, int_mul(#1, int_add(#1, #0)))", 5},
      {"int_add(move(#-1), #4)", 0},
      {"int_add(move(#4), #-1)", 0},
      {"int_add(move(#2), move(#4))", 0},
      {"int_add(and(i, #3), #4)", 0},
      {"int_add(int_add(move([0 -0 0 0]), move([0 -0 0 0]).y), #4)", 0},
  };
  for (const auto& [index, offset] : cases) {
    IrInstruction& read = read_element(build(index));
    EXPECT_EQ(check_rewrite([&] { simplify(nullptr, 0, read); }), "");
    EXPECT_EQ(read.index.offset, offset) << index;
  }
}

TEST_F(OperandRules, ComputesAnIndexInLaneX) {
  target().capability(Opcode::AND).flags.set(Capability::VECTOR_UNIT);
  target().capability(Opcode::XOR).flags.set(Capability::SINGLE_VALUED);
  // The opcode is what feeds the read afterwards. MOVE means that the index was left as it was, as
  // for and:xz, which already fills lane x with another value, and for OR, which is given neither
  // flag above.
  const std::pair<const char*, Opcode> cases[] = {
      {"move(and:z(i, #3).z)", Opcode::AND},
      {"move(move:y(and:yz(i, #3).z).y)", Opcode::AND},
      {"move(int_add:y(and:z(i, #3).z, #2).y)", Opcode::INT_ADD},
      {"move(xor(#1, #2).z)", Opcode::XOR},
      {"move(and:xz(i, #3).z)", Opcode::MOVE},
      {"move(and:z(i, #3, j).z)", Opcode::MOVE},
      {"move(or:z(#1, #2).z)", Opcode::MOVE},
  };
  for (const auto& [index, source] : cases) {
    IrInstruction& read = read_element(build(index));
    EXPECT_EQ(check_rewrite([&] { rewrite_operands(read); }), "");
    EXPECT_EQ(read.producer(2)->opcode(), source) << index;
  }

  // Lanes x and z are equal, but a reader that does not work lane by lane cannot be sent from one to the other.
  for (const int channel : {X, Z}) {
    IrInstruction& read = read_element(build("move(and:xz(i.y, #3).z)"));
    output(add(Opcode::INT_TO_FLOAT, ALL_LANES, {{*root().producer(1), Swizzle::replicate(channel)}}));
    EXPECT_EQ(check_rewrite([&] { rewrite_operands(read); }), "");
    // With channel X the index is the only reader of lane z and can go over to x; with Z the
    // conversion still needs lane z, so the move stays.
    EXPECT_EQ(read.producer(2)->is(Opcode::AND), channel == X);
  }

  // A partial write hands on lane z of the value, which would be lost once the index moved to lane x.
  IrInstruction& read = read_element(build("move(and:z(i, #3).z)"));
  IrInstruction& value = *root().producer(1);
  IrInstruction& keeper = add(Opcode::AND, Lanes("x"), {input(1), int_literal(unit(), 1)});
  keeper.set_merge_source({value, Swizzle::identity_on(Lanes("z"))});
  // This read of lane z makes the lane that keeper merely passes on a needed one, so value has to
  // go on writing z.
  output(add(Opcode::INT_TO_FLOAT, ALL_LANES, {{keeper, Swizzle::replicate(Z)}}));
  EXPECT_EQ(check_rewrite([&] { rewrite_operands(read); }), "");
  EXPECT_EQ(value.written_lanes(), Lanes("z")) << listing();

  disable(Option::SIMPLIFY_INDEX_OPERANDS);
  // This is the same index as in the first case of the table, where the move did go away.
  IrInstruction& unchanged = read_element(build("move(and:z(i, #3).z)"));
  EXPECT_EQ(check_rewrite([&] { rewrite_operands(unchanged); }), "");
  EXPECT_EQ(unchanged.producer(2)->opcode(), Opcode::MOVE) << "without its option";
}

TEST_F(OperandRules, DropsALevelOfZeroWhereTheTargetCan) {
  of_integers = false;
  for (bool supported : {false, true}) {
    target().capability(Opcode::FETCH_LEVEL_ZERO).supported = supported;
    EXPECT_TRUE(build("fetch_level(move:xy(a, move:w(-0)))").is(Opcode::FETCH_LEVEL));
    EXPECT_EQ(simplify_root(), "");
    EXPECT_EQ(root().is(Opcode::FETCH_LEVEL_ZERO), supported);
    // Once the opcode itself stands for level 0, lane w of the coordinate is no longer read. The
    // level is written as -0, which must count as zero too.
    EXPECT_EQ(root().source(1).swizzle[W], supported ? SELECT_NONE : W);
  }
  // The loop ends with the form supported, so here it is the level of 1 alone that keeps the
  // general fetch.
  build("fetch_level(move:w(1, a))");
  EXPECT_EQ(simplify_root(), "");
  EXPECT_TRUE(root().is(Opcode::FETCH_LEVEL));
}

TEST_F(OperandRules, AShiftedFetchClosesTheGapThatItsLevelLeaves) {
  for (Opcode form : {Opcode::SHIFTED_FETCH_LEVEL_ZERO, Opcode::FETCH_LEVEL_ZERO})
    target().capability(form).supported = true;
  simplify(nullptr, 0, build("shifted_fetch_level(move:w(0, a))"));
  EXPECT_TRUE(root().is(Opcode::SHIFTED_FETCH_LEVEL_ZERO));
  // Lane w held the level. Once that is gone, z takes the last position and the third is left
  // unread.
  EXPECT_EQ(root().source(1).swizzle, Swizzle("xy_z"));

  // This one has no form for level 0 that would take its further sources.
  simplify(nullptr, 0, build("shifted_fetch2_level(move:w(0, a), b, c)"));
  EXPECT_TRUE(root().is(Opcode::SHIFTED_FETCH2_LEVEL));
}

TEST_F(OperandRules, PairsNeighbouringWritesToTheLocalDataShare) {
  for (const bool enabled : {false, true}) {
    enabled ? enable(Option::PAIR_MEMORY_ACCESSES) : disable(Option::PAIR_MEMORY_ACCESSES);
    start_over();
    IrInstruction* memory =
        &current_block().append(unit().new_instruction(Opcode::ARRAY_DECL, {RegisterFile::LDS, 0}, {}));
    // The addresses lie 4 apart, and each write takes the memory state of the one before.
    // Simplifying the last write is therefore enough to reach both.
    for (int address : {16, 20}) {
      memory = &current_block().append(
          unit().new_instruction(Opcode::LDS_WRITE, memory->dest, {int_literal(unit(), address), input(0), *memory}));
    }
    simplify(nullptr, 0, *memory);
    EXPECT_EQ(memory->is(Opcode::LDS_WRITE_PAIR), enabled);
  }
}

TEST_F(OperandRules, SelectsAreRewrittenWithinABudget) {
  of_integers = false;
  build("select_greater_equal(select_greater_equal(select_greater_equal(a, 1, -1), -1, 1), b, c)");
  shader_compiler().limits.select_rewrite_budget = 1;
  EXPECT_EQ(simplify_root(), "");
  // Three selects go in and the budget pays for one rewrite, so two must be left.
  EXPECT_EQ(count(Opcode::SELECT_GREATER_EQUAL), 2) << listing();
}

// Both move or neither does: one of them left in its own lane could not be tested together with the other.
TEST_F(OperandRules, ABranchOnConstantsNamesThemInLaneW) {
  of_integers = false;
  // The branch compares 1 with 0.5. Only the first list can encode both; each of the others lacks
  // one of them, and then neither constant may move.
  const std::pair<std::vector<float>, bool> cases[] = {{{0.5f, 1.0f}, true}, {{1.0f}, false}, {{0.5f}, false}};
  for (const auto& [encodable, moved] : cases) {
    target().answers.encodable_constants = encodable;
    const IrInstruction& branch = build("branch_compare/gt([0 1 0 0].y, [0 0 0.5 0].z)");
    EXPECT_EQ(simplify_root(), "");
    for (const IrOperand& source : branch.producer(1)->sources()) {
      EXPECT_EQ(source.producer->dest.file == RegisterFile::ENC, moved) << listing();
      EXPECT_EQ(source.swizzle == Swizzle("___w"), moved) << listing();
    }
  }
}

TEST_F(OperandRules, TellsTheHostOfAnExponentThatTwoLanesShare) {
  of_integers = false;
  // Each lane is a power: exp2(u.x * log2(|a.x|)) is |a.x| raised to u.x. The formulas differ only
  // in the base of lane y, and the power is recorded only where both lanes take their base from a.
  const std::pair<const char*, uint32_t> cases[] = {
      {"exp2:x(mul:w(u.x, log2:x(|a|).x).w, exp2:y(mul:w(u.y, log2:y(|b|).y).w))", 0},
      {"exp2:x(mul:w(u.x, log2:x(|a|).x).w, exp2:y(mul:w(u.y, log2:y(|a|).y).w))", 1},
  };
  for (const auto& [power, count] : cases) {
    build(power);
    EXPECT_EQ(simplify_root(), "");
    const CompileResult& recorded = shader_compiler().result();
    EXPECT_EQ(recorded.power_constant_count, count);
    EXPECT_EQ(recorded.constants_used.watched.test(UNKNOWN_REGISTER), count != 0);
  }
}

TEST_F(OperandRules, MarksWhatABranchTests) {
  const IrInstruction& branch = build("branch_compare/gt(a.x, b.x)");
  EXPECT_EQ(simplify_root(), "");
  // The comparison becomes an instruction of its own at the end of the block before the branch. It
  // is wanted only for the condition it sets, so it gives up its destination.
  const IrInstruction& difference = *branch.producer(1);
  EXPECT_EQ(difference.block(), branch.block()->predecessor());
  EXPECT_TRUE(difference.has(InstructionFlag::PREDICATE_SOURCE));
  EXPECT_EQ(difference.stored_compare, CompareKind::LESS);
  EXPECT_FALSE(difference.has_destination);
}

}  // namespace
}  // namespace tessu::test
