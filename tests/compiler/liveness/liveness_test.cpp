// Channel narrowing, dead-code elimination and pinning: every program keeps its values, and only what they need.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/opt/liveness/dead_code.h"
#include "compiler/opt/liveness/narrow_channels.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/generated/generated_programs.h"
#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Checks which lanes, instructions and users survive narrowing and dead-code elimination, and
// which instructions get pinned. Some tests compile token text up to a given pass through check.
// Others build IR by hand with add, input and output, then run one pass inside check_rewrite; both
// expect an empty report before they look at masks, sources or flags. The hand-built unit is
// shared within a test, so loops over cases call start_over before they build the next one.
class Liveness : public testing::Test, public HandBuiltUnit {
 protected:
  Liveness() {
    // The masks and counts below refer to instructions as the text wrote them. Early unrolling,
    // for one, would turn the single add of a loop into several and break the expected lists.
    for (Option option : {Option::SIMPLIFIER, Option::EARLY_UNROLLING, Option::CALL_INLINING}) disable(option);
  }

  // The lanes that each instruction of that opcode writes, in order, with a + where it has a merge source.
  std::string masks_of(Opcode opcode) const {
    std::string text;
    for_each_instruction(unit(), [&](const IrInstruction& instruction) {
      if (!instruction.is(opcode)) return;
      // The space goes in front, so an instruction without lanes that comes first leaves no trace.
      // An empty result thus means either no such instruction or one that writes nothing.
      if (!text.empty()) text += ' ';
      for (int lane : instruction.written_lanes()) text += "xyzw"[lane];
      if (instruction.is_partial_write()) text += '+';
    });
    return text;
  }

  int count_pinned(Opcode opcode) const {
    return count_if([&](const IrInstruction& i) { return i.is(opcode) && i.is_pinned(); });
  }
};

// Merges follow what is read together. When r0.x and r0.y are used by one swizzle the second add
// must merge, giving "x y+". When two separate operands read them no merge is needed, giving "x
// y". If the y between x and z is unread, the z write links straight to the x write.
TEST_F(Liveness, LeavesOnlyTheChannelsThatAreRead) {
  // The two writes of r0 meet after the endif, which makes a phi. Reading x and z as separate
  // operands splits it in two, while reading xy and yw keeps one phi of xyw because both share y.
  const std::string join = "mul r0, t0, t1; if_gt t0.x, t1.x; add r0, t0, t1; endif;";
  // Swizzles decide what is needed. A dot3 of r0.wwxy takes its first three lanes, w, w and x, so
  // the add keeps x and w and loses y. The two-lane coordinate r0.wxyy likewise needs only w and
  // x.
  const struct {
    const char* name;
    std::string body;
    Opcode opcode;
    // In the last case the colour reads x alone, but with the swizzle yzxw the next x comes from
    // y, y from z and z from x. Those three lanes stay, and w, which feeds only itself, goes.
    const char* masks;
  } cases[] = {
      {"one lane", "add r0, t0, t1; mov colour, r0.y", Opcode::ADD, "y"},
      {"through a dot product", "add r0, t0, t1; dot3 colour, r0.wwxy, t1", Opcode::ADD, "xw"},
      {"a coordinate", "add r0, t0, t1; sample(0) colour, r0.wxyy", Opcode::ADD, "xw"},
      {"an input", "mul colour, t0.z, t1.xxyy", Opcode::INPUT_DECL, "z xy"},
      {"nothing", "add r0, t0, t1; mov colour, t0", Opcode::ADD, ""},
      {"two lanes written apart", "add r0.x, t0, t1; add r0.y, t0, c0; mov colour, r0.xy", Opcode::ADD, "x y+"},
      {"two lanes read apart", "add r0.x, t0, t1; add r0.y, t0, c0; mul colour, r0.x, r0.y", Opcode::ADD, "x y"},
      {"an overwritten lane", "add r0, t0, t1; add r0.y, t0, c0; mov colour, r0", Opcode::ADD, "xzw y+"},
      {"a link that is passed over", "add r0.x, t0, t1; add r0.y, t0, c0; add r0.z, t0, c1; mov colour, r0.xz",
       Opcode::ADD, "x z+"},
      {"four dot products",
       "dot4 r0.x, t0, c0; dot4 r0.y, t0, c1; dot4 r0.z, t0, c2; dot4 r0.w, t0, c3; mov colour, r0", Opcode::DOT4,
       "x y+ z+ w+"},
      {"a phi read together", join + "mov colour, r0.xz", Opcode::PHI, "xz"},
      {"a phi read apart", join + "mul colour, r0.x, r0.z", Opcode::PHI, "x z"},
      {"a phi read in pairs that overlap", join + "mul colour, r0.xy, r0.yw", Opcode::PHI, "xyw"},
      {"a phi read whole", join + "mov colour, r0", Opcode::PHI, "xyzw"},
      {"parts of a phi that meet through partial writes",
       join + "add r0.z, t0, c0; mul r1, r0.xz, c1; add r0.w, t0, c2; mad r1, r0.yw, c3, r1; mad colour, r0.zw, c4, r1",
       Opcode::PHI, "xy"},
      {"a cycle that nothing reads", "mov r0, t0; loop; add r0, r0, t1; endloop; mov colour, t1", Opcode::ADD, ""},
      {"lanes that go round a loop", "mov r0, t0; loop; add r0, r0.yzxw, t1; endloop; mov colour, r0.x", Opcode::ADD,
       "xyz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The common header declares whatever any body may use, and unused declarations do no harm
    // because only one opcode is listed per case.
    EXPECT_EQ(check("ps; dcl_pixel t0; dcl_pixel t1; dcl_sampler(0); def i0, 3, 1, 2, 0;" + c.body,
                    Pass::ELIMINATE_DEAD_CODE),
              "");
    EXPECT_EQ(masks_of(c.opcode), c.masks) << listing();
  }
}

TEST_F(Liveness, KeepsTheValuesOfRandomPrograms) {
  ProgramKnobs knobs;
  // The extra features bring in kills and stream writes, which matter without a reader, and
  // relative addresses, whose index is a further read.
  knobs.features = USUAL_FEATURES | Features{Feature::KILLS, Feature::RELATIVE_ADDRESSES, Feature::STREAM_WRITES};
  EXPECT_EQ(check_random(0, 30, knobs, Pass::ELIMINATE_DEAD_CODE), "");
}

TEST_F(Liveness, KeepsTheValuesOfFixedFunctionPrograms) {
  for (uint64_t seed = 0; seed < 12; ++seed) {
    // Each round has its own generator, so a seed named in a failure reproduces its state without
    // the rounds before it.
    Random random(seed);
    const StateDescription state = random_state(random);
    const GeneratedPrograms programs(state);
    // The inputs are replaced by a vertex drawn for this very state. The function refers to locals
    // of the round, so it may not be called after the round ends.
    adjust_environment = [&](Environment& drawn) { drawn = programs.vertex_environment(random_vertex(random, state)); };
    ASSERT_EQ(check(programs.vertex.tokens, Pass::ELIMINATE_DEAD_CODE), "") << "seed " << seed;
    // The pixel program must run on the environment as drawn, not on one made for vertices.
    adjust_environment = nullptr;
    ASSERT_EQ(check(programs.pixel.tokens, Pass::ELIMINATE_DEAD_CODE), "") << "seed " << seed;
  }
}

TEST_F(Liveness, AMergeSourceNamesTheChannelsThatPassThrough) {
  IrInstruction& older = add(Opcode::ADD, ALL_LANES, {input(0), input(1)});
  IrInstruction& newer = add(Opcode::MUL, Lanes("xy"), {input(0), input(1)});
  // The merge link becomes source 3, behind the two operands, and supplies the lanes that this
  // instruction does not write.
  newer.set_merge_source(older);
  // Of the four lanes this reads x, which the mul writes, and w, which comes through from the add.
  // The operand is therefore cut to x___ and the merge source to ___w.
  output({newer, Swizzle("xwxw")});
  EXPECT_EQ(check_rewrite([&] { narrow_channels(unit()); }), "");
  EXPECT_EQ(newer.source(1).swizzle, Swizzle("x___"));
  EXPECT_EQ(newer.source(3).swizzle, Swizzle("___w"));
  EXPECT_TRUE(older.has(InstructionFlag::IS_MERGED_INTO));
  EXPECT_TRUE(newer.has(InstructionFlag::HAS_NON_ADD_USER));
}

TEST_F(Liveness, AGatheringLosesTheSourcesOfLanesThatNobodyReads) {
  IrInstruction& low = add(Opcode::ADD, ALL_LANES, {input(0), input(1)});
  IrInstruction& high = add(Opcode::MUL, ALL_LANES, {input(0), input(1)});
  // Lanes x and y come from one value and z and w from another. As the output reads only x and y,
  // the second source has no purpose left.
  IrInstruction& gathered = add(Opcode::MIX, ALL_LANES, {{low, Swizzle("xy__")}, {high, Swizzle("__zw")}});
  gathered.number_by_id(RegisterFile::R);
  output({gathered, Swizzle("xyxy")});
  EXPECT_EQ(check_rewrite([&] { narrow_channels(unit()); }), "");
  EXPECT_EQ(gathered.source_count(), 1) << listing();
  EXPECT_EQ(gathered.producer(1), &low);
  EXPECT_EQ(low.written_lanes(), Lanes("xy"));
  // Narrowing empties the mask of the unread instruction. Removing it is the work of dead-code
  // elimination, which does not run here.
  EXPECT_TRUE(high.written_lanes().empty());
}

TEST_F(Liveness, AConstantThatAFetchDeliversIsNotWrittenAgain) {
  // A select of xyz1 already delivers 1 in lane w, so moving a 1 there is redundant. With xyz0 and
  // a 1 the values differ, and with xyzw lane w comes from the fetched data, so the move must
  // stay.
  const struct {
    Swizzle select;
    float constant;
    bool folds;
  } cases[] = {
      {Swizzle("xyz1"), 1, true}, {Swizzle("xyz0"), 0, true}, {Swizzle("xyz0"), 1, false}, {Swizzle("xyzw"), 1, false}};
  for (const auto& c : cases) {
    start_over();
    IrInstruction& fetch = add(Opcode::VERTEX_FETCH, ALL_LANES, {input(0)});
    fetch.edit_fetch().select = c.select;
    IrInstruction& fill = add(Opcode::MOVE, Lanes("w"), {float_literal(unit(), c.constant)});
    fill.set_merge_source(fetch);
    output(fill);
    EXPECT_EQ(check_rewrite([&] { narrow_channels(unit()); }), "");
    // After folding, the move takes its first source from the fetch itself instead of the literal.
    EXPECT_EQ(fill.producer(1) == &fetch, c.folds);
  }
}

TEST_F(Liveness, AFetchDoesNotReadAnOptionalCoordinateThatIsUndefined) {
  unit().samplers[0].dimension = TextureDimension::TEXTURE_2D_PLUS_W;
  IrInstruction& undefined = add(Opcode::UNDEFINED, ALL_LANES, {});
  IrInstruction& coordinate = add(Opcode::MOVE, Lanes("xy"), {input(0)});
  // Lanes x and y are real, and z and w pass through from the undefined value.
  coordinate.set_merge_source(undefined);
  IrInstruction& fetch = add(Opcode::SAMPLE, ALL_LANES, {coordinate});
  fetch.edit_fetch().resource_index = 0;
  output(fetch);
  EXPECT_EQ(check_rewrite([&] { narrow_channels(unit()); }), "");
  EXPECT_EQ(fetch.source(1).swizzle, Swizzle("xy__"));
  // Once the fetch stops reading z and w, nothing passes through the move any more and its merge
  // link is dropped.
  EXPECT_FALSE(coordinate.is_partial_write());
}

TEST_F(Liveness, AnInputThatOnlyAnIndexReadsKeepsItsChannels) {
  IrInstruction& declaration = add(Opcode::VERTEX_INPUT_DECL, ALL_LANES, {});
  // The declaration has no reader, so by its uses alone it would lose its lanes. Being a root
  // without readers is what the pass has to recognise.
  unit().add_root(declaration);
  narrow_channels(unit());
  EXPECT_TRUE(declaration.written_lanes().full());
}

TEST_F(Liveness, ARootThatWritesNothingKeepsNothingAlive) {
  IrInstruction& sum = add(Opcode::ADD, ALL_LANES, {input(0), input(1)});
  IrInstruction& idle = output(sum);
  // The mask is cleared after the output is built, which leaves a root that still names a source
  // but writes no lane.
  idle.dest.mask = Lanes();
  EXPECT_EQ(check_rewrite([&] { eliminate_dead_code(unit()); }), "");
  EXPECT_FALSE(sum.is_live());
  // The root itself stays, so its source slot needs a valid producer once the sum is gone, and an
  // undefined value takes that place.
  EXPECT_TRUE(idle.is_live() && idle.producer(1)->is(Opcode::UNDEFINED));
}

TEST_F(Liveness, PinnedRootsComeFirst) {
  IrInstruction* roots[4];
  for (IrInstruction*& root : roots) root = &output(input(0));
  for (int i : {1, 3}) unit().pin(*roots[i]);
  eliminate_dead_code(unit());
  // Pinned roots 1 and 3 keep their order, and the other two follow in reverse, 2 before 0.
  EXPECT_EQ(std::vector(unit().roots().begin(), unit().roots().end()),
            std::vector({roots[1], roots[3], roots[2], roots[0]}));
}

// What only dead code reads goes with it, round a loop too; what has an effect stays, and so does all that it reads.
TEST_F(Liveness, DeadCodeGoesAndWhatIsNeededStays) {
  IrInstruction& read_twice = add(Opcode::ADD, ALL_LANES, {input(0), input(1)});
  // One reader with the value in both operands counts as two uses, which is checked after the
  // pass.
  output(add(Opcode::MUL, ALL_LANES, {read_twice, read_twice}));
  IrInstruction& read_by_dead = add(Opcode::MUL, ALL_LANES, {input(0), input(1)});
  IrInstruction& dead = add(Opcode::ADD, ALL_LANES, {read_by_dead, input(1)});
  IrInstruction& read_by_kept = add(Opcode::MAX, ALL_LANES, {input(0), input(1)});
  IrInstruction& kept = add(Opcode::MIN, ALL_LANES, {read_by_kept, input(1)});
  // Nothing reads this instruction, so the flag is its sole reason to survive, and through it the
  // max that it reads survives as well.
  kept.flags.set(InstructionFlag::KEPT);

  LoopHeaderBlock& loop = begin_loop(3);
  // The step does not exist yet, so the input fills both sources for now and the second is
  // replaced below. The phi and the step then read each other: neither ever runs out of users, and
  // counting uses alone would keep the pair.
  IrInstruction& carried = loop.prepend(unit().new_instruction(Opcode::PHI, ALL_LANES, {input(0), input(0)}));
  IrInstruction& step = add(Opcode::ADD, ALL_LANES, {carried, input(1)});
  carried.set_source(2, step);
  end_loop(loop);

  EXPECT_EQ(check_rewrite([&] { eliminate_dead_code(unit()); }), "");
  for (const IrInstruction* gone : {&read_by_dead, &dead, &carried, &step}) EXPECT_FALSE(gone->is_live()) << listing();
  for (const IrInstruction* stays : {&read_twice, &read_by_kept, &kept}) EXPECT_TRUE(stays->is_live()) << listing();
  EXPECT_EQ(read_twice.use_count(), 2);

  const int before = count_if([](const IrInstruction&) { return true; });
  eliminate_dead_code(unit());
  EXPECT_EQ(count_if([](const IrInstruction&) { return true; }), before) << "a second run finds nothing more";
}

// Passes that walk the users of a value see them oldest first, dead ones dropped together or not.
TEST_F(Liveness, TheUsersThatStayKeepTheirOrder) {
  IrInstruction& value = add(Opcode::MOVE, ALL_LANES, {input(0)});
  std::vector<IrInstruction*> kept;
  for (int i = 0; i < 6; ++i) {
    // Readers 1 and 4 take the value twice, the others once. The even ones get no output and die,
    // so reader 4 drops two uses at once, and the expected list is 1, 1, 3, 5.
    IrInstruction& reader = add(Opcode::ADD, ALL_LANES, {value, i % 3 == 1 ? value : input(1)});
    if (i % 2 == 0) continue;
    output(reader);
    kept.push_back(&reader);
    if (i % 3 == 1) kept.push_back(&reader);
  }

  EXPECT_EQ(check_rewrite([&] { eliminate_dead_code(unit()); }), "");
  EXPECT_EQ(std::vector<IrInstruction*>(value.users().begin(), value.users().end()), kept) << listing();
}

TEST_F(Liveness, ASharedMemoryUpdateWhoseResultIsDeadReturnsNone) {
  const struct {
    // Each pair gives the opcode before and after the pass. The last row repeats OP_385 with its
    // result in an ordinary register, and there the opcode must not change.
    Opcode update;
    RegisterFile read_from;
    Opcode expected;
  } cases[] = {
      {Opcode::OP_385, RegisterFile::LDS, Opcode::OP_374},    {Opcode::OP_394, RegisterFile::LDS, Opcode::OP_383},
      {Opcode::OP_395, RegisterFile::LDS, Opcode::LDS_WRITE}, {Opcode::OP_396, RegisterFile::LDS, Opcode::OP_384},
      {Opcode::OP_385, RegisterFile::R, Opcode::OP_385},
  };
  for (const auto& c : cases) {
    start_over();
    // The opcodes differ in how many sources they take, so the operand list follows the opcode
    // table.
    IrInstruction& update = unit().opcode_info(c.update).source_count == 3
                                ? add(c.update, Lanes("x"), {input(0), input(1), input(0)})
                                : add(c.update, Lanes("x"), {input(0), input(1)});
    update.dest.file = c.read_from;
    unit().add_root(update);
    // The copy reads the result but is itself unread. It dies first, which leaves the update
    // without users, while its place among the roots keeps the update alive.
    add(Opcode::INDEXED_COPY, Lanes("x"), {update});
    eliminate_dead_code(unit());
    EXPECT_EQ(update.opcode(), c.expected) << listing();
  }
}

TEST_F(Liveness, PinsWhatThePositionDependsOn) {
  // Pinning follows control as well as data. The max never enters the position, but it decides how
  // many rounds add v1 to r0, and the min decides whether r0 is multiplied.
  EXPECT_EQ(check("vs; dcl_vertex v0; dcl_vertex v1; def i0, 3, 1, 2, 0; mov r0, v0;"
                  "loop; max r1, v0, c0; breakif_gt r1.x, r0.y; add r0, r0, v1; endloop;"
                  "min r3, v0, c1; if_gt r3.x, c2.x; mul r0, r0, v1; endif;"
                  "mov r2, v1; fract r4, v0; if_gt r4.x, c3.x; mad r2, r0, v1, c4; endif;"
                  "mov position, r0; mov diffuse, r2",
                  Pass::MARK_SPECIAL_OUTPUT_FEEDERS),
            "");
  EXPECT_EQ(count_pinned(Opcode::MAX), 1) << "decides when the loop ends";
  EXPECT_EQ(count_pinned(Opcode::LOOP_CONTROL), 1);
  EXPECT_EQ(count_pinned(Opcode::MIN), 1) << "decides whether the position is scaled";
  EXPECT_EQ(count_pinned(Opcode::MUL), 1);
  // The mad reads r0, the value of the position, but nothing flows back from r2 to r0. Using a
  // position value does not make an instruction one of its feeders.
  EXPECT_EQ(count_pinned(Opcode::FRACTION) + count_pinned(Opcode::MAD), 0) << "feed only the colour";
}

}  // namespace
}  // namespace tessu::test
