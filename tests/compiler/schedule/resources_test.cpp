// What is scarce beside the slots: the memory queue, address lanes, constant windows, and the ports of register files.
#include "compiler/backend/schedule/model/constant_windows.h"
#include "tests/compiler/schedule/machines.h"

namespace tessu::test {
namespace {

// Builds small units by hand, schedules them, and checks how queue results, loaded indices,
// constant windows and the registers of two files are shared out. Most tests run on WideMachine,
// whose model takes two instructions a cycle and answers by switches that a test sets before it
// schedules. Where a test starts over, it sets those switches afterwards, since the model is made
// in the compiler's unit arena. The producers of operands then show what was inserted or merged,
// and group_of shows in which cycle it landed.
TEST_F(WideMachine, SharedResultsLeaveTheQueueInOrder) {
  for (const auto& [merges, drains] : {std::pair{false, false}, {true, false}, {false, true}}) {
    start_over();
    model().merges_reads = merges;
    model().ends_every_clause = drains;
    IrInstruction& first = add(Opcode::LDS_READ, Lanes("x"), {input(0)});
    IrInstruction& second = add(Opcode::LDS_READ, Lanes("x"), {input(1)});
    // The sum names the second result first, so that the order of its operands cannot pass for the
    // order of the queue.
    output(add(Opcode::ADD, ALL_LANES, {{second, XXXX}, {first, XXXX}}));

    ASSERT_EQ(schedule(), ErrorCode::NONE);
    const auto accesses = instructions_of(unit(), Opcode::LDS_READ);
    ASSERT_EQ(accesses.size(), merges ? 1u : 2u);
    // By now first and second take results from the queue, and source 1 of each is the access that
    // supplies it. When reads merge, a single access serves both: first takes its x, second its y,
    // and both sit in one group. Otherwise there are two accesses, and the takers lie one group
    // apart.
    EXPECT_EQ(first.producer(1), accesses.front());
    EXPECT_EQ(second.producer(1), accesses.back());
    EXPECT_EQ(second.source(1).swizzle[X], merges ? Y : X);
    EXPECT_EQ(group_of(second) - group_of(first), merges ? 0 : 1) << listing();
    EXPECT_TRUE(second.has(InstructionFlag::POPS_QUEUE));
  }
}

// The result in x is to be merged into old, which stays alive until a reader held back by chain(6)
// has used it. The taker must not wait that long, so it writes a whole register other than old's,
// and a separate partial write puts the lanes together for the reader. With global set, that
// reader lies in a later block.
TEST_F(WideMachine, TheQueueWaitsNeitherForARegisterNorForAMergeSource) {
  for (bool global : {false, true}) {
    start_over();
    IrInstruction& old = add(Opcode::FLOOR, ALL_LANES, {input(0)});
    IrInstruction& read = add(Opcode::LDS_READ, Lanes("x"), {input(1)});
    read.set_merge_source(old);
    IrInstruction& last_reader_of_old = add(Opcode::MAX, ALL_LANES, {old, chain(6)});
    if (global) pass_an_if();
    IrInstruction& reader = add(Opcode::ADD, ALL_LANES, {read, last_reader_of_old});
    output(reader);

    ASSERT_EQ(schedule(), ErrorCode::NONE);
    const IrInstruction& taker = *instructions_of(unit(), Opcode::LDS_READ).at(0)->users().front();
    EXPECT_TRUE(taker.has(InstructionFlag::POPS_QUEUE));
    EXPECT_LT(group_of(taker), group_of(last_reader_of_old));
    EXPECT_NE(taker.dest.number, old.dest.number) << listing();
    EXPECT_FALSE(taker.is_partial_write());
    EXPECT_TRUE(reader.producer(1)->is_partial_write());
  }
}

// The write that a result from the queue merges into makes its taker ready at once; the taker still waits for a word
// that has room for it.
TEST_F(WideMachine, TheTakerOfAResultWaitsForRoomInAWord) {
  disable(Option::PARTIAL_WRITE_REORDERING);
  start_over_with<TargetWith<WideModel, GroupCounter>>();
  // The taker costs 1 and is now accepted only while used_ + 1 <= 1, that is, in an empty word. It
  // therefore cannot join the word that old is in, although WIDTH would leave a place there.
  model().queue_reads_alone = true;
  IrInstruction& old = add(Opcode::FLOOR, Lanes("xy"), {chain(6)});
  IrInstruction& read = add(Opcode::LDS_READ, Lanes("zw"), {input(0)});
  read.set_merge_source(old);
  output(read);

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_TRUE(read.has(InstructionFlag::POPS_QUEUE)) << listing();
  EXPECT_GT(group_of(read), group_of(old)) << listing();
}

// Both indices come from the same input, one from x and one from y. A single INDEX_FLOOR that
// writes both lanes serves them, and each index stays in the lane it came from, so the second move
// still reads YYYY.
TEST_F(WideMachine, OneVectorLoadServesTwoChannelsOfAnIndex) {
  target().limits.index_read_limit = 2;
  IrInstruction& first = indexed_by(input(0), XXXX);
  IrInstruction& second = indexed_by(input(0), YYYY);
  output(add(Opcode::MUL, ALL_LANES, {first, second}));

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  const auto loads = instructions_of(unit(), Opcode::INDEX_FLOOR);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]->written_lanes(), Lanes("xy"));
  EXPECT_EQ(second.source(1).swizzle, YYYY);
}

// Two of the three indices come from input(1), and one load could serve both as in the test
// before. But widening the earlier load would write a lane that is still read after it for the
// index from input(0), so each index gets its own load.
TEST_F(WideMachine, AnEarlierLoadDoesNotTakeALaneThatWasReadAfterIt) {
  target().limits.index_read_limit = 2;
  IrInstruction& product = add(Opcode::MUL, ALL_LANES, {indexed_by(input(0), XXXX), indexed_by(input(1), XXXX)});
  output(add(Opcode::ADD, ALL_LANES, {product, indexed_by(input(1), YYYY)}));

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_EQ(count(Opcode::INDEX_FLOOR), 3) << listing();
}

TEST_F(WideMachine, AMixReadsTheCopyThatFreesItsIndex) {
  IrInstruction& first = indexed_by(input(0), XXXX);
  IrInstruction& mix = add(Opcode::MIX, ALL_LANES, {{first, Swizzle("xy__")}, {input(2), Swizzle("__zw")}});
  IrInstruction& second = indexed_by(chain(1), YYYY);
  IrInstruction& reader = add(Opcode::MUL, ALL_LANES, {mix, second});
  output(reader);

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  // Source 1 of the reader leads to the mix, and source 1 of the mix to the copy that took the
  // place of the first constant.
  const IrInstruction& copy = *reader.producer(1)->producer(1);
  ASSERT_TRUE(copy.is(Opcode::MOVE)) << listing();
  EXPECT_EQ(copy.producer(1), &first);
  // The copy may share a group with the load of the second index but must not come after it, for
  // by then the index that the first constant was read at is gone.
  EXPECT_LE(group_of(copy), group_of(*second.producer(1)));
}

// The indexed read is added ahead of the if, but its one reader comes after it, so the load has to
// move into the reader's block. There chain(4) makes the value late. A load at the top of that
// block would hold the index register while the chain is still being computed.
TEST_F(WideMachine, AnIndexIsLoadedInTheBlockOfItsReaderAndForAWriteNoSoonerThanItsValue) {
  IrInstruction& distant = indexed_by(input(0), XXXX);
  pass_an_if();
  IrInstruction& value = chain(4);
  IrInstruction& write = add(Opcode::ADD, ALL_LANES, {value, distant});
  write.dest.file = RegisterFile::ORI;

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  const auto loads = instructions_of(unit(), Opcode::INDEX_FLOOR);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]->block(), write.block());
  EXPECT_GE(group_of(*loads[0]), group_of(value)) << listing();
}

// The value of a write through an index makes the read of that index ready at once, in the middle of a cycle. Where
// an earlier read has loaded the index already, a read that takes a place in the word still waits for room in one.
TEST_F(WideMachine, AReadOfALoadedIndexWaitsForRoomInAWord) {
  // With index_reads_take_a_slot an index move costs 1, so a word that the sum of products has
  // filled refuses it: 2 + 1 is more than WIDTH.
  model().shares_index = model().index_reads_take_a_slot = true;
  IrInstruction& index = add(Opcode::FRACTION, ALL_LANES, {input(0)});
  // This product heads a path of six more instructions, so that its read loads the index before
  // the write below needs it. With shares_index set, that one load has to do for both.
  IrInstruction* tail = &add(Opcode::MUL, ALL_LANES, {indexed_by(index, XXXX), input(1)});
  for (int i = 0; i < 6; ++i) tail = &add(Opcode::FLOOR, ALL_LANES, {*tail});
  output(*tail);
  const IrOperand c = chain(4);
  // It fills its word.
  IrInstruction& value = add(Opcode::SUM_OF_PRODUCTS, ALL_LANES, {c, c, c, c, c, c, c, c});
  IrInstruction& read = indexed_by(index, XXXX);
  IrInstruction& write = add(Opcode::ADD, ALL_LANES, {value, read});
  write.dest.file = RegisterFile::ORI;

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_EQ(count(Opcode::INDEX_FLOOR), 1) << listing();
  EXPECT_GT(group_of(read), group_of(value)) << listing();
}

class ConstantWindows : public WideMachine {
 protected:
  // Gives the target two windows, so a third buffer in one instruction finds none left, and allows
  // a window to be widened.
  ConstantWindows() {
    target().limits.extra_resource_count = 2;
    target().answers.instruction_resource_class = ConstantWindow::WIDE;
  }

  // Each call puts a declaration of the buffer into the entry block, even for a slot that has one
  // already. The move's own id serves as its register number, which keeps two constants apart;
  // index_value holds the element within the buffer, and index.array names the slot.
  IrInstruction& constant(int slot, int number) {
    IrInstruction& buffer = unit().entry().append(unit().new_instruction(Opcode::ARRAY_DECL));
    buffer.dest = {RegisterFile::CB, slot};
    IrInstruction& move = add(Opcode::INDEXED_COPY, ALL_LANES, {buffer});
    move.dest = {RegisterFile::KC, move.id()};
    move.dest.index_value = number;
    move.index.array = slot;
    return move;
  }
};

TEST_F(ConstantWindows, NeighboursShareAWidenedOne) {
  IrInstruction& high = constant(0, 20);
  IrInstruction& low = constant(0, 3);
  IrInstruction& other = constant(1, 3);
  IrInstruction& reader = add(Opcode::MAD, ALL_LANES, {high, low, other});
  output(reader);

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  const IrInstruction& window = *high.producer(1);
  EXPECT_TRUE(is_ck_write(window));
  EXPECT_EQ(low.producer(1), &window);
  // Element 20 alone gets a window at offset 16, as EachClauseOpensItsOwn shows. To hold element 3
  // as well, the window must start at 0 and be wide enough to reach 20. The constant of the other
  // buffer takes window 1.
  EXPECT_EQ(window.index.offset, 0);
  EXPECT_EQ(window.index.size, ConstantWindow::WIDE);
  EXPECT_EQ(other.producer(1)->dest.number, 1);
  EXPECT_EQ(group_of(window), group_of(reader));
}

// The low constant is the second operand and still gets window 0, while element 20, which comes
// first, is sent to window 1.
TEST_F(ConstantWindows, TheFirstMayBeKeptForLowConstants) {
  enable(Option::LOW_CONSTANT_WINDOW);
  start_over();
  IrInstruction& high = constant(0, 20);
  IrInstruction& low = constant(1, 3);
  output(add(Opcode::ADD, ALL_LANES, {high, low}));

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_EQ(low.producer(1)->dest.number, 0);
  EXPECT_EQ(high.producer(1)->dest.number, 1);
}

// Both readers name the same constant, but a window holds only for its clause. Each reader must
// therefore reach, through its source 2, a window that was opened in its own group. Element 20
// lies 4 past the offset 16.
TEST_F(ConstantWindows, EachClauseOpensItsOwn) {
  model().ends_every_clause = true;
  IrInstruction& shared = constant(1, 20);
  IrInstruction& first = add(Opcode::ADD, ALL_LANES, {input(0), shared});
  IrInstruction& second = add(Opcode::MUL, ALL_LANES, {first, shared});
  output(second);

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  for (const IrInstruction* reader : {&first, &second}) {
    const IrInstruction& window = *reader->producer(2)->producer(1);
    EXPECT_EQ(group_of(window), group_of(*reader)) << listing();
    EXPECT_EQ(window.index.offset, 16);
    EXPECT_EQ(window.source_file(1), RegisterFile::CB);
  }
}

// Ends the clause when the windows have run out.
class WindowedModel : public WideModel {
 public:
  using WideModel::WideModel;

  // The flag is what fetch_phase_hint() answers with. Nothing in the model clears it, reset()
  // included, so a test that runs more than one round has to do so itself.
  void release_deferred() override { ends_every_clause = true; }
};

TEST_F(ConstantWindows, AThirdBufferIsCopiedInAnEarlierGroup) {
  enable(Option::LATE_INSERTION);
  use_target<TargetWith<WindowedModel, GroupCounter>>().limits.extra_resource_count = 2;
  for (bool on_scalar_unit : {false, true}) {
    start_over();
    model().ends_every_clause = false;
    model().only_scalar_room = on_scalar_unit;
    IrInstruction& busy = add(Opcode::FLOOR, ALL_LANES, {input(0)});
    // Only x of each constant is read, so a copy fits the scalar unit as well as a vector lane.
    IrInstruction& reader =
        add(Opcode::MAD, ALL_LANES, {{constant(0, 0), XXXX}, {constant(1, 0), XXXX}, {constant(2, 0), XXXX}});
    // The additional source puts busy in a group before the reader's, which gives the scheduler an
    // earlier group to place the copy in.
    reader.insert_source(busy);
    output(reader);

    ASSERT_EQ(schedule(), ErrorCode::NONE);
    const auto copies = instructions_of(unit(), Opcode::MOVE);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(group_of(*copies[0]), group_of(busy)) << listing();
    // With only_scalar_room the model offers no free lanes but a free scalar unit, and the copy
    // follows busy directly. With free lanes and no scalar unit it does not.
    EXPECT_EQ(busy.next() == copies[0], on_scalar_unit);
  }
}

// Three registers of file R, or two of file Rt, are one too many for an instruction.
class PortedModel : public WideModel {
 public:
  using WideModel::WideModel;

  // Counts operands and not distinct registers, so a register that is read twice counts as two.
  // Two operands in R and one in RT are accepted; three in R are not.
  bool can_accept(const IrInstruction& instruction) const override {
    const auto reads = [&](RegisterFile file) {
      int count = 0;
      for (int i : instruction.source_indices()) count += instruction.source_file(i) == file;
      return count;
    };
    return reads(RegisterFile::R) < 3 && reads(RegisterFile::RT) < 2 && WideModel::can_accept(instruction);
  }
};

TEST_F(WideMachine, ASourceTooManyIsCopiedToTheOtherFile) {
  use_target<TargetWith<PortedModel, GroupCounter>>().registers.third_bank_register_count = 4;
  start_over();
  // Made without sources, since each FRACTION has to stand before the select that reads it.
  // Sources are numbered from 1.
  IrInstruction& select = add(Opcode::SELECT_GREATER, ALL_LANES, {});
  for (int i : {1, 2, 3}) {
    select.set_source(i, insert_before(select, unit().new_instruction(Opcode::FRACTION, ALL_LANES, {input(i)})));
  }
  output(select);

  ASSERT_EQ(check_schedule(), "");
  const IrInstruction& copy = *select.producer(1);
  EXPECT_EQ(copy.dest.file, RegisterFile::RT);
  // The registers of RT are numbered on from the general ones, so this is the first of its four.
  EXPECT_EQ(copy.dest.number, target().registers.general_register_count);
}

TEST_F(WideMachine, OfTwoRegistersInTheOtherFileOneIsCopiedOrMovesOut) {
  use_target<TargetWith<PortedModel, GroupCounter>>().registers.third_bank_register_count = 4;
  start_over();
  // The phi has two sources, one for each way into its block, so it goes where the two branches of
  // an if meet.
  IrInstruction& phi =
      pass_an_if().footer->append(unit().new_instruction(Opcode::PHI, ALL_LANES, {input(0), input(1)}));
  IrInstruction& first = add(Opcode::FRACTION, ALL_LANES, {input(0)});
  IrInstruction& second = add(Opcode::FLOOR, ALL_LANES, {input(1)});
  for (IrInstruction* value : {&phi, &first, &second}) value->dest.file = RegisterFile::RT;
  // The sum reads two operands in RT, and so does the MAD below, through phi and second;
  // PortedModel accepts neither. One MOVE must be enough for both: the sum then finds its first
  // operand in R, and the phi itself is given a register of R.
  IrInstruction& sum = add(Opcode::ADD, ALL_LANES, {first, second});
  output(add(Opcode::MAD, ALL_LANES, {phi, second, sum}));

  ASSERT_EQ(check_schedule(), "");
  EXPECT_EQ(count(Opcode::MOVE), 1);
  EXPECT_EQ(sum.source_file(1), RegisterFile::R);
  EXPECT_EQ(sum.source_file(2), RegisterFile::RT);
  EXPECT_EQ(phi.dest.file, RegisterFile::R);
}

TEST_F(Velkor, AValueLeavesTheOtherFileWhenItsFreeRegistersAreOutOfReach) {
  target().registers.third_bank_register_count = 8;
  start_over();
  // Withdraws the first four of the eight registers of RT, so that only the upper four are free.
  // The value must then give up RT, and its opcode changes with the file, from SCALAR_FRACTION to
  // FRACTION.
  for (int i = 0; i < 4; ++i) unit().physical.exclude_from_allocation(target().registers.general_register_count + i);
  IrInstruction& value = add(Opcode::SCALAR_FRACTION, Lanes("x"), {{input(0), YYYY}});
  value.dest.file = RegisterFile::RT;
  output({value, XXXX});

  ASSERT_EQ(check_schedule(), "");
  EXPECT_EQ(value.dest.file, RegisterFile::R);
  EXPECT_TRUE(value.is(Opcode::FRACTION));
}

}  // namespace
}  // namespace tessu::test
