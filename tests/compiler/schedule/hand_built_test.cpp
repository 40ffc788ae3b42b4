// Forms that no tokens lead to, and machines that Velkor is not.
#include "compiler/core/registers/literal_pool.h"
#include "tests/compiler/schedule/machines.h"

namespace tessu::test {
namespace {

// Drives the scheduler with instructions built by hand, in some tests through the issue model or
// the group counter alone and in others through the whole pass. The outcome is read from the cycle
// group of each instruction, where a greater group issues later, and from the merges, registers,
// flags and opcodes that the pass leaves behind. A value has to reach an output, or the pass drops
// it as dead. check_schedule returns a complaint, while schedule returns the error code, which the
// tests of failures need. Tests that loop over whole schedules start over for each case, since the
// pass changes the unit.
TEST_F(Velkor, BudgetsFollowTheBusierUnit) {
  struct Case {
    UnitCounts counts;
    int budget;
    int vector_score;
  };
  IssueModel& model = target().issue_model();
  SchedNode node(unit().scratch(), input(0));
  // The budgets follow half of all nodes, rounded down: ten give 5, eleven give 5 and thirteen
  // give 6. Eight would give 4, but one kind of node alone counts five, and that is the larger.
  for (const Case& test :
       {Case{{5, 2, 1}, 5, 5}, Case{{3, 3, 4}, 5, 5}, Case{{2, 5, 4}, 5, 2}, Case{{2, 2, 9}, 6, 7}}) {
    const auto count = [&](int times, IssueClass issue_class, bool pairable) {
      node.issue_class = issue_class;
      node.pairable = pairable;
      for (int i = 0; i < times; ++i) model.count_node(node);
    };
    // Counting adds to what is there, so each case has to begin from zero.
    model.reset_issue_counts();
    count(test.counts.pairable, IssueClass::VECTOR, true);
    count(test.counts.scalar, IssueClass::SCALAR, false);
    count(test.counts.vector, IssueClass::VECTOR, false);
    EXPECT_EQ(model.height_budget(), test.budget);
    EXPECT_EQ(model.score_budget(node), test.vector_score);
  }
  // A first argument of 16 is enough by itself. At 15 the others decide, and the third has to
  // exceed 64: 65 turns the mode on, 64 does not.
  EXPECT_TRUE(model.prefer_pressure_mode(16, 0, 0));
  EXPECT_TRUE(model.prefer_pressure_mode(15, 16, 65));
  EXPECT_FALSE(model.prefer_pressure_mode(15, 16, 64));
}

TEST_F(Velkor, LaneCountsFollowTheTemporariesLeftToWrite) {
  // The model lasts as long as its unit.
  const auto lane_counts = [&] {
    const IssueModel& model = target().issue_model();
    return std::vector{model.lane_count(X), model.lane_count(Y), model.lane_count(Z), model.lane_count(W)};
  };
  // This reference serves only until start_over below; the lambda asks the target again each time,
  // so it also works for the unit that follows.
  IssueModel& model = target().issue_model();
  SchedNode pair(unit().scratch(), add(Opcode::MIN, Lanes("xy"), {input(0), input(1)}));
  SchedNode single(unit().scratch(), add(Opcode::RECIPROCAL, Lanes("y"), {input(2)}));
  model.reset_issue_counts();
  model.count_node(pair);
  model.count_node(single);
  // Both nodes write lane y and only the pair writes x, which gives 1 and 2. Taking the pair back
  // leaves the single write of y.
  EXPECT_EQ(lane_counts(), (std::vector{1, 2, 0, 0}));
  model.uncount_node(pair);
  EXPECT_EQ(lane_counts(), (std::vector{0, 1, 0, 0}));

  // Every node that a block counts, it uncounts as it issues, whatever became of its instruction on the way.
  start_over();
  IrInstruction& wide = add(Opcode::MAD, ALL_LANES, {input(0), input(1), input(2)});
  IrInstruction& narrow = add(Opcode::RECIPROCAL, Lanes("w"), {{wide, Swizzle::replicate(X)}});
  output(add(Opcode::ADD, ALL_LANES, {wide, {narrow, Swizzle::replicate(W)}}));
  ASSERT_EQ(check_schedule(), "");
  EXPECT_EQ(lane_counts(), (std::vector{0, 0, 0, 0}));
}

// The write that comes second in the program can issue first, because the other one waits for
// slow. The merge between them then has to be turned round.
TEST_F(Velkor, WritesOfOneValueMeetInOneRegisterInTheOrderOfIssue) {
  IrInstruction& slow = add(Opcode::MAX, ALL_LANES, {input(0), input(1)});
  IrInstruction& earlier = add(Opcode::MIN, Lanes("xy"), {slow, input(1)});
  IrInstruction& later = add(Opcode::RECIPROCAL, Lanes("zw"), {input(2)});
  // In program order, later completes the value: it writes z and w and takes x and y from earlier.
  later.set_merge_source(earlier);
  IrInstruction& dead = add(Opcode::FLOOR, ALL_LANES, {input(0)});
  IrInstruction& reader = output(later);

  ASSERT_EQ(check_schedule(), "");
  EXPECT_FALSE(dead.is_live());
  EXPECT_EQ(group_of(later), group_of(slow));
  // Having issued first, later has nothing to merge with. The write that issues last carries the
  // complete value, so the export must now read earlier instead of later.
  EXPECT_EQ(later.merge_producer(), nullptr);
  EXPECT_EQ(earlier.merge_producer(), &later);
  EXPECT_EQ(reader.producer(1), &earlier);
  // A merge keeps lanes that are already in the register, which works only if both writes use the
  // same one.
  EXPECT_EQ(earlier.dest.number, later.dest.number);
  EXPECT_FALSE(unit().physical.is_free(later.dest.number));
}

// Lane w comes only through the chain of merges.
TEST_F(Velkor, TheFirstWriteOfAValueToIssueKeepsWhatComesFromAnotherBlock) {
  // The value is made of three writes: x and y from earlier, z from later, and w from this one,
  // which issues in the block before the if.
  IrInstruction& old = add(Opcode::FRACTION, ALL_LANES, {input(0)});
  pass_an_if();
  IrInstruction& slow = add(Opcode::MAX, ALL_LANES, {input(0), input(1)});
  IrInstruction& earlier = add(Opcode::MIN, Lanes("xy"), {slow, input(1)});
  earlier.set_merge_source(old);
  IrInstruction& later = add(Opcode::RECIPROCAL, Lanes("z"), {input(2)});
  later.set_merge_source(earlier);
  output(later);

  ASSERT_EQ(check_schedule(), "");
  // The links end as they were built. Lane w reaches later only by way of earlier, so cutting
  // either link would lose it.
  EXPECT_EQ(earlier.merge_producer(), &old) << listing();
  EXPECT_EQ(later.merge_producer(), &earlier) << listing();
}

TEST_F(Velkor, AValueThatFindsNoRegisterIsLeftToTheAllocator) {
  // Only register 0 stays open to allocation, as the loop starts at 1.
  for (int number = 1; number < target().registers.general_register_count; ++number) {
    unit().physical.exclude_from_allocation(number);
  }
  IrInstruction& first = add(Opcode::FRACTION, ALL_LANES, {float_literal(unit(), 0.3f)});
  IrInstruction& second = add(Opcode::FLOOR, ALL_LANES, {first});
  // The sum reads both values, so first is still needed when second is written and the two cannot
  // share the one register.
  output(add(Opcode::ADD, ALL_LANES, {first, second}));

  ASSERT_EQ(check_schedule(), "");
  EXPECT_TRUE(first.has(InstructionFlag::FIXED_DESTINATION));
  // Running out of registers is no error here: second is scheduled all the same, only without a
  // fixed destination.
  EXPECT_FALSE(second.has(InstructionFlag::FIXED_DESTINATION));
}

TEST_F(Velkor, TheConditionOutlivesTheRestOfItsBlock) {
  // The condition depends on an input alone and is ready early, while slower has to wait for a
  // chain of two instructions.
  IrInstruction& condition = add(Opcode::FRACTION, Lanes("w"), {input(0)});
  IrInstruction& slow = add(Opcode::FLOOR, ALL_LANES, {add(Opcode::FRACTION, ALL_LANES, {input(1)})});
  IrInstruction& slower = add(Opcode::MAX, ALL_LANES, {slow, input(2)});
  Block& before = current_block();
  IfHeaderBlock& header = begin_if(CompareKind::GREATER, {condition, Swizzle::replicate(W)});
  // The arithmetic has to stand in the same block as the branch for the test to mean anything.
  // Walking backwards while prepending keeps the instructions in their order.
  for (IrInstruction& instruction : before.instructions_reversed()) header.prepend(instruction);
  begin_else(header);
  end_if(header);
  output(slower);

  ASSERT_EQ(check_schedule(), "");
  // The branch ends the block, so it has to issue after slower even though its condition was ready
  // long before.
  EXPECT_GT(group_of(*header.branch), group_of(slower));
}

TEST_F(Velkor, ABlockThatCannotBeFinishedIsAnError) {
  // The level can be set only once the arithmetic before it is done, and none may come between it and its fetch.
  IrInstruction& level = add(Opcode::SET_LEVEL, ALL_LANES, {input(0)});
  level.dest = {RegisterFile::LOD, 0};
  IrInstruction& fetch = add(Opcode::SAMPLE, ALL_LANES, {add(Opcode::FLOOR, ALL_LANES, {input(1)})});
  // The fetch now depends on the level as well as on the floor that computes its coordinate, and
  // no order of the three meets both rules.
  fetch.insert_source(level);
  output(fetch);
  EXPECT_EQ(schedule(), ErrorCode::SCHEDULER_LIMIT);
}

// What sets the state of a fetch, or allocates an export, holds its clause until the end of the next cycle at least,
// and after that for as long as anything that reads it has yet to issue.
TEST_F(Velkor, ASettingOfFetchStateHoldsItsClauseForACycle) {
  GroupCounter& counter = target().group_counter();
  IrInstruction& level = add(Opcode::SET_LEVEL, ALL_LANES, {input(0)});
  level.dest = {RegisterFile::LOD, 0};
  // This reads neither the level nor anything made from it, so it is refused only because the
  // clause is held.
  const IrInstruction& arithmetic = add(Opcode::FLOOR, ALL_LANES, {input(1)});
  SchedNode node(unit().scratch(), level);
  CycleGroup cycle(unit().scratch()), next_cycle(unit().scratch());
  // The counter learns from the closed group what was issued in that cycle. The next group stays
  // empty, so closing it only lets time pass.
  cycle.slots[0] = &node;

  counter.reset();
  counter.accept(node);
  counter.close_group(cycle);
  EXPECT_FALSE(counter.can_accept(arithmetic));
  counter.close_group(next_cycle);
  EXPECT_TRUE(counter.can_accept(arithmetic));
}

TEST_F(Velkor, AResourceBeyondTheLastIsAnError) {
  IrInstruction& sample = add(Opcode::SAMPLE, ALL_LANES, {input(0)});
  // The index has to be reported with an error code of its own; it must not be cut down to fit its
  // field.
  sample.edit_fetch().resource_index = 256;
  output(sample);
  EXPECT_EQ(schedule(), ErrorCode::RESOURCE_LIMIT);
}

TEST_F(Velkor, WhatNoWordCanHoldIsRewritten) {
  const auto sample = [&](const IrOperand& coordinate) -> IrInstruction& {
    IrInstruction& fetch = add(Opcode::SAMPLE, ALL_LANES, {coordinate});
    fetch.edit_fetch().resource_index = 0;
    return fetch;
  };
  // The constant is used twice, as a coordinate and as the value that two_registers merges with.
  // Neither use can be encoded as it stands.
  const IrOperand constant = float_literal(unit(), 0.25f, 0.5f, 0.75f, 2);
  IrInstruction& scaled = add(Opcode::ADD, ALL_LANES, {input(0), input(1)});
  // The scale and the clamp sit on one instruction, so the rewrite that removes the scale has to
  // deal with both.
  scaled.output_scale = -2;
  scaled.saturate = true;
  IrInstruction& at_constant = sample(constant);
  IrInstruction& at_negated = sample(-IrOperand(input(0)));
  at_negated.saturate = true;
  // The scalar form is given two different registers here, and has to turn into the vector MAX to
  // read both.
  IrInstruction& two_registers = add(Opcode::SCALAR_MAX, Lanes("y"), {input(0), input(1)});
  two_registers.set_merge_source(*constant.producer);
  for (IrInstruction* value : {&scaled, &at_constant, &at_negated, &two_registers}) output(*value);
  // An export can carry a scale as well, and the count below covers it together with the one on
  // scaled.
  output(input(2)).output_scale = 1;

  ASSERT_EQ(check_schedule(), "");
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.output_scale != 0; }), 0);
  for (const IrInstruction* fetch : instructions_of(unit(), Opcode::SAMPLE)) {
    EXPECT_FALSE(fetch->saturate || fetch->source(1).has_modifier() || operand_regfile_is_constant(*fetch, 1));
  }
  EXPECT_TRUE(two_registers.is(Opcode::MAX));
  // A merge with a constant has to go through some other value, so no instruction may still name
  // the constant itself as its merge source.
  EXPECT_EQ(count_if([&](const IrInstruction& i) { return i.merge_producer() == constant.producer; }), 0);
}

TEST_F(Velkor, TwoWritesOfAnOutputShareAWordUnlessOneHasAZeroLane) {
  for (LaneWrite constant : {LaneWrite::ONE, LaneWrite::ZERO}) {
    start_over();
    IrInstruction& first = output(input(0));
    first.dest.mask = Lanes("x");
    // Lane y is written with a fixed one or zero, not with a lane of the source.
    first.dest.mask.set(Y, constant);
    IrInstruction& second = unit().exit().append(unit().new_instruction(Opcode::SCALAR_EXPORT, Lanes("z"), {input(1)}));
    // Giving both exports the same file and number makes them writes of a single output, x and y
    // from the first and z from the second.
    make_fixed_register_write(second, first.dest.file, first.dest.number);

    ASSERT_EQ(schedule(), ErrorCode::NONE);
    EXPECT_EQ(group_of(first) == group_of(second), constant == LaneWrite::ONE) << listing();
  }
}

// An export is encoded as the maximum of its source and itself, as a move is, and so takes two reads of a constant.
// Counted as one read, the word would also take a constant through the loop index, which its third constant field
// could then only read through the index of the second.
TEST_F(Velkor, AnExportReadsItsConstantTwice) {
  IssueModel& model = target().issue_model();
  const IrOperand plain(RegisterFile::C, 0), by_loop(RegisterFile::CLI, 4);
  const auto pairs_with_loop_read = [&](const IrOperand& first, const IrOperand& second) {
    IrInstruction& vector = output(first);
    vector.dest.mask = Lanes("xy");
    IrInstruction& scalar = unit().new_instruction(Opcode::SCALAR_EXPORT, Lanes("z"), {second});
    make_fixed_register_write(scalar, vector.dest.file, vector.dest.number);
    // The model is asked directly, without a pass: the word is emptied, the vector export put in,
    // and the scalar one offered beside it.
    model.reset();
    model.accept(vector);
    return model.can_accept(scalar);
  };
  EXPECT_TRUE(pairs_with_loop_read(input(0), by_loop));
  // A second read of the same constant fits beside the first export, so it is the loop index that
  // makes the last case fail and not the mere use of a constant.
  EXPECT_TRUE(pairs_with_loop_read(plain, plain));
  EXPECT_FALSE(pairs_with_loop_read(plain, by_loop));
}

TEST_F(WideMachine, AnOutputMayWaitForOneThatItCanShareACycleWith) {
  // The case without the option has to come first, because nothing turns it off again.
  for (bool waits : {false, true}) {
    if (waits) enable(Option::GROUP_FIXED_WRITES_BY_MODEL);
    start_over();
    IrInstruction& early = output(input(0));
    // The chain delays this export, while early could issue at once. They meet in one cycle only
    // if early is held back.
    IrInstruction& late = output(chain(3));

    ASSERT_EQ(check_schedule(), "");
    EXPECT_EQ(group_of(early) == group_of(late), waits);
  }
}

// A long sum may give up one piece to an earlier cycle and finish as a shorter operation that adds
// the piece back. Each case names the sum, the piece, the term it starts at, and what must remain.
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
      {Opcode::SUM_OF_PRODUCTS, Opcode::MUL, 0, Opcode::MAD},
      {Opcode::SUM_OF_PRODUCTS, Opcode::MUL, 0, Opcode::SUM_OF_PRODUCTS, 3},
      {Opcode::SUM_OF_PRODUCTS, Opcode::MAD, 2, Opcode::SUM_OF_PRODUCTS, 2},
  };
  for (const Case& test : cases) {
    start_over();
    // The chain keeps the final add waiting, which leaves time to issue a piece ahead of the rest.
    IrInstruction& busy = chain(3);
    IrInstruction& whole = add(test.whole, ALL_LANES, {});
    // Three different inputs, mixed lanes and a negated second source make a term taken from the
    // wrong lane, or with the wrong sign, show up in the result.
    for (int i : from_to(1, whole.info().source_count)) {
      whole.set_source(i, IrOperand(input(i % 3), Swizzle("wxzy")).negated_if(i == 2));
    }
    // The clamp belongs to the complete sum. On a piece it would cut off a partial value and
    // change the total.
    whole.saturate = true;
    output(add(Opcode::ADD, ALL_LANES, {busy, whole}));

    const bool pairs = whole.is(Opcode::SUM_OF_PRODUCTS);
    // Among pairs, term 2 uses sources 5 and 6, as 2 * 2 + 1 and 2 * 2 + 2. In a dot product the
    // sources stay 1 and 2, and the term picks the lane; a DOT3 piece takes three lanes at once
    // and so keeps the swizzle.
    const auto factor = [&](int side) {
      const IrOperand& source = whole.source(pairs ? 2 * test.term + side : side);
      return test.piece == Opcode::DOT3 ? source : source.swizzled(Swizzle::replicate(test.term));
    };
    // A multiply-add takes the addend along; among pairs, the last one, which is then a value times one.
    if (pairs && test.piece == Opcode::MAD) whole.set_source(8, float_literal(unit(), 1.0f));
    // Only a sum of two products can shrink to a multiply-add.
    if (pairs && test.rest == Opcode::MAD) {
      // Zeroes here cancel the products 5 * 6 and 7 * 8. What is left is 1 * 2 + 3 * 4, and with
      // term 0 split off it is 3 * 4 plus the piece.
      for (int i : {5, 7}) whole.set_source(i, float_literal(unit(), 0.0f));
    }
    const IrOperand addend =
        whole.source(pairs ? 7 : 3).swizzled(Swizzle::replicate(whole.is(Opcode::DOT2_ADD) ? Z : W));

    const std::string complaint = check_rewrite([&] {
      IrInstruction& piece = unit().new_instruction(test.piece, Lanes("y"), {factor(1), factor(2)});
      if (piece.is(Opcode::MAD)) piece.set_source(3, addend);
      // The model of this machine proposes whatever piece it is handed. The lane named here has to
      // be the one that the piece writes.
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
  for (Opcode opcode : {Opcode::ADD, Opcode::MUL}) {
    start_over();
    IrInstruction& product = add(Opcode::MUL, Lanes("w"), {input(0), input(1)});
    IrInstruction& reader = add(opcode, Lanes("x"), {input(2), {product, Swizzle::replicate(W)}});
    // This one needs the reader's result in turn, and has to wait for a later cycle, as the
    // forwarding does not reach on to it.
    IrInstruction& next = add(Opcode::ADD, ALL_LANES, {{reader, XXXX}, input(1)});
    output(next);

    ASSERT_EQ(check_schedule(), "");
    EXPECT_EQ(group_of(reader), group_of(product));
    EXPECT_TRUE(reader.has(InstructionFlag::FORWARDED_TO_SECOND));
    EXPECT_EQ(unit().counters.paired_issues, 1);
    EXPECT_GT(group_of(next), group_of(reader));
  }
}

TEST_F(WideMachine, AGroupIsReadThroughAMixOrFromAnotherBlock) {
  for (bool distant : {false, true}) {
    start_over();
    IrInstruction& left = add(Opcode::FLOOR, ALL_LANES, {input(0)});
    IrInstruction& difference = add(Opcode::GROUP_SUBTRACT, ALL_LANES, {left, input(1)});
    difference.dest.file = RegisterFile::PSB;
    // The if puts the group and its reader in different blocks. In the other case they stay in
    // one, with only the mix between them.
    if (distant) pass_an_if();
    IrInstruction& mix = add(Opcode::MIX, ALL_LANES, {{difference, Swizzle("zw__")}, {input(2), Swizzle("__xy")}});
    IrInstruction& late = chain(3);
    IrInstruction& reader = add(Opcode::ADD, ALL_LANES, {mix, late});
    output(reader);

    ASSERT_EQ(check_schedule(), "");
    // An add has two sources of its own, so source 3 is an extra one: the reader now takes the
    // group's operand directly. That keeps left in use up to this point, and late may not have its
    // register.
    EXPECT_EQ(reader.producer(3), &left) << listing();
    EXPECT_NE(late.dest.number, left.dest.number);
  }
}

TEST_F(WideMachine, AGroupBecomesAnAddWhereThereIsRoomAndElseRidesWithItsReader) {
  for (bool room : {true, false}) {
    start_over();
    IrInstruction& first = chain(3);
    // With room, a single chain feeds both sources and leaves slots free beside it. Otherwise a
    // second chain takes them up.
    IrInstruction& second = room ? first : chain(3);
    IrInstruction& difference = add(Opcode::GROUP_SUBTRACT, ALL_LANES, {input(0), input(1)});
    difference.dest.file = RegisterFile::PSB;
    IrInstruction& reader = add(Opcode::MAD, ALL_LANES, {first, difference, second});
    output(reader);

    ASSERT_EQ(check_schedule(), "");
    EXPECT_EQ(difference.is_live(), !room);
    // The flag compares as 0 or 1: one add replaces the group where there is room, and otherwise
    // none appears.
    EXPECT_EQ(count(Opcode::ADD), room);
    EXPECT_EQ(reader.has_extra_sources(), !room);
  }
}

TEST_F(WideMachine, AMixHoldsItsSourcesUntilItsReaderIssues) {
  IrInstruction& left = add(Opcode::FLOOR, ALL_LANES, {input(0)});
  IrInstruction& right = add(Opcode::FRACTION, ALL_LANES, {input(1)});
  IrInstruction& mix = add(Opcode::MIX, ALL_LANES, {{left, Swizzle("xy__")}, {right, Swizzle("__xy")}});
  // This is written shortly before the reader issues and is the value that would take over a
  // register released too early.
  IrInstruction& late = add(Opcode::MAX, Lanes("xy"), {chain(3), right});
  IrInstruction& reader = add(Opcode::ADD, ALL_LANES, {mix, {late, Swizzle("xyxy")}});
  output(reader);

  ASSERT_EQ(check_schedule(), "");
  EXPECT_NE(late.dest.number, left.dest.number);
  EXPECT_NE(late.dest.number, right.dest.number);
  // Sources 3 and 4 follow the add's own two and name what the mix was made of. The reader thus
  // uses left and right itself, and both registers must last until it issues.
  EXPECT_EQ(reader.producer(3), &left);
  EXPECT_EQ(reader.producer(4), &right);
}

// A read of one status register holds back the writes of the others, unless it is the instruction's last source.
TEST_F(WideMachine, ASharedRegisterIsReadBeforeItIsWrittenAgain) {
  const auto write_shared = [&](IrInstruction& value, int number) -> IrInstruction& {
    IrInstruction& write = add(Opcode::MOVE, ALL_LANES, {value});
    write.dest = {RegisterFile::SR, number};
    return write;
  };
  for (const int number : {0, 1}) {
    for (const bool read_last : {false, true}) {
      start_over();
      IrInstruction& first = write_shared(input(0), 0);
      // The chain makes the reader wait, so a second write that nothing holds back would issue
      // ahead of it.
      IrInstruction& reader =
          read_last ? add(Opcode::ADD, ALL_LANES, {chain(3), first}) : add(Opcode::ADD, ALL_LANES, {first, chain(3)});
      IrInstruction& second = write_shared(input(1), number);
      output(add(Opcode::ADD, ALL_LANES, {reader, second}));

      ASSERT_EQ(schedule(), ErrorCode::NONE);
      // Of the four cases only one lets the write overtake: another register, with the read as
      // last source. The comparison allows equality, as a write may share the cycle of the read.
      EXPECT_EQ(group_of(second) >= group_of(reader), number == 0 || !read_last) << number << read_last << listing();
    }
  }
}

TEST_F(Velkor, AFetchThatReadsTheOneBeforeItThroughACopyWaitsForIt) {
  IrInstruction& first = add(Opcode::VERTEX_FETCH, ALL_LANES, {{input(0), XXXX}});
  first.dest = {RegisterFile::MFN, 0};
  IrInstruction& copy = add(Opcode::INDEXED_COPY, ALL_LANES, {first});
  // The only producer of this fetch is the copy, so its dependence on the first fetch shows only
  // when the copy is looked through.
  IrInstruction& second = add(Opcode::VERTEX_FETCH, ALL_LANES, {{copy, YYYY}});
  output(second);

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_EQ(group_of(copy), group_of(first));
  EXPECT_FALSE(first.has(InstructionFlag::CLAUSE_BOUNDARY));
  // The boundary belongs on the fetch that has to wait, not on the one it waits for.
  EXPECT_TRUE(second.has(InstructionFlag::CLAUSE_BOUNDARY));
}

TEST_F(WideMachine, ReadsThatShareAClauseWithASampleAreHinted) {
  enable(Option::CLAUSE_HINT_A);
  // Unlike the other tests on this machine, this one exchanges the target for one with a composite
  // issue model.
  start_over_with<TargetWith<CompositeIssueModel>>();
  IrInstruction& read = add(Opcode::WINDOW_READ, ALL_LANES, {input(0)});
  // Neither the read nor the sample depends on the other, so nothing forces them into separate
  // clauses.
  output(add(Opcode::ADD, ALL_LANES, {read, add(Opcode::SAMPLE, ALL_LANES, {input(1)})}));

  ASSERT_EQ(schedule(), ErrorCode::NONE);
  EXPECT_TRUE(read.has(InstructionFlag::CLAUSE_HINT));
}

}  // namespace
}  // namespace tessu::test
