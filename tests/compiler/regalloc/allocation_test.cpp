/*
 * Checks register allocation on small scheduled programs built by hand. A test emits values and
 * readers into the current block, runs the allocator, and then looks at register numbers,
 * surviving moves and flags. The order of the building calls matters: a value is live from its
 * write to its last use(), so swapping two lines can remove the overlap that a test depends on.
 * Where an error code is wanted, try_allocation() takes the place of allocate(), and begin()
 * starts another program within the same test.
 */
#include "compiler/backend/regalloc/values/allocator_state.h"
#include "compiler/core/registers/allocated_registers.h"
#include "tests/compiler/regalloc/scheduled_unit.h"

namespace tessu::test {
namespace {

using Flag = InstructionFlag;

class Allocation : public ScheduledUnit {
 protected:
  void SetUp() override { begin(); }

  static int reg(const IrInstruction& instruction) { return allocated_register(instruction); }

  // Puts a new block on the edge from the current block to its successor and makes it current, so
  // that later instructions land in it. The current block must have a successor, which is
  // dereferenced here, and the member may be reassigned only after both insertions, because they
  // start from the old block.
  template <typename Kind = Block, typename... Arguments>
  Kind& continue_in(Arguments... arguments) {
    Kind& next = unit().new_block<Kind>(arguments...);
    unit().insert_block_after(*block, next);
    insert_block_on_edge(*block, *block->successor(), next);
    block = &next;
    return next;
  }
};

// Lanes w and xyz do not overlap, so these two values fit in one register although both are live.
// The value in zw clashes with the first on w and with the second on z, and needs a second
// register.
TEST_F(Allocation, ValuesShareARegisterByChannel) {
  IrInstruction& w = fresh("w");
  IrInstruction& xyz = fresh("xyz");
  IrInstruction& zw = fresh("zw");
  use(w), use(xyz), use(zw);
  allocate();
  EXPECT_EQ(reg(w), reg(xyz));
  EXPECT_EQ(registers_used(unit()), 2);
}

TEST_F(Allocation, CopiesVanishUnlessTheirValuesPart) {
  IrInstruction& source = input(3);
  IrInstruction& same = copy(copy(source));
  IrInstruction& changed = overwrite(copy(source), "x");
  IrInstruction& kept = copy(fresh());
  kept.flags.set(Flag::KEEP_MOVE);
  IrInstruction& reader = use(same);
  // The source is read after lane x of its copy was overwritten, so the changed value cannot sit
  // in the input's register 3.
  use(changed), use(source), use(kept);
  allocate();

  EXPECT_EQ(reader.producer(1), &source);
  EXPECT_NE(reg(changed), 3);
  EXPECT_EQ(count(Opcode::MOVE), 1);
  EXPECT_TRUE(kept.is_live());
}

// Each copy is written while the others are live, and so interferes with them until they are merged with the source.
TEST_F(Allocation, CopiesOfOneValueGoInOneRound) {
  constexpr int COPIES = 8;
  IrInstruction& source = fresh();
  std::vector<IrInstruction*> copies;
  for (int i = 0; i < COPIES; ++i) copies.push_back(&copy(source));
  for (IrInstruction* each : copies) use(*each);
  allocate();
  EXPECT_EQ(count(Opcode::MOVE), 0);
  // One round that removes them, and one that finds nothing more.
  EXPECT_EQ(unit().counters.copy_passes, 2);
}

TEST_F(Allocation, ALimitKeepsCopiesButTheyPreferTheirSources) {
  // With no pass allowed the move stays in the program, but it is given its source's register, 5,
  // and so has no effect. The partial write likewise lands on the value it merges with.
  shader_compiler().limits.copy_pass_limit = 0;
  IrInstruction& moved = copy(input(5));
  IrInstruction& first = fresh("x");
  IrInstruction& second = overwrite(first, "y");
  use(moved), use(second);
  allocate();
  EXPECT_TRUE(moved.is_live());
  EXPECT_TRUE(is_redundant_move(moved));
  EXPECT_EQ(reg(first), reg(second));
}

TEST_F(Allocation, AScalarMoveOfLaneWIsNoCopy) {
  IrInstruction& source = fresh();
  // The move reads lane w and writes lane x, so it does real work even if both values share a
  // register.
  IrInstruction& spread = emit(Opcode::SCALAR_MOVE, "x", {{source, Swizzle("___w")}});
  use(spread);
  allocate();
  EXPECT_TRUE(spread.is_live());
  EXPECT_FALSE(is_redundant_move(spread));
}

TEST_F(Allocation, AVanishingCopyHandsOnItsWait) {
  IrInstruction& value = fresh();
  IrInstruction& first = copy(value);
  IrInstruction& reader = use(first);
  IrInstruction& last = copy(value);
  first.flags.set(Flag::CLAUSE_BOUNDARY);
  last.flags.set(Flag::CLAUSE_BOUNDARY);
  // The new block leaves the last copy at the end of its own block. No instruction follows there
  // to take over its flag, so the wait passes to the start of the next block, while the first copy
  // hands its flag to the reader behind it.
  Block& next = continue_in();
  use(last);
  allocate();
  EXPECT_EQ(count(Opcode::MOVE), 0);
  EXPECT_TRUE(reader.has(Flag::CLAUSE_BOUNDARY));
  EXPECT_TRUE(next.has(BlockFlag::BEGINS_CLAUSE));
}

TEST_F(Allocation, UnreadResultsStillNeedRoom) {
  IrInstruction& across = fresh("w");
  IrInstruction& unread = fresh("x");
  // Nothing reads this result, yet the instruction still writes a register. One neighbour is live
  // across that write and the other is written in the same group, so sharing with either is ruled
  // out.
  unread.flags.set(Flag::GROUPED);
  IrInstruction& partner = fresh("x");
  use(across), use(partner);
  allocate();
  EXPECT_NE(reg(unread), reg(across));
  EXPECT_NE(reg(unread), reg(partner));
}

TEST_F(Allocation, AGroupReadsBeforeItWrites) {
  IrInstruction& earlier = fresh();
  IrInstruction& first = overwrite(earlier, "x");
  first.flags.set(Flag::GROUPED);
  // This reads the old value in the same group that overwrites its lane x. Because the group's
  // reads come before its writes, the old x is still seen, and the old value, both partial writes
  // and the merged result fit in one register.
  IrInstruction& second = emit(Opcode::FLOOR, "y", {earlier});
  second.set_merge_source(first);
  use(second);
  allocate();
  EXPECT_EQ(registers_used(unit()), 1);
}

TEST_F(Allocation, StepwiseOperationsKeepClearOfTheirSources) {
  IrInstruction& terms = fresh();
  // The source is not needed after this instruction, so its register would otherwise be open to
  // the result. An operation that writes its result in steps would then destroy lanes it has yet
  // to read.
  IrInstruction& lighting = emit(Opcode::LIGHTING, "xyzw", {terms, terms, terms});
  IrInstruction& fetch = emit(Opcode::VERTEX_FETCH, "xyzw", {lighting});
  use(fetch);
  allocate();
  EXPECT_NE(reg(lighting), reg(terms));
  EXPECT_NE(reg(fetch), reg(lighting));
}

TEST_F(Allocation, ALinkedFetchWritesBeforeItsCopy) {
  IrInstruction& index = input(7);
  IrInstruction& fetch = emit(Opcode::VERTEX_FETCH, "", {index});
  fetch.dest.file = RegisterFile::MFN;
  IrInstruction& between = fresh();
  use(between);
  // The copy stands after the reader of the value in between, but the linked fetch already fills
  // the copy's register. That register is therefore occupied from the fetch onwards, across the
  // whole life of the value in between.
  fetch.edit_fetch().link = &emit(Opcode::INDEXED_COPY, "xyzw", {fetch});
  use(*fetch.fetch().link);
  allocate();
  EXPECT_NE(reg(between), reg(*fetch.fetch().link));
}

TEST_F(Allocation, AnInputIsLiveBeforeItsDeclaration) {
  IrInstruction& early = fresh();
  use(early);
  // Appending moves the declaration behind the last use of the early value. The input's register 0
  // is filled before the program starts, so it is not free for that value even there.
  use(block->append(input(0)));
  allocate();
  EXPECT_NE(reg(early), 0);
}

TEST_F(Allocation, AFixedPartialWriteIsSplitFromItsMergeSource) {
  IrInstruction& bystander = fix(fresh("w"), 1);
  // The merge needs xy in register 1, where z is written, but xy is fixed to register 0. A kept
  // move has to bring it over, and it may write xy only, since lane w of register 1 belongs to the
  // bystander.
  IrInstruction& write = fix(overwrite(fix(fresh("xy"), 0), "z"), 1);
  use(write, Swizzle("xyzz")), use(bystander, Swizzle("wwww"));
  allocate();
  EXPECT_TRUE(write.merge_producer()->has(Flag::KEEP_MOVE));
  EXPECT_EQ(write.merge_producer()->written_lanes(), Lanes("xy"));
  EXPECT_EQ(reg(*write.merge_producer()), 1);
}

TEST_F(Allocation, ARegisterThatIsSetAsideIsNeverHandedOut) {
  unit().physical.exclude_from_allocation(0);
  IrInstruction& value = fresh();
  // Merging this copy with its source would pull the source into register 0, which is set aside.
  // The copy has to stay, and the source gets the next register, 1.
  IrInstruction& element = fix(copy(value), 0);
  use(value);
  allocate();
  EXPECT_TRUE(element.is_live());
  EXPECT_EQ(reg(value), 1);
}

TEST_F(Allocation, SubroutinesLeaveTheirCallersValuesAlone) {
  SubrEntryBlock& entry = unit().new_block<SubrEntryBlock>(1);
  entry.exit = &unit().new_block<SubrExitBlock>(&entry);
  unit().insert_block_after(unit().exit(), entry);
  unit().insert_block_after(entry, *entry.exit);
  add_edge(entry, *entry.exit);
  const auto call = [&] {
    // The call block knows its subroutine and the subroutine lists its call sites, so the link is
    // made in both directions. The plain block added afterwards receives the instructions that
    // follow the call.
    entry.call_sites.push_back(&continue_in<CallBlock>(&entry));
    continue_in();
  };

  // The subroutine reads an input, and then writes the input's register.
  IrInstruction& early = fresh();
  use(early);
  IrInstruction& argument = input(0);
  entry.append(use(argument));
  entry.append(fix(fresh(), 0));
  IrInstruction& local = entry.append(fresh());
  entry.append(use(local));

  call();
  IrInstruction& across = fresh();
  call();
  use(across);
  allocate();

  // Register 0 holds the argument from the start, which keeps the early value out of it, and the
  // subroutine writes register 0 during the second call, which keeps out the value that is live
  // across. Those two do not overlap and can share another register, but the subroutine's local
  // value needs one of its own.
  EXPECT_NE(reg(early), 0);
  EXPECT_NE(reg(local), reg(across));
  EXPECT_EQ(reg(early), reg(across));
}

TEST_F(Allocation, AMirrorKeepsTheRegistersOfItsAnyBlock) {
  IrInstruction& coordinate = fresh();
  IrInstruction& branch = unit().new_instruction(Opcode::BRANCH, Lanes(), {float_literal(unit(), 1)});
  Block& before = *block;
  IfHeaderBlock& header = unit().new_block<IfHeaderBlock>(branch, nullptr);
  AnyBlock& any = unit().new_block<AnyBlock>();
  MirrorBlock& mirror = unit().new_block<MirrorBlock>(&any);
  Block& after_any = unit().new_block();
  Block& else_arm = *(header.else_block = &unit().new_block());
  for (Block* next :
       std::initializer_list<Block*>{&header, header.then_block, &any, &after_any, &else_arm, &mirror, header.footer}) {
    unit().insert_block_before(unit().exit(), *next);
  }
  // The starting block led straight to the exit. That edge has to go, so that control reaches the
  // exit through the two arms and the footer.
  remove_edge(before, unit().exit());
  const std::pair<Block*, Block*> edges[] = {
      {&before, &header},   {header.then_block, &any}, {&any, &after_any},       {&after_any, header.footer},
      {&header, &else_arm}, {&else_arm, &mirror},      {&mirror, header.footer}, {header.footer, &unit().exit()}};
  for (const auto& [from, to] : edges) add_edge(*from, *to);

  // The block's recorded output is gone, and another value has taken its place.
  block = &any;
  IrInstruction& stale = fresh();
  IrInstruction& output = emit(Opcode::FLOOR, "xyzw", {coordinate});
  any.add_input(coordinate);
  any.add_output(stale);
  stale.erase();
  block = &after_any;
  use(emit(Opcode::SAMPLE, "xyzw", {output}));
  block = &else_arm;
  IrInstruction& other = fresh();
  use(other);
  allocate();

  // No instruction in the else arm names the coordinate or the output, but the mirror at its end
  // uses the registers of the block it mirrors. The arm's own value has to keep clear of both.
  EXPECT_NE(reg(other), reg(coordinate));
  EXPECT_NE(reg(other), reg(output));
}

TEST_F(Allocation, AnIndexedReadPinsItsFirstRegister) {
  IrInstruction& early = fresh();
  IrInstruction& element = emit(Opcode::INDEXED_COPY, "xyzw", {float_literal(unit(), 0)});
  element.dest.file = RegisterFile::TBI;
  IrInstruction& read = copy(element);
  use(read), use(early);
  allocate();
  EXPECT_TRUE(read.has(Flag::KEEP_MOVE));
  // The read gains a register declaration as its second source, which holds the first register
  // from the start of the program. Hence the early value cannot take register 0.
  EXPECT_TRUE(read.producer(2)->is(Opcode::REGISTER_DECL));
  EXPECT_NE(reg(early), 0);
}

TEST_F(Allocation, ARegisterGroupIsConsecutive) {
  struct GroupingTarget : TestTarget {
    using TestTarget::TestTarget;
    void pixel_kind_hook(Vector<RegisterGroup>& groups) override { groups.push_back(group); }
    RegisterGroup group;
  };
  // The reference reaches into the target, whose hook hands the group over later, so the group can
  // be filled in once its values exist. The second begin() builds the program under the new
  // target.
  RegisterGroup& group = use_target<GroupingTarget>().group;
  begin();
  IrInstruction& obstacle = input(1);
  const std::vector<IrInstruction*> values = crowd(4);
  use(obstacle);
  group = {{values[2], values[0], values[3]}, 3};
  allocate();
  // The obstacle occupies register 1, so a run of three cannot start at 0 or 1. The order within
  // the run is the group's order (2, 0, 3), not the order in which the values were made.
  EXPECT_GE(reg(*values[2]), 2);
  EXPECT_EQ(reg(*values[0]), reg(*values[2]) + 1);
  EXPECT_EQ(reg(*values[3]), reg(*values[2]) + 2);
}

TEST_F(Allocation, TheRegistersRunOut) {
  crowd(64);
  allocate();
  EXPECT_EQ(run([&] { take_class_register(unit(), GENERAL_CLASS); }), ErrorCode::OUT_OF_REGISTERS);

  begin();
  crowd(65);
  EXPECT_EQ(try_allocation(), ErrorCode::OUT_OF_REGISTERS);

  begin();
  // Registers run from 0 to 63, so 64 is the first number out of range, even with a single value
  // in the program.
  use(fix(fresh(), 64));
  EXPECT_EQ(try_allocation(), ErrorCode::OUT_OF_REGISTERS);

  begin();
  // The bound is inclusive, which makes one value more than the allocator can number. They have no
  // readers, so the count is at fault and not the pressure.
  for (int i = 0; i <= AllocatorState::MAX_VALUES; ++i) emit(Opcode::FLOOR, "x", {});
  EXPECT_EQ(try_allocation(), ErrorCode::OUT_OF_REGISTERS);
}

TEST_F(Allocation, ValuesOfOtherFilesAreGeneralRegisters) {
  IrInstruction& temporary = fresh();
  IrInstruction& address = fresh();
  // Both values now carry the same number in different files. They must still be told apart, and
  // as they overlap they take registers 0 and 1 in either order, which gives the sum 1.
  address.dest = {RegisterFile::SA, temporary.dest.number};
  use(temporary), use(address);
  ASSERT_EQ(try_allocation(), ErrorCode::NONE);
  EXPECT_EQ(reg(temporary) + reg(address), 1);
}

TEST_F(Allocation, TheEmitterTakesFreeRegisters) {
  use(input(0)), use(input(2));
  allocate();
  // The answer is 3, one above the highest register in use, and not the gap at 1.
  EXPECT_EQ(take_class_register(unit(), GENERAL_CLASS), 3);
  EXPECT_EQ(take_class_register(unit(), THIRD_BANK_CLASS), 32);
  EXPECT_EQ(run([&] { take_class_register(unit(), THIRD_BANK_CLASS); }), ErrorCode::OUT_OF_REGISTERS);
}

TEST_F(Allocation, AMoveStaysWhenTheNextScalarOperationTakesItsResult) {
  IrInstruction& move = emit(Opcode::SCALAR_MOVE, "w", {{fresh("w"), Swizzle("___w")}});
  // The addition takes the result of the scalar operation just before it, not merely a register.
  // Even a move from lane w to lane w must therefore stay in place.
  use(emit(Opcode::ADD_PREVIOUS, "xyzw", {fresh(), {move, Swizzle::replicate(W)}}));
  allocate();
  EXPECT_TRUE(move.is_live());
}

}  // namespace
}  // namespace tessu::test
