// What the simplifier does to sources, exports, kills and branches.
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/mix_merging.h"
#include "compiler/ssa/values/value_tables.h"
#include "tests/compiler/simplify/simplifier_fixture.h"
#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;
using Op = Opcode;

// Compiles one-line programs through SSA construction, then looks at single operands, write masks
// and branches of the unit that is left. The expect_ helpers both compile a body and leave its
// unit behind, so last() and count() speak of the most recent body and have to come after it. Some
// opcodes get in by way of a placeholder, which is edited between BUILD_IR and SSA construction.
// The MixMerging test at the end takes no program: it builds a producer and a mix by hand and runs
// the merge alone.
class Operands : public SimplifierFixture {
 protected:
  // Starts from the end marker of the exit block, so a search that finds nothing still returns a
  // valid instruction, only one of another opcode. Where the opcode may be gone, ask count()
  // first, as lanes_tested does below.
  const IrInstruction& last(Opcode opcode) const {
    const IrInstruction* found = &unit().exit().end_marker();
    for_each_instruction(unit(), [&](const IrInstruction& i) { found = i.is(opcode) ? &i : found; });
    return *found;
  }
};

// A dot product holds one value in all its lanes, so lanes y and z can both read x. In the second
// product x and y are both t0.x * t1.y, and z and w both t0.z * t1.w, which gives xxzz. By the
// same equalities r1.yxwz is r1 itself, and the move goes.
TEST_F(Operands, ReadTheFirstChannelThatHoldsTheirValue) {
  expect_values("dot3 r1, t0, t1; add r0.yz, r1, t0");
  EXPECT_EQ(last(Op::ADD).source(2).swizzle, Swizzle("_xx_")) << listing();
  expect_values("mul r1, t0.xxzz, t1.yyww; floor r0, r1");
  EXPECT_EQ(last(Op::FLOOR).source(1).swizzle, Swizzle("xxzz")) << listing();
  expect_counts({{"mul r1, t0.xxzz, t1.yyww; mov r0, r1.yxwz", Op::MOVE, 0}});
}

// A copy on the scalar unit reads its value through lane w alone, and keeps a selector there where it does not write w.
TEST_F(Operands, CopiesReadTheirOwnChannelsWhereThoseHoldTheSameValues) {
  // In the first row x, y and z of r1 are all t0.x * t1.y, so a read of z can become a straight
  // read of x and y. In the third, x is t0.x * t1.y but y is t0.y * t1.y, so the crossed yx has to
  // stay.
  const struct {
    Opcode copy;
    const char* body;
    Swizzle straight;
  } cases[] = {
      {Op::MOVE, "mul r1, t0.xxxz, t1.yyyw; floor r0.xy, r1.zzzz", Swizzle("xy__")},
      {Op::MOVE, "mul r1, t0.xxzz, t1.yyww; floor r0.xy, r1.yxww", Swizzle("xy__")},
      {Op::MOVE, "mul r1, t0.xyzz, t1.yyww; floor r0.xy, r1.yxww", Swizzle("yx__")},
      {Op::SCALAR_MOVE, "mul r1, t0.x, t1.y; floor r0, r1.zzzz", Swizzle("xyzw")},
      {Op::SCALAR_MOVE, "mul r1, t0.x, t1.y; floor r0.zw, r1.zzzz", Swizzle("__zw")},
      {Op::SCALAR_MOVE, "mul r1, t0.x, t1.y; floor r0.xy, r1.zzzz", Swizzle("xxxx")},
  };
  for (const auto& [copy, body, straight] : cases) {
    // The floor only holds the place of the copy until the IR exists. The init-capture is needed
    // because C++17 does not let a lambda capture a structured binding by its name.
    expect_kept(body, Op::FLOOR, [copy = copy](IrInstruction& floor) { floor.change_opcode(copy); });
    EXPECT_EQ(last(copy).source(1).swizzle, straight) << body << listing();
  }
}

TEST_F(Operands, LoseModifiersThatChangeNothing) {
  // A fraction lies in [0, 1), so its absolute value is itself. After -r1 - 1 the value lies in
  // (-2, -1], where -|r1| is r1 again but |r1| is not. |c9.w| is the one value 4, while c9 mixes
  // 2, 3 and 6 with -4, so no single sign does for all its lanes.
  const std::pair<const char*, int> cases[] = {
      {"fract r1, t0; floor r0, |r1|", 0},
      {"fract r1, t0; add r1, -r1, c8.z; floor r0, -|r1|", 0},
      {"fract r1, t0; add r1, -r1, c8.z; floor r0, |r1|", 1},
      {"mul r0, t0, |c9.w|", 0},
      {"mul r0, t0, |c9|", 1},
  };
  for (const auto& [body, left] : cases) {
    expect_values(body);
    const auto takes_absolute = [](const IrInstruction& i) { return i.source(1).absolute || i.source(2).absolute; };
    EXPECT_EQ(count_if(takes_absolute), left) << listing();
  }
}

TEST_F(Operands, ComputedConstantsAreReadFromLiterals) {
  // Lane x of r1 is t0.x * 0 and lane y is overwritten with -1, so the max, which writes only x
  // and y, reads 0 and 1 and needs nothing of t0. The literal turns up as source 1 although the
  // text puts it second.
  expect_values("mul r1, t0, c8.xwxw; mov r1.y, c8.z; max r0.xy, t1, -r1");
  EXPECT_TRUE(is_literal_definition(*last(Op::MAX).producer(1))) << listing();
}

// 0.25 is folded here, and found only in one of the target's own literals, which the target may describe otherwise.
TEST_F(Operands, AFoldedConstantIsReadAsTheTargetDescribesItsPlace) {
  using Describe = std::function<void(ConstantRecord&)>;
  // In each row the value read, its sign and the scale of the move must give 0.25 again: 0.25 as
  // it is, -(-1) / 4, or 0.5 / 2.
  const struct {
    const char* place;
    Describe describe;
    // What the literal lane itself must hold, before the sign and the scale are applied.
    float read;
    bool negated;
    // A power of two: -2 divides the result by 4.
    int8_t scale;
  } cases[] = {
      {"as found", [](ConstantRecord&) {}, 0.25f, false, 0},
      {"made up where it is read",
       [](ConstantRecord& r) {
         r.location_kind = LocationKind{1};
         r.location = nullptr;
       },
       0.25f, false, 0},
      {"through -1 and a scale",
       [](ConstantRecord& r) {
         // The record now says that 0.25 is found as -1, negated and scaled by 2^-2.
         r.location_flags = ConstantRecord::NEGATED | ConstantRecord::SCALED;
         r.location_value = bits_of(-1.0f);
         r.location_scale = -2;
       },
       -1.0f, true, -2},
      // Then the sum of two equal values is what a move scales.
      {"nowhere", [](ConstantRecord& r) { r.location_kind = LocationKind::NONE; }, 0.5f, false, -1},
  };
  // Sets the range -3 to 3 on the target, in which the scales -2 and -1 of the table lie.
  allow_output_scales();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    // Only the record for 0.25 is changed. The 0.5 that the sum reads keeps the description it
    // came with.
    target().answers.set_value_class_defaults = [&](ConstantRecord& record) {
      if (record.bits == bits_of(0.25f)) c.describe(record);
    };
    // 0.5 + 0.5 is 1, and the output scale of -2 makes it 0.25, a value that the program spells
    // nowhere.
    expect_kept("add r0, c8.w, c8.w", Op::ADD, [](IrInstruction& sum) { sum.output_scale = -2; });
    const IrInstruction& move = last(Op::MOVE);
    const IrOperand& source = move.source(1);
    // An ASSERT, because the next check reads the literal through this producer.
    ASSERT_TRUE(move.producer(1) && is_literal_definition(*move.producer(1))) << listing();
    // The literal may hold the value in any lane, so the key is looked up through the selector
    // that the move uses for x.
    EXPECT_EQ(move.producer(1)->literal().keys[source.swizzle[X]].bits, bits_of(c.read)) << listing();
    EXPECT_EQ(source.negate, c.negated);
    EXPECT_EQ(move.output_scale, c.scale);
  }
}

TEST_F(Operands, AKnownIndexBecomesADirectRead) {
  // Returns the number of the constant register that the floor reads once the index is known. The
  // negation and the swizzle of the indexed read must pass to the direct one. Values are not
  // compared here.
  const auto constant_read_at = [&](const std::string& index) {
    const std::string program = "vs; def c8, " + index + "; mova a0.x, c8.x; floor position, -c5[a0.x].yzwx";
    EXPECT_EQ(compile_until(Pass::BUILD_SSA, assemble(program)), ErrorCode::NONE);
    const IrOperand& source = last(Op::FLOOR).source(1);
    EXPECT_TRUE(source.negate && source.swizzle == Swizzle("yzwx") && source.producer->dest.file == RegisterFile::C);
    return source.producer->dest.number;
  };
  // 2.25 counts as 2, and 5 + 2 is 7. The two indices far out of range both end at register 0, so
  // a huge float must not reach a plain integer conversion.
  EXPECT_EQ(constant_read_at("2.25, 0, 0, 0"), 7);
  EXPECT_EQ(constant_read_at("300, 0, 0, 0"), 0);
  EXPECT_EQ(constant_read_at("-1e30, 0, 0, 0"), 0);
}

// The inputs start in the registers of their numbers, which the program's temporaries share until they are allocated.
// Bound to the temporary of its number, as a read of a constant is bound to its register, the read of input 1 would
// take what the program wrote to r1. It waits for the pass that knows where the inputs lie.
TEST_F(Operands, AKnownIndexIntoTheInputsStillReadsTheInput) {
  const char* const text =
      "ps; dcl_pixel t0; dcl_pixel t1; dcl_range t0, t1; def c8, 0x1, 0, 0, 0; mov r1, c8;"
      "mov r0, input0[r1.x]; mov colour, r0";
  EXPECT_EQ(check(text), "");
  // Compiled again, and only this far, so that the unit can be inspected while the indexed copy is
  // still in it.
  ASSERT_EQ(check(text, Pass::BUILD_SSA), "");
  IrInstruction* reader = nullptr;
  for_each_instruction(unit(), [&](IrInstruction& i) {
    const IrInstruction* const indexed = i.source_count() > 0 ? i.producer(1) : nullptr;
    if (indexed && indexed->is(Op::INDEXED_COPY) && indexed->dest.file == RegisterFile::TBI) reader = &i;
  });
  ASSERT_NE(reader, nullptr) << listing();
  IrInstruction& written_to_r1 = *reader->producer(1)->producer(1);  // which is also the index
  // The counter-check: with the read bound to the writer of r1, the comparison has to report a
  // difference. Without this, the checks above could pass even if the mistake changed no value.
  EXPECT_NE(check_rewrite([&] { reader->set_producer(1, &written_to_r1); }), "");
}

TEST_F(Operands, ExportsWriteZeroAndOneThemselves) {
  // Lane y takes c8.y, which is 1, and z takes c8.x, which is 0. Both become part of the write
  // mask, and only x and w still come from t1.
  expect_values("mov r0.yz, c8.xyxx");
  const WriteMask mask = last(Op::EXPORT).dest.mask;
  EXPECT_TRUE(mask.computed_lanes() == Lanes("xw") && mask[Y] == LaneWrite::ONE && mask[Z] == LaneWrite::ZERO);

  // The export comes to read -c8 itself, in which the 1 is no longer one.
  expect_values("mov r0, -c8.yzyz");
  // -c8.yzyz is (-1, 1, -1, 1). The mask can write the ones of y and w, but not the -1 of x and z.
  EXPECT_EQ(last(Op::EXPORT).dest.mask.computed_lanes(), Lanes("xz")) << listing();
}

TEST_F(Operands, KillsStopTestingConstants) {
  // Returns the lanes that the kill still tests, or none if it is gone. The count comes first
  // because last() would otherwise return the end marker.
  const auto lanes_tested = [&](const std::string& body) {
    expect_kept(body, Op::KILL_GREATER,
                [](IrInstruction& kill) { kill.rebuild(Op::KILL_NEGATIVE, {-kill.source(1)}); });
    return count(Op::KILL_NEGATIVE) == 0 ? Lanes() : last(Op::KILL_NEGATIVE).written_lanes();
  };
  // (0, 1, 0.5, 0.5) has no negative lane, so the kill never acts and is dropped.
  EXPECT_EQ(lanes_tested("kill c8.xyww"), Lanes());
  // r1 is (-1, -1, 1, t0.w). Lane z can never kill and y only repeats x, which leaves x and w.
  EXPECT_EQ(lanes_tested("mov r1, c8.zzyy; mov r1.w, t0; kill r1"), Lanes("xw"));
}

TEST_F(Operands, ALevelOfZeroIsDroppedWhereTheTargetCan) {
  // The fetch takes its level from lane w of r1, which is why that lane alone is overwritten.
  const auto loses_level = [&](const std::string& level) {
    expect_kept("mov r1, t0; mov r1.w, " + level + "; sample(0) r0, r1", Op::SAMPLE,
                [](IrInstruction& fetch) { fetch.change_opcode(Op::FETCH_LEVEL); });
    return count(Op::FETCH_LEVEL_ZERO) == 1;
  };
  // The level is zero here, but the target has not yet declared the opcode without a level. Once
  // it has, -0 counts as zero too, and a level of 1 stays.
  EXPECT_FALSE(loses_level("c8.x"));
  target().capability(Op::FETCH_LEVEL_ZERO).supported = true;
  EXPECT_TRUE(loses_level("-c8.x"));
  EXPECT_FALSE(loses_level("c8.y"));
}

TEST_F(Operands, EncodableConstantsComeThroughMixes) {
  enable(Option::ENCODABLE_SUBSTITUTION);
  enable(Option::ENCODED_CONSTANTS);
  target().answers.encodable_constants = {0.0f, 0.5f, 1.0f};
  expect_counts({
      {"floor r1, t0; mov r1.yw, -c9; mov r1.xz, c8.w; max r0, -r1.zyxw, t1", Op::MIX, 1},
      {"mov r0, c8.w; mad r0.xy, t0, t1, t0.w", Op::MIX, 4},
  });
  // Looks at the second row, the last one compiled. Its mad was written for x and y alone and now
  // yields the 0.5 of z and w as well.
  EXPECT_FALSE(last(Op::MAD).is_partial_write());

  // With no substitutions allowed, the same body gets no mixes at all.
  before_attempt = [](ShaderCompiler& compiler) { compiler.limits.substitution_limit = 0; };
  expect_counts({{"mov r0, c8.w; mad r0.xy, t0, t1, t0.w", Op::MIX, 0}});
}

TEST_F(Operands, DecidedBranchesLoseAnArm) {
  // The fraction is never below 0, so the else arm cannot run. In the table, a saturated value is
  // never below -1 but may exceed 0, and the inner of two equal ifs is settled by the outer.
  const char* const always = "fract r1, t0; if_ge r1.x, c8.x; floor r0, t0; else; trunc r0, t0; endif";
  expect_counts({
      {always, Op::BRANCH, 0},
      {"mov_sat r1, t0; if_lt r1.y, c8.z; floor r0, t0; endif", Op::BRANCH, 0},
      {"mov_sat r1, t0; if_gt r1.y, c8.x; floor r0, t0; endif", Op::BRANCH, 1},
      {"if_gt t0.x, t1.x; floor r0, t0; if_gt t0.x, t1.x; trunc r0, t1; endif; endif", Op::BRANCH, 1},
  });
  disable(Option::DEAD_ARM_REMOVAL);
  expect_counts({{always, Op::BRANCH, 1}});
  // With dead arms kept, the branch stays but its condition has become a literal.
  EXPECT_TRUE(is_literal_definition(*last(Op::BRANCH).producer(1)));
}

TEST(MixMerging, WorksLiteralsIntoAProducerThatCanYieldThem) {
  // A row merges if neutral operands can make the opcode yield the literal: 2 + 0 for a sum, 1 * 1
  // for a product. A saturated sum cannot give 2, and a product with a negated first factor gives
  // -1 where 1 is wanted, though 0 still works.
  const struct {
    Opcode opcode;
    bool negate_first, saturate;
    float literal;
    bool merges;
    bool negate_third = false;
  } cases[] = {
      {Op::ADD, false, false, 2.0f, true},
      {Op::ADD, true, false, 2.0f, true},
      {Op::ADD, false, true, 2.0f, false},
      {Op::MUL, false, true, 1.0f, true},
      {Op::MUL, true, false, 1.0f, false},
      {Op::MUL, true, false, 0.0f, true},
      {Op::MAX, false, false, 1.0f, true},
      {Op::GROUP_SUBTRACT, false, false, 1.0f, true},
      {Op::MAD, false, false, 2.0f, true},
      {Op::MAD, false, false, 2.0f, true, true},
      // Its neutral operands give -v * 1 - 0.
      {Op::MAD, true, false, 2.0f, false, true},
      // A fraction passes on only what lies in [0, 1).
      {Op::FRACTION, false, false, 0.5f, true},
      {Op::FRACTION, false, false, 1.0f, false},
      {Op::FRACTION, false, false, -0.5f, false},
  };
  for (const auto& c : cases) {
    HandBuiltUnit test;
    const IrOperand first = IrOperand(test.input(0), Swizzle("zw__")).negated_if(c.negate_first);
    const IrOperand third = IrOperand(test.input(2)).negated_if(c.negate_third);
    const int sources = test.unit().opcode_info(c.opcode).source_count;
    IrInstruction& producer = sources == 1   ? test.add(c.opcode, Lanes("xy"), {first})
                              : sources == 2 ? test.add(c.opcode, Lanes("xy"), {first, test.input(1)})
                                             : test.add(c.opcode, Lanes("xy"), {first, test.input(1), third});
    producer.saturate = c.saturate;
    LiteralLanes literals;
    literals.set(X, bits_of(c.literal));
    // Lane x of the mix is the literal, and y, z and w take lanes y, x and y of the producer. A
    // merge therefore has to move the producer's lanes as well as make room for the literal.
    IrInstruction& mix = test.current_block().append(create_mix_with_literals({producer, Swizzle("_yxy")}, literals));
    // The output gives the mix a user. Without one it would count as unused even where the merge
    // is refused.
    test.output(mix);

    EXPECT_EQ(test.check_rewrite([&] {
      if (can_merge_producer(mix)) mix.replace_all_uses_with(rebuild_producer_with_copies(mix));
    }),
              "");
    // A refused merge changes nothing and passes the value check trivially, so this is what tells
    // whether the rewrite took place.
    EXPECT_EQ(mix.is_unused(), c.merges) << number_of(c.opcode) << " of " << c.literal << "\n" << test.listing();
  }
}

}  // namespace
}  // namespace tessu::test
