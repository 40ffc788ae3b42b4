// Forms that no tokens lead to, and machines that Velkor is not.
#include "compiler/backend/schedule/model/constant_windows.h"
#include "compiler/core/registers/literal_pool.h"
#include "tests/compiler/schedule/schedule_fixture.h"

namespace tessu::test {
namespace {

using namespace compiler;

constexpr Swizzle XXXX = Swizzle::replicate(X);
constexpr Swizzle YYYY = Swizzle::replicate(Y);

// Any two instructions in a cycle, except that a sum of products goes alone.
class WideModel : public IssueModel {
 public:
  static constexpr int WIDTH = 2;

  explicit WideModel(ShaderCompiler& compiler) : IssueModel(compiler) {}

  void reset() override { used_ = 0; }
  bool can_accept(const IrInstruction& instruction) const override { return used_ + cost(instruction) <= WIDTH; }
  void accept(IrInstruction& instruction) override { used_ += cost(instruction); }
  bool group_empty() const override { return used_ == 0; }
  bool group_full() const override { return used_ >= WIDTH; }
  IssueClass issue_class(const IrInstruction& instruction) const override {
    return cost(instruction) == 0 ? IssueClass::NO_UNIT : IssueClass::VECTOR;
  }

  bool accept_forwarded(SchedNode&, int) override { return true; }
  bool can_merge_queue_read(const SchedNode&, const SchedNode&) const override { return merges_reads; }
  bool fetch_phase_hint() const override { return ends_every_clause; }
  bool keep_insertion_point(InsertionPoint& point) const override {
    point.free_lanes = ALL_LANES;
    return !group_full();
  }
  bool can_add_lanes(int, bool) const override { return true; }

  int split_class(const IrInstruction& instruction) const override {
    return cost(instruction) == WIDTH && piece.instruction ? piece_class : NO_SPLIT;
  }
  std::optional<SplitPiece> split_off(const IrInstruction&) override { return std::exchange(piece, {}); }

  bool merges_reads = false;
  bool ends_every_clause = false;
  SplitPiece piece;
  int piece_class = 1;

 private:
  static int cost(const IrInstruction& instruction) {
    if (instruction.has(InstructionFlag::TAKES_NO_SLOT)) return 0;
    return instruction.info().has(Capability::REDUCTION) || instruction.is(Opcode::SUM_OF_PRODUCTS) ? WIDTH : 1;
  }

  int used_ = 0;
};

class Velkor : public HandScheduled {};

class WideMachine : public HandScheduled {
 protected:
  WideMachine() { start_over_with<TargetWith<WideModel, GroupCounter>>(); }

  WideModel& model() { return static_cast<WideModel&>(target().issue_model()); }

  // A chain of `length` instructions, which is the critical path and leaves one place free in each cycle.
  IrInstruction& chain(int length) {
    IrInstruction* value = &input(7);
    for (int i = 0; i < length; ++i) value = &add(Opcode::FRACTION, ALL_LANES, {{*value, Swizzle("yzwx")}});
    return *value;
  }
};

TEST_F(Velkor, BudgetsFollowTheBusierUnit) {
  struct Case {
    UnitCounts counts;
    int budget;
    int vector_score;
  };
  IssueModel& model = target().issue_model();
  SchedNode node(unit().scratch(), input(0));
  for (const Case& test :
       {Case{{5, 2, 1}, 5, 5}, Case{{3, 3, 4}, 5, 5}, Case{{2, 5, 4}, 5, 2}, Case{{2, 2, 9}, 6, 7}}) {
    const auto count = [&](int times, IssueClass issue_class, bool pairable) {
      node.issue_class = issue_class;
      node.pairable = pairable;
      for (int i = 0; i < times; ++i) model.count_node(node);
    };
    model.reset_issue_counts();
    count(test.counts.pairable, IssueClass::VECTOR, true);
    count(test.counts.scalar, IssueClass::SCALAR, false);
    count(test.counts.vector, IssueClass::VECTOR, false);
    EXPECT_EQ(model.height_budget(), test.budget);
    EXPECT_EQ(model.score_budget(node), test.vector_score);
  }
  EXPECT_TRUE(model.prefer_pressure_mode(16, 0, 0));
  EXPECT_TRUE(model.prefer_pressure_mode(15, 16, 65));
  EXPECT_FALSE(model.prefer_pressure_mode(15, 16, 64));
}

TEST_F(Velkor, WritesOfOneValueMeetInOneRegisterInTheOrderOfIssue) {
  IrInstruction& slow = add(Opcode::MAX, ALL_LANES, {input(0), input(1)});
  IrInstruction& earlier = add(Opcode::MIN, Lanes("xy"), {slow, input(1)});
  IrInstruction& later = add(Opcode::RECIPROCAL, Lanes("zw"), {input(2)});
  later.set_merge_source(earlier);
  IrInstruction& dead = add(Opcode::FLOOR, ALL_LANES, {input(0)});
  IrInstruction& reader = output(later);

  ASSERT_EQ(check_schedule(), "");
  EXPECT_FALSE(dead.is_live());
  EXPECT_EQ(group_of(later), group_of(slow));
  EXPECT_EQ(later.merge_producer(), nullptr);
  EXPECT_EQ(earlier.merge_producer(), &later);
  EXPECT_EQ(reader.producer(1), &earlier);
  EXPECT_EQ(earlier.dest.number, later.dest.number);
  EXPECT_FALSE(unit().physical.is_free(later.dest.number));
}

TEST_F(Velkor, AValueThatFindsNoRegisterIsLeftToTheAllocator) {
  for (int number = 1; number < target().registers.general_register_count; ++number) {
    unit().physical.exclude_from_allocation(number);
  }
  IrInstruction& first = add(Opcode::FRACTION, ALL_LANES, {float_literal(unit(), 0.3f)});
  IrInstruction& second = add(Opcode::FLOOR, ALL_LANES, {first});
  output(add(Opcode::ADD, ALL_LANES, {first, second}));

  ASSERT_EQ(check_schedule(), "");
  EXPECT_TRUE(first.has(InstructionFlag::FIXED_DESTINATION));
  EXPECT_FALSE(second.has(InstructionFlag::FIXED_DESTINATION));
}

TEST_F(Velkor, TheConditionOutlivesTheRestOfItsBlock) {
  IrInstruction& condition = add(Opcode::FRACTION, Lanes("w"), {input(0)});
  IrInstruction& slow = add(Opcode::FLOOR, ALL_LANES, {add(Opcode::FRACTION, ALL_LANES, {input(1)})});
  IrInstruction& slower = add(Opcode::MAX, ALL_LANES, {slow, input(2)});
  Block& before = current_block();
  IfHeaderBlock& header = begin_if(CompareKind::GREATER, {condition, Swizzle::replicate(W)});
  for (IrInstruction& instruction : before.instructions_reversed()) header.prepend(instruction);
  begin_else(header);
  end_if(header);
  output(slower);

  ASSERT_EQ(check_schedule(), "");
  EXPECT_GT(group_of(*header.branch), group_of(slower));
}

TEST_F(Velkor, ABlockThatCannotBeFinishedIsAnError) {
  // The level can be set only once the arithmetic before it is done, and none may come between it and its fetch.
  IrInstruction& level = add(Opcode::SET_LEVEL, ALL_LANES, {input(0)});
  level.dest = {RegisterFile::LOD, 0};
  IrInstruction& fetch = add(Opcode::SAMPLE, ALL_LANES, {add(Opcode::FLOOR, ALL_LANES, {input(1)})});
  fetch.insert_source(level);
  output(fetch);
  EXPECT_EQ(schedule(), ErrorCode::SCHEDULER_LIMIT);
}

TEST_F(WideMachine, TheRestOfASplitSumComputesTheSame) {
  struct Case {
    Opcode whole;
    Opcode piece;
    int term;
    Opcode rest;
    int split_class = 1;
  };
  const Case cases[] = {
      {Opcode::DOT3, Opcode::MUL, 1, Opcode::DOT2_ADD},
      {Opcode::DOT4, Opcode::MUL, 0, Opcode::DOT3_ADD},
      {Opcode::DOT3_ADD, Opcode::MAD, 2, Opcode::DOT2_ADD},
      {Opcode::DOT2_ADD, Opcode::MAD, 0, Opcode::MAD},
      {Opcode::DOT4, Opcode::DOT3, 0, Opcode::MAD},
      {Opcode::SUM_OF_PRODUCTS, Opcode::MUL, 0, Opcode::SUM_OF_PRODUCTS, 3},
      {Opcode::SUM_OF_PRODUCTS, Opcode::MAD, 2, Opcode::SUM_OF_PRODUCTS, 2},
  };
  for (const Case& test : cases) {
    start_over();
    IrInstruction& busy = chain(3);
    IrInstruction& whole = add(test.whole, ALL_LANES, {});
    for (int i : from_to(1, whole.info().source_count)) {
      whole.set_source(i, IrOperand(input(i % 3), Swizzle("wxzy")).negated_if(i == 2));
    }
    whole.saturate = true;
    output(add(Opcode::ADD, ALL_LANES, {busy, whole}));

    const bool pairs = whole.is(Opcode::SUM_OF_PRODUCTS);
    const auto factor = [&](int side) {
      const IrOperand& source = whole.source(pairs ? 2 * test.term + side : side);
      return test.piece == Opcode::DOT3 ? source : source.swizzled(Swizzle::replicate(test.term));
    };
    // A multiply-add takes the addend along; among pairs, the last one, which is then a value times one.
    if (pairs && test.piece == Opcode::MAD) whole.set_source(8, float_literal(unit(), 1.0f));
    const IrOperand addend =
        whole.source(pairs ? 7 : 3).swizzled(Swizzle::replicate(whole.is(Opcode::DOT2_ADD) ? Z : W));

    const std::string complaint = check_rewrite([&] {
      IrInstruction& piece = unit().new_instruction(test.piece, Lanes("y"), {factor(1), factor(2)});
      if (piece.is(Opcode::MAD)) piece.set_source(3, addend);
      model().piece = {&piece, test.term, Y};
      model().piece_class = test.split_class;
      schedule_pass(unit());
    });
    EXPECT_EQ(complaint, "");
    EXPECT_EQ(unit().counters.splits, 1);
    EXPECT_TRUE(whole.is(test.rest)) << listing();
  }
}

TEST_F(WideMachine, AResultInLaneWIsForwardedWithinItsCycle) {
  enable(Option::RESULT_FORWARDING);
  start_over();
  IrInstruction& product = add(Opcode::MUL, Lanes("w"), {input(0), input(1)});
  IrInstruction& sum = add(Opcode::ADD, Lanes("x"), {input(2), {product, Swizzle::replicate(W)}});
  IrInstruction& next = add(Opcode::ADD, ALL_LANES, {{sum, XXXX}, input(1)});
  output(next);

  ASSERT_EQ(check_schedule(), "");
  EXPECT_EQ(group_of(sum), group_of(product));
  EXPECT_TRUE(sum.has(InstructionFlag::FORWARDED_TO_SECOND));
  EXPECT_GT(group_of(next), group_of(sum));
}

TEST_F(WideMachine, AGroupBecomesAnAddWhereThereIsRoomAndElseRidesWithItsReader) {
  for (bool room : {true, false}) {
    start_over();
    IrInstruction& first = chain(3);
    IrInstruction& second = room ? first : chain(3);
    IrInstruction& difference = add(Opcode::GROUP_SUBTRACT, ALL_LANES, {input(0), input(1)});
    difference.dest.file = RegisterFile::PSB;
    IrInstruction& reader = add(Opcode::MAD, ALL_LANES, {first, difference, second});
    output(reader);

    ASSERT_EQ(check_schedule(), "");
    EXPECT_EQ(difference.is_live(), !room);
    EXPECT_EQ(count(Opcode::ADD), room);
    EXPECT_EQ(reader.has_extra_sources(), !room);
  }
}

TEST_F(WideMachine, AMixHoldsItsSourcesUntilItsReaderIssues) {
  IrInstruction& left = add(Opcode::FLOOR, ALL_LANES, {input(0)});
  IrInstruction& right = add(Opcode::FRACTION, ALL_LANES, {input(1)});
  IrInstruction& mix = add(Opcode::MIX, ALL_LANES, {{left, Swizzle("xy__")}, {right, Swizzle("__xy")}});
  IrInstruction& late = add(Opcode::MAX, Lanes("xy"), {chain(3), right});
  IrInstruction& reader = add(Opcode::ADD, ALL_LANES, {mix, {late, Swizzle("xyxy")}});
  output(reader);

  ASSERT_EQ(check_schedule(), "");
  EXPECT_NE(late.dest.number, left.dest.number);
  EXPECT_NE(late.dest.number, right.dest.number);
  EXPECT_EQ(reader.producer(3), &left);
  EXPECT_EQ(reader.producer(4), &right);
}

TEST_F(WideMachine, ASharedRegisterIsReadBeforeItIsWrittenAgain) {
  const auto write_shared = [&](IrInstruction& value) -> IrInstruction& {
    IrInstruction& write = add(Opcode::MOVE, ALL_LANES, {value});
    write.dest = {RegisterFile::SR, 0};
    return write;
  };
  IrInstruction& first = write_shared(input(0));
  IrInstruction& reader = add(Opcode::ADD, ALL_LANES, {first, chain(3)});
  IrInstruction& second = write_shared(input(1));
  output(add(Opcode::ADD, ALL_LANES, {reader, second}));

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_GE(group_of(second), group_of(reader));
}

TEST_F(Velkor, AFetchThatReadsTheOneBeforeItThroughACopyWaitsForIt) {
  IrInstruction& first = add(Opcode::VERTEX_FETCH, ALL_LANES, {{input(0), XXXX}});
  first.dest = {RegisterFile::MFN, 0};
  IrInstruction& copy = add(Opcode::INDEXED_COPY, ALL_LANES, {first});
  IrInstruction& second = add(Opcode::VERTEX_FETCH, ALL_LANES, {{copy, YYYY}});
  output(second);

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_EQ(group_of(copy), group_of(first));
  EXPECT_FALSE(first.has(InstructionFlag::CLAUSE_BOUNDARY));
  EXPECT_TRUE(second.has(InstructionFlag::CLAUSE_BOUNDARY));
}

TEST_F(WideMachine, SharedResultsLeaveTheQueueInOrder) {
  for (const auto& [merges, drains] : {std::pair{false, false}, {true, false}, {false, true}}) {
    start_over();
    model().merges_reads = merges;
    model().ends_every_clause = drains;
    IrInstruction& first = add(Opcode::LDS_READ, Lanes("x"), {input(0)});
    IrInstruction& second = add(Opcode::LDS_READ, Lanes("x"), {input(1)});
    output(add(Opcode::ADD, ALL_LANES, {{second, XXXX}, {first, XXXX}}));

    ASSERT_EQ(schedule(), ErrorCode::NONE);
    const auto accesses = instructions_of(unit(), Opcode::LDS_READ);
    ASSERT_EQ(accesses.size(), merges ? 1u : 2u);
    EXPECT_EQ(first.producer(1), accesses.front());
    EXPECT_EQ(second.producer(1), accesses.back());
    EXPECT_EQ(second.source(1).swizzle[X], merges ? Y : X);
    EXPECT_EQ(group_of(second) - group_of(first), merges ? 0 : 1) << listing();
    EXPECT_TRUE(second.has(InstructionFlag::POPS_QUEUE));
  }
}

TEST_F(WideMachine, OneVectorLoadServesTwoChannelsOfAnIndex) {
  target().limits.index_read_limit = 2;
  const auto indexed_by = [&](Swizzle channel) -> IrInstruction& {
    IrInstruction& move = add(Opcode::INDEXED_COPY, ALL_LANES, {{input(0), channel}});
    move.dest.file = RegisterFile::CBI;
    return move;
  };
  IrInstruction& first = indexed_by(XXXX);
  IrInstruction& second = indexed_by(YYYY);
  output(add(Opcode::MUL, ALL_LANES, {first, second}));

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  const auto loads = instructions_of(unit(), Opcode::INDEX_FLOOR);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]->written_lanes(), Lanes("xy"));
  EXPECT_EQ(second.source(1).swizzle, YYYY);
}

class ConstantWindows : public WideMachine {
 protected:
  ConstantWindows() {
    target().limits.extra_resource_count = 2;
    target().answers.instruction_resource_class = ConstantWindow::WIDE;
  }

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
  EXPECT_EQ(window.index.offset, 0);
  EXPECT_EQ(window.index.size, ConstantWindow::WIDE);
  EXPECT_EQ(other.producer(1)->dest.number, 1);
  EXPECT_EQ(group_of(window), group_of(reader));
}

// Ends the clause when the windows have run out.
class WindowedModel : public WideModel {
 public:
  using WideModel::WideModel;

  void release_deferred() override { ends_every_clause = true; }
};

TEST_F(ConstantWindows, AThirdBufferIsCopiedInAnEarlierGroup) {
  enable(Option::LATE_INSERTION);
  start_over_with<TargetWith<WindowedModel, GroupCounter>>();
  target().limits.extra_resource_count = 2;
  IrInstruction& reader = add(Opcode::MAD, ALL_LANES, {constant(0, 0), constant(1, 0), constant(2, 0)});
  IrInstruction& busy = insert_before(reader, unit().new_instruction(Opcode::FLOOR, ALL_LANES, {input(0)}));
  reader.insert_source(busy);
  output(reader);

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  const auto copies = instructions_of(unit(), Opcode::MOVE);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(group_of(*copies[0]), group_of(busy)) << listing();
}

// Three registers of file R, or two of file Rt, are one too many for an instruction.
class PortedModel : public WideModel {
 public:
  using WideModel::WideModel;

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
  IrInstruction& select = add(Opcode::SELECT_GREATER, ALL_LANES, {});
  for (int i : {1, 2, 3}) {
    select.set_source(i, insert_before(select, unit().new_instruction(Opcode::FRACTION, ALL_LANES, {input(i)})));
  }
  output(select);

  ASSERT_EQ(check_schedule(), "");
  const IrInstruction& copy = *select.producer(1);
  EXPECT_EQ(copy.dest.file, RegisterFile::RT);
  EXPECT_EQ(copy.dest.number, target().registers.general_register_count);
}

TEST_F(WideMachine, ReadsThatShareAClauseWithASampleAreHinted) {
  enable(Option::CLAUSE_HINT_A);
  start_over_with<TargetWith<CompositeIssueModel>>();
  IrInstruction& read = add(Opcode::WINDOW_READ, ALL_LANES, {input(0)});
  output(add(Opcode::ADD, ALL_LANES, {read, add(Opcode::SAMPLE, ALL_LANES, {input(1)})}));

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_TRUE(read.has(InstructionFlag::CLAUSE_HINT));
}

}  // namespace
}  // namespace tessu::test
