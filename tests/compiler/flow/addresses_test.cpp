// What becomes of indexed accesses, and of the arithmetic around them, once their indexes are constants.
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/core/flow/dominators.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/opt/addresses/relative_addresses.h"
#include "compiler/opt/liveness/dead_code.h"
#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

struct RelativeAddressesTest : testing::Test, HandBuiltUnit {
  // Dominators are computed first, as a unit built by hand has just been given its blocks. Dead
  // code goes last, so that the counts in the tests see only what is still used.
  void fold() {
    compute_dominators(unit());
    fold_relative_addresses(unit());
    eliminate_dead_code(unit());
  }
  // Names register base + index: base 4 with index 1 and base 2 with index 3 both mean register 5.
  // The index is an integer already, so it needs no conversion.
  IrInstruction& indexed_copy(RegisterFile file, int base, int index) {
    IrInstruction& copy = add(Opcode::INDEXED_COPY, ALL_LANES, {int_literal(unit(), index)});
    copy.dest.file = file;
    copy.dest.index_value = base;
    copy.index.conversion = IndexConversion::NONE;
    return copy;
  }
  // Each store takes the array as it was before and yields the array as it is after, so a chain of
  // stores records their order. A read names the store whose result it sees.
  IrInstruction& store(IrInstruction& before, Lanes lanes, IrInstruction& value, const IrOperand& index) {
    IrInstruction& write = add(Opcode::INDEXED_WRITE, lanes, {value, index, before});
    write.dest = {RegisterFile::SMB, 0, lanes};
    return write;
  }
};

TEST_F(RelativeAddressesTest, AKnownIndexForwardsStoresAndDecidesSelects) {
  IrInstruction& array = add(Opcode::ARRAY_DECL, ALL_LANES, {});
  array.dest = {RegisterFile::SMB, 0};
  // Adds up to 3, the element that the first store names by a literal. The sum must be folded
  // before the two stores and the read can be seen to meet in one element.
  IrInstruction& three = add(Opcode::INT_ADD, ALL_LANES, {int_literal(unit(), 1), int_literal(unit(), 2)});
  IrInstruction& whole = store(array, ALL_LANES, input(0), int_literal(unit(), 3));
  IrInstruction& part = store(whole, Lanes("yw"), input(1), three);
  IrInstruction& read = add(Opcode::INDEXED_READ, ALL_LANES, {part, three});
  // The condition 3 > 0 is known, so the select gives way to the value read: lanes x and z from
  // input 0, y and w from input 1.
  output(add(Opcode::INT_SELECT_GREATER, ALL_LANES, {three, read, input(2)}));

  EXPECT_EQ(check_rewrite([&] { fold(); }), "");
  EXPECT_EQ(count_if([](const IrInstruction& i) {
              return is_indexed_read(i) || is_conditional_select(i) || i.is(Opcode::INT_ADD);
            }),
            0)
      << listing();
}

TEST_F(RelativeAddressesTest, WithoutRoomForNewLiteralsAFoldedResultStillServesAsAnIndex) {
  // No literal may be added, so the sum can't be replaced by a 3 of its own.
  unit().compiler().retry.constant_literals = false;
  IrInstruction& array = add(Opcode::ARRAY_DECL, ALL_LANES, {});
  array.dest = {RegisterFile::SMB, 0};
  IrInstruction& three = add(Opcode::INT_ADD, ALL_LANES, {int_literal(unit(), 1), int_literal(unit(), 2)});
  IrInstruction& whole = store(array, ALL_LANES, input(0), int_literal(unit(), 3));
  output(add(Opcode::INDEXED_READ, ALL_LANES, {whole, three}));
  // This second use keeps the sum alive, which is why one INT_ADD is expected to remain while the
  // read that it indexes is gone.
  output(three);

  EXPECT_EQ(check_rewrite([&] { fold(); }), "");
  EXPECT_EQ(count(Opcode::INDEXED_READ), 0) << listing();
  EXPECT_EQ(count(Opcode::INT_ADD), 1) << listing();
}

TEST_F(RelativeAddressesTest, AKnownIndexFindsTheWritesOfAPhysicalRegister) {
  IrInstruction& address = add(Opcode::MOVE, ALL_LANES, {input(2)});
  address.dest.file = RegisterFile::ORI;
  // The destination itself is indexed here, and has to resolve to register 5.
  address.insert_source(indexed_copy(RegisterFile::TBI, 4, 1));
  const IrOperand later_value = input(1);
  IrInstruction& later = add(Opcode::MOVE, Lanes("x"), {later_value});
  // Overwrites lane x of the same register by its plain number, so the read must take this write
  // into account as well as the indexed one.
  later.dest.number = 5;
  later.flags.set(InstructionFlag::FIXED_DESTINATION);
  // An empty if puts the read into a later block than the writes, so a search confined to one
  // block would not find them.
  IfHeaderBlock& between = begin_if(CompareKind::GREATER, input(0));
  begin_else(between);
  end_if(between);
  IrInstruction& read = add(Opcode::FLOOR, Lanes("xy"), {indexed_copy(RegisterFile::TBI, 2, 3)});
  output(read);

  run([&] { fold(); });
  EXPECT_EQ(address.dest.number, 5);
  ASSERT_TRUE(read.producer(1)->is_partial_write()) << listing();
  // Lane x is what the later write moved, and lane y is the earlier one's.
  EXPECT_EQ(read.producer(1)->written_lanes(), Lanes("x"));
  EXPECT_EQ(read.producer(1)->producer(1), later_value.producer);
  // The later write covers x only, so it has to be laid over the earlier one, from which y still
  // comes.
  EXPECT_EQ(read.producer(1)->merge_producer(), &address);
}

TEST_F(RelativeAddressesTest, AFoldedResultCarriesItsScaleOnce) {
  IrInstruction& sum =
      add(Opcode::ADD, ALL_LANES, {float_literal(unit(), 0.125f, 1, -1, 0), float_literal(unit(), 0.125f)});
  // The sum 0.25, 1.125, -0.875, 0.125 is doubled and then clamped, which gives 0.5, 1, 0, 0.25.
  // If the scale stayed on the folded value as well, x would come out as 1.
  sum.output_scale = 1;
  sum.saturate = true;
  output(sum);
  EXPECT_EQ(check_rewrite([&] { fold(); }), "");
  EXPECT_EQ(count(Opcode::ADD), 0);
}

TEST_F(RelativeAddressesTest, ASaturatedNanIsLeftToTheHardware) {
  // Infinity less infinity is not a number, and what clamping makes of that is not decided at
  // compile time, so the add has to remain.
  IrInstruction& sum = add(Opcode::ADD, ALL_LANES, {float_literal(unit(), INFINITY), -float_literal(unit(), INFINITY)});
  sum.saturate = true;
  output(sum);
  EXPECT_EQ(check_rewrite([&] { fold(); }), "");
  EXPECT_EQ(count(Opcode::ADD), 1);
}

TEST_F(RelativeAddressesTest, CopiesOnTheWayAreFoldedOrBypassed) {
  IrInstruction& product = add(Opcode::MUL, Lanes("x"), {input(0), input(1)});
  // The move shifts lane x to y and negates it, and the mad below reads y in every lane. It can
  // read -product.x directly.
  IrInstruction& moved = add(Opcode::MOVE, Lanes("y"), {-IrOperand(product, Swizzle("_x__"))});
  IrInstruction& swizzled = add(Opcode::MOVE, ALL_LANES, {IrOperand(input(2), Swizzle("wzyx")).abs()});
  IrInstruction& over = add(Opcode::MOVE, Lanes("xz"), {input(1)});
  // The mad reads only z and x of this result, the two lanes that the move writes. The merge with
  // input 0 can be ignored and input 1 read in its place.
  over.set_merge_source(input(0));
  output(add(Opcode::MAD, ALL_LANES, {{moved, Swizzle("yyyy")}, swizzled, {over, Swizzle("zxxz")}}));

  EXPECT_EQ(check_rewrite([&] { fold(); }), "");
  EXPECT_EQ(count(Opcode::MOVE), 0) << listing();
}

TEST_F(RelativeAddressesTest, AKnownIndexReachesIntoBuffers) {
  for (const int row : {1, 2, -1}) {
    start_over();
    // Eight words make two rows of four: row 0 holds 10 to 13 and row 1 holds 14 to 17. Rows 2 and
    // -1 lie outside.
    for (uint32_t word = 10; word < 18; ++word) unit().immediate_constants.push_back(word);
    // The sum of row + 5 and -5 hides the row from anything that does not fold the addition.
    IrInstruction& index = add(Opcode::INT_ADD, ALL_LANES, {int_literal(unit(), row + 5), int_literal(unit(), -5)});
    IrInstruction& buffer =
        current_block().append(unit().new_instruction(Opcode::ARRAY_DECL, {RegisterFile::CB, 0}, {}));
    IrInstruction& constant = add(Opcode::CONSTANT_BUFFER_READ, ALL_LANES, {buffer, index});
    IrInstruction& immediate = add(Opcode::IMMEDIATE_BUFFER_READ, Lanes("yw"), {index, buffer});
    const IrInstruction& exported = output({immediate, Swizzle("yyww")});
    output(constant);

    ASSERT_EQ(run([&] { fold(); }), ErrorCode::NONE);
    // The index of the constant buffer becomes a literal for each of the rows, even for -1.
    EXPECT_EQ(source_constant(constant.source(2), X).value_or(LiteralKey()).as_int(), row);
    // Lanes y and w of row 1 are 15 and 17, which the swizzle yyww doubles. For a row outside the
    // data no constant is expected.
    const ChannelValues words = row == 1 ? ChannelValues{15, 15, 17, 17} : ChannelValues{};
    EXPECT_EQ(source_constant_values(exported.source(1), ALL_LANES), words) << listing();
  }
}

}  // namespace
}  // namespace tessu::test
