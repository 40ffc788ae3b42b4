/*
 * Checks how register arrays and inputs are placed in registers or in indexed memory, and how
 * neighbouring memory writes are joined. Writes to an array form a chain, in which one write names
 * the write or declaration before it as its last source, and the tests follow that chain to see
 * what a pass rewired. Some tests run the whole allocation, while others call one step directly,
 * such as compact() or pair_memory_accesses(). Expected register numbers follow from the inputs
 * declared first, because an array that fits is laid out above the highest of them.
 */
#include "compiler/backend/regalloc/arrays/array_relocation.h"
#include "compiler/backend/regalloc/arrays/input_compaction.h"
#include "compiler/backend/regalloc/arrays/memory_pairing.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/registers/register_arrays.h"
#include "tests/compiler/regalloc/scheduled_unit.h"

namespace tessu::test {
namespace {

class Arrays : public ScheduledUnit {
 protected:
  void SetUp() override {
    target().flags.set(TargetFlag::SPILLS_REGISTERS);
    enable(Option::ARRAY_RELOCATION);
    begin();
  }

  IrInstruction& declare(int size) {
    IrInstruction& array = declare_new_array(unit());
    set_register_array_size(array, size);
    return array;
  }
  // The new write takes its array from the previous link and reads that link as its third source.
  // Pass the latest write, not the declaration, to keep the writes in order.
  IrInstruction& store(IrInstruction& previous, IrOperand index, IrInstruction& value) {
    return block->append(unit().new_instruction(Opcode::INDEXED_WRITE, previous.dest, {value, index, previous}));
  }
  // The number lies in a channel other than x.
  IrOperand integer(int value) {
    const LiteralKey other = LiteralKey::of_int(-77);
    // Code that took lane x without following the swizzle would get -77 instead of the wanted
    // number.
    return literal_operand(unit(), {other, LiteralKey::of_int(value), other, other}).swizzled(Swizzle::replicate(Y));
  }
  ErrorCode compact() {
    return run([&] { compact_input_registers(unit()); });
  }
};

TEST_F(Arrays, NumbersAreReusedAndBounded) {
  IrInstruction& first = declare(3);
  // Offsets add up: the first array covers elements 0 to 2, so the second starts at 3.
  EXPECT_EQ(declare(2).index.offset, 3);
  first.erase();
  EXPECT_EQ(alloc_register_array_id(unit()), 0);
  // Number 0 came free with the erased array, but 1 still belongs to the second one, so the next
  // free number is 2.
  EXPECT_EQ(alloc_register_array_id(unit()), 2);

  unit().arrays.pinned.set(reserve_register_array_id(unit(), 5000));
  // Reserving a high number leaves the lower ones available, so numbering goes on at 3 and not at
  // 5001.
  EXPECT_EQ(alloc_register_array_id(unit()), 3);
  // The first two lie just outside the range at either end. The last is a number to which one
  // cannot be added without overflow.
  for (int number : {-1, MAX_REGISTER_ARRAYS, INT_MAX}) {
    EXPECT_EQ(run([&] { reserve_register_array_id(unit(), number); }), ErrorCode::MALFORMED_PROGRAM);
  }
}

TEST_F(Arrays, ThoseThatFitMoveIntoRegisters) {
  for (int number : {0, 9}) input(number);
  IrInstruction& small = declare(4);
  IrInstruction& large = declare(70);
  IrInstruction& value = fresh();
  IrInstruction& known = store(small, integer(2), value);
  known.index.offset = 1;
  IrInstruction& indexed = store(known, {value, Swizzle::replicate(Z)}, value);
  IrInstruction& read = emit(Opcode::INDEXED_READ, "xyzw", {indexed, value});
  IrInstruction& in_memory = store(large, integer(0), read);
  ASSERT_EQ(try_allocation(), ErrorCode::NONE);

  EXPECT_TRUE(known.is(Opcode::MOVE) && known.is_live());
  // The highest input is 9, so the array of four takes registers 10 to 13. Index 2 plus the fixed
  // offset 1 is element 3, hence register 10 + 3 = 13, and the write becomes a plain move.
  EXPECT_EQ(known.dest.number, 13);
  EXPECT_EQ(indexed.dest.file, RegisterFile::ORI);
  // With a run-time index only the array's first register is known. The index itself is still
  // taken from lane z, two producers back.
  EXPECT_EQ(indexed.dest.index_value, 10);
  EXPECT_EQ(indexed.producer(2)->producer(1)->source(1).swizzle, Swizzle::replicate(Z));
  EXPECT_EQ(read.source_file(1), RegisterFile::TBI);
  EXPECT_EQ(read.source_index_value(1), 10);
  EXPECT_TRUE(in_memory.is(Opcode::INDEXED_WRITE));
  for (int number = 9; number <= 14; ++number) {
    // The array's registers 10 to 13 are closed to other values, while 9 and 14 on either side
    // stay open.
    EXPECT_EQ(unit().physical.is_allocatable(number), number < 10 || number > 13) << number;
  }
}

TEST_F(Arrays, AKnownElementOutsideItsArrayIsRefused) {
  // Four elements are numbered 0 to 3, so a constant index of 4 is one too far.
  store(declare(4), integer(4), fresh());
  EXPECT_EQ(try_allocation(), ErrorCode::BAD_RELATIVE_ADDRESS);
}

// The index register may hold a negative number, so the fixed part of the address need not lie in the array.
TEST_F(Arrays, ARunTimeIndexMayStartOutsideItsArray) {
  for (int number : {0, 9}) input(number);
  IrInstruction& value = fresh();
  IrInstruction& below = store(declare(4), {value, Swizzle::replicate(Z)}, value);
  below.index.offset = -2;
  IrInstruction& above = store(below, {value, Swizzle::replicate(Z)}, value);
  above.index.offset = 4;
  ASSERT_EQ(try_allocation(), ErrorCode::NONE);
  // Registers 8 and 14 lie outside the array's 10 to 13, and the allocation accepts both.
  EXPECT_EQ(below.dest.index_value, 10 - 2);
  EXPECT_EQ(above.dest.index_value, 10 + 4);
}

TEST_F(Arrays, CrowdingInputsAreStoredAndReadBack) {
  std::vector<IrInstruction*> inputs;
  for (int number = 0; number < 47; ++number) inputs.push_back(&input(number));
  IrInstruction& sum = emit(Opcode::ADD, "xyzw", {*inputs[20], *inputs[3]});
  IrInstruction& again = use(*inputs[20], Swizzle("wzyx"));
  ASSERT_EQ(compact(), ErrorCode::NONE);
  EXPECT_EQ(count(Opcode::INDEXED_WRITE), 0);

  // Input 49 raises the highest input from 46 to 49, which leaves too few registers above it, so
  // this second run stores the inputs that the first left alone.
  IrInstruction& phi = unit().exit().prepend(unit().new_instruction(Opcode::PHI, ALL_LANES, {input(49)}));
  ASSERT_EQ(compact(), ErrorCode::NONE);
  std::vector<std::pair<int, int>> bursts;
  for (const IrInstruction& write : block->instructions()) {
    if (!write.is(Opcode::INDEXED_WRITE)) continue;
    bursts.emplace_back(source_constant(write.source(2), X)->as_int(), write.index.distance + 1);
  }
  // Bursts hold at most 16 neighbouring registers. Inputs 0 to 46 split into 16, 16 and 15, and
  // the gap at 47 and 48 forces a burst of its own for 49.
  EXPECT_EQ(bursts, (std::vector<std::pair<int, int>>{{0, 16}, {16, 16}, {32, 15}, {49, 1}}));
  EXPECT_EQ(count(Opcode::INDEXED_READ), 3);
  // A phi takes its value along the incoming edge, so the read has to stand at the end of the
  // preceding block and not beside the phi.
  EXPECT_EQ(phi.producer(1)->next(), &block->end_marker());
  // Both readers of input 20 share one read of element 20, and the swizzle stays with the reader.
  // That is why three reads serve the inputs 20, 3 and 49.
  EXPECT_EQ(again.producer(1), sum.producer(1));
  EXPECT_EQ(again.source(1).swizzle, Swizzle("wzyx"));
  EXPECT_EQ(source_constant(again.producer(1)->source(2), X)->as_int(), 20);
  EXPECT_FALSE(relocate_register_arrays(unit()));
}

// Inputs stay in their registers while more than sixteen lie above them for the program to work in.
TEST_F(Arrays, InputsAreStoredOnceTheyLeaveNoMoreThanTheWorkingRegisters) {
  constexpr int WORKING_REGISTERS = 16;
  // Above register n lie count - 1 - n others. With 64 registers this gives 46, which leaves 17
  // above it, and the next input, 47, leaves just 16 and is stored.
  const int most_left_alone = target().registers.general_register_count - WORKING_REGISTERS - 2;
  for (const int last : {most_left_alone, most_left_alone + 1}) {
    begin();
    use(input(last));
    ASSERT_EQ(compact(), ErrorCode::NONE);
    EXPECT_EQ(count(Opcode::INDEXED_WRITE), last > most_left_alone ? 1 : 0) << last;
  }
}

TEST_F(Arrays, IndexedVertexInputsCloseRanks) {
  begin(ShaderKind::VERTEX);
  unit().indexed_vertex_inputs = {2, 55};
  IrInstruction& first = input(9);
  IrInstruction& second = input(4);
  IrInstruction& element = emit(Opcode::INDEXED_COPY, "xyzw", {{fresh(), Swizzle::replicate(Z)}});
  element.dest.file = RegisterFile::TBI;
  element.dest.index_value = 2;
  IrInstruction& reader = use(element);
  ASSERT_EQ(compact(), ErrorCode::NONE);
  EXPECT_EQ(first.dest.number, 2);
  // New numbers start at 2 and follow the order of declaration, not the old numbers: 9 becomes 2
  // and 4 becomes 3.
  EXPECT_EQ(second.dest.number, 3);
  EXPECT_TRUE(unit().physical.is_free(9));
  EXPECT_EQ(reader.producer(1)->source(2).swizzle, Swizzle::replicate(Z));
  // The fixed part of the address, 2, moves into the read's offset while the run-time part stays
  // in lane z. The old indexed copy then has no purpose and dies.
  EXPECT_EQ(reader.producer(1)->index.offset, 2);
  EXPECT_FALSE(element.is_live());

  unit().indexed_vertex_inputs = {2, 66};
  EXPECT_EQ(compact(), ErrorCode::REGISTER_TAKEN);
}

TEST_F(Arrays, NeighbouringMemoryWritesPair) {
  enum Form { CONSTANT, SUMS, BASE_THEN_SUM, OTHER_BASES, READ_BETWEEN };
  const struct {
    Form form;
    // The first two are byte offsets and the last is their expected gap in units of four bytes,
    // where 0 means that no pair is formed. So 20 and 8 give 12 / 4 = 3, and 252 gives the largest
    // gap, 63. Refused are 256 with a gap of 64, 255 as no multiple of four, and two equal
    // offsets.
    int first, second, distance;
  } cases[] = {{CONSTANT, 16, 20, 1},  {CONSTANT, 20, 8, 3},      {CONSTANT, 0, 256, 0},
               {CONSTANT, 8, 8, 0},    {SUMS, 0, 252, 63},        {SUMS, 0, 255, 0},
               {OTHER_BASES, 0, 4, 0}, {BASE_THEN_SUM, 40, 8, 2}, {READ_BETWEEN, 16, 20, 0}};

  for (const auto& [form, first, second, distance] : cases) {
    SCOPED_TRACE(testing::Message() << form << ": " << first << ", " << second);
    begin();
    IrInstruction& base = fresh();
    // The copy in the capture is needed because a structured binding cannot be captured by
    // reference in C++17.
    const auto address = [&, form = form](IrOperand from, int offset) {
      return form == CONSTANT ? integer(offset) : emit(Opcode::INT_ADD, "x", {from, integer(offset)});
    };
    const auto write = [&](IrOperand at, IrInstruction& previous) -> IrInstruction& {
      return block->append(unit().new_instruction(Opcode::LDS_WRITE, {RegisterFile::LDS, 0}, {at, fresh(), previous}));
    };

    IrInstruction& memory = block->append(unit().new_instruction(Opcode::ARRAY_DECL, {RegisterFile::LDS, 0}, {}));
    IrInstruction& earlier = write(address(base, first), memory);
    // This read depends on the earlier write. Joining that write to the later one would move it
    // past the read.
    if (form == READ_BETWEEN) emit(Opcode::LDS_READ, "x", {base, earlier});
    // In the chained form the second address is built on the first, so 40 and 8 lie 8 bytes apart
    // and give a distance of 2, although 8 is the smaller number.
    const IrOperand second_base = form == BASE_THEN_SUM ? earlier.source(1)
                                  : form == OTHER_BASES ? IrOperand(base, Swizzle::replicate(Y))
                                                        : base;
    IrInstruction& later = write(address(second_base, second), earlier);
    const bool ascends = first < second || form == BASE_THEN_SUM;
    // These are noted before the call, which rewrites the later write in place and erases the
    // earlier one.
    const IrOperand lower_address = (ascends ? earlier : later).source(1);
    const IrInstruction* const lower_value = (ascends ? earlier : later).producer(2);
    const IrInstruction* const upper_value = (ascends ? later : earlier).producer(2);

    ASSERT_EQ(pair_memory_accesses(later), distance != 0);
    EXPECT_EQ(earlier.is_live(), distance == 0);
    if (distance == 0) continue;
    EXPECT_TRUE(later.is(Opcode::LDS_WRITE_PAIR) && later.source(1).same_as(lower_address));
    EXPECT_EQ(later.producer(2), lower_value);
    EXPECT_EQ(later.producer(3), upper_value);
    // The pair takes over the earlier write's link to the declaration, so the chain no longer
    // passes through the erased write.
    EXPECT_EQ(later.producer(4), &memory);
    EXPECT_EQ(later.index.distance, distance);
  }
}

}  // namespace
}  // namespace tessu::test
