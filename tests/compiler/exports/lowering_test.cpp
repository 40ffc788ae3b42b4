// Export lowering: the outputs keep their values, every write waits for its allocation, and copies go where they can.
#include <gtest/gtest.h>

#include "compiler/backend/exports/lower_exports.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/mix_merging.h"
#include "tests/models/execution/executing_compiler.h"
#include "tests/models/ir/hand_built_unit.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

const std::string PIXEL = "ps; dcl_pixel t0; dcl_pixel t1; dcl_sampler(0); def i0, 3, 1, 2, 0;";
const std::string VERTEX = "vs; dcl_vertex v0; dcl_vertex v1; def i0, 3, 1, 2, 0;";

// Both conditions are needed: the write must be fixed to its register, and the register must
// belong to the interface.
bool writes_output(const IrInstruction& instruction) {
  return instruction.has(InstructionFlag::FIXED_WRITE) &&
         regfile_has(instruction.dest.file, RegisterFileInfo::INTERFACE);
}

// A write depends on its allocation through an ordinary source whose producer is an export marker,
// so any search through the sources finds the dependence.
bool waits_for_allocation(const IrInstruction& write) {
  return any_of(write.all_sources(),
                [](const IrOperand& source) { return source.producer->is(OpcodeCategory::EXPORT_MARKER); });
}

class ExportLowering : public testing::Test, public HandBuiltUnit {
 protected:
  // These options could reshape the ifs, loops and moves of the test programs, and the lists of
  // expected writers rest on the programs being lowered much as they are written.
  ExportLowering() {
    for (Option option : {Option::SIMPLIFIER, Option::EARLY_UNROLLING, Option::CONTROL_FLOW_OPTIMISATION})
      disable(option);
  }

  // The evaluator knows an output by its declaration, so each write is given that of the export which it replaces.
  std::string lower() {
    // Gathered before lowering, as the exports may have left the exit block by the time the labels
    // are given. Their declarations and destinations are still read after that.
    std::vector<const IrInstruction*> exports;
    for (const IrInstruction& instruction : unit().exit().instructions()) {
      if (is_export_instruction(instruction)) exports.push_back(&instruction);
    }
    // An export and the write that replaces it are matched by register file and number. Several
    // writes of one output, as in a chain of partial writes, all get the same declaration.
    const auto label = [&](IrInstruction& write) {
      for (const IrInstruction* output : exports) {
        if (writes_output(write) && output->dest.file == write.dest.file && output->dest.number == write.dest.number) {
          write.edit_declaration() = output->declaration();
        }
      }
    };
    // The labels are given inside the rewrite, so they are in place when the result is judged.
    return check_rewrite([&] {
      lower_exports(unit());
      for_each_instruction(unit(), label);
    });
  }

  // Compiling the tokens leaves the unit that lower() then works on, so a complaint from the
  // compile ends the matter there. A write without an allocation is reported only when the values
  // themselves are right.
  std::string lower(const Tokens& tokens) {
    std::string complaint = check(tokens);
    if (complaint.empty()) complaint = lower();
    const auto is_early = [](const IrInstruction& i) { return writes_output(i) && !waits_for_allocation(i); };
    return complaint.empty() && count_if(is_early) > 0 ? "a write lacks its allocation\n" + listing() : complaint;
  }
  std::string lower(const std::string& text) { return lower(assemble(text)); }

  // What writes the outputs, in program order.
  std::vector<Opcode> writers() const {
    // A producer that writes the output itself shows up with its own opcode, a copy as MOVE, and
    // an export that stayed as EXPORT. The list therefore tells how each output was lowered.
    std::vector<Opcode> opcodes;
    for_each_instruction(unit(), [&](const IrInstruction& i) {
      if (writes_output(i)) opcodes.push_back(i.opcode());
    });
    return opcodes;
  }

  // The body is appended to the head given to expect_writers, and the name serves only to trace a
  // failure.
  struct Case {
    const char* name;
    std::string body;
    std::vector<Opcode> writers;
  };

  void expect_writers(const std::string& head, std::initializer_list<Case> cases) {
    // The unit of the last case is left standing, and several tests examine it after the call, so
    // a case added at the end changes what they see.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(lower(head + c.body), "");
      EXPECT_EQ(writers(), c.writers) << listing();
      // Lowering alone is judged above. Here a fresh compiler gets the same text and its whole
      // result is executed.
      EXPECT_EQ(ExecutingCompiler().check_execution(head + c.body), "");
    }
  }
};

constexpr Opcode ADD = Opcode::ADD, MUL = Opcode::MUL, MOVE = Opcode::MOVE, EXPORT = Opcode::EXPORT;

TEST_F(ExportLowering, ProducersWriteTheOutputThemselves) {
  // With r0 as the output's value, an add that nothing else reads can write it directly. Once the
  // mul also reads r0, the add has to stay in an ordinary register, and a MOVE copies it to the
  // output before the mul writes y and w over it. A fetch is copied in the same way when something
  // is written over it, and stays behind an EXPORT when it is the whole value.
  expect_writers(
      PIXEL, {
                 {"one producer", "add colour, t0, t1", {ADD}},
                 {"partial writes", "add r0, t0, t1; mul r0.yw, t0, t1; mov colour, r0", {ADD, MUL}},
                 {"over a value with another reader", "add r0, t0, t1; mul r0.yw, r0, t1; mov colour, r0", {MOVE, MUL}},
                 {"over a fetch", "sample(0) r0, t0; mul r0.w, t0, t1; mov colour, r0", {MOVE, MUL}},
                 {"a fetch between two writes",
                  "add r0, t0, t1; sample(0) r0.y, t0; mul r0.w, t0, t1; mov colour, r0",
                  {ADD, MOVE, MUL}},
                 {"a fetch", "sample(0) colour, t0", {EXPORT}},
                 {"an input", "mov colour, t0", {EXPORT}},
             });
}

TEST_F(ExportLowering, OnlySomeProducersCanWriteOtherLanes) {
  // Set on the target before the loop, as the capability has to hold for each unit that start_over
  // makes.
  target().capability(MUL).flags.set(Capability::MIXES_LANES);
  for (Opcode opcode : {ADD, Opcode::DOT3, MUL}) {
    start_over();
    IrInstruction& producer = add(opcode, ALL_LANES, {input(0), {input(1), Swizzle("wzyx")}});
    // Lane x of the output is lane y of the producer, for an add input0.y + input1.z. Moving the
    // swizzle into the sources gives the same result, unless the opcode mixes lanes, as MUL has
    // just been declared to do. It then keeps its EXPORT.
    output({producer, Swizzle("yzwx")});
    EXPECT_EQ(lower(), "");
    EXPECT_EQ(writers(), std::vector({opcode == MUL ? EXPORT : opcode}));
  }
}

TEST_F(ExportLowering, AMixIsWorkedIntoAProducerThatCanYieldItsLiterals) {
  // The literals can be worked in only through constants from this set.
  target().answers.encodable_constants = {0, 0.5f, 1};
  const auto writers_after_mixing = [&](Opcode opcode, int merge_limit) {
    start_over();
    unit().compiler().limits.merge_limit = merge_limit;
    IrInstruction& producer = add(opcode, Lanes("xy"), {input(0)});
    // The number of sources follows from the opcode, so FLOOR keeps its single one.
    if (producer.source_count() == 2) producer.set_source(2, input(1));
    LiteralLanes literals;
    literals.set(Z, bits_of(0.5f));
    literals.set(W, bits_of(1.0f));
    // The mix takes y and x of the producer into x and y, and puts 0.5 into z and 1 into w. An add
    // can yield 0.5 as 0.5 + 0 and a multiplication as 0.5 * 1. No constant has a floor of 0.5, so
    // FLOOR stays apart from the mix.
    output(current_block().append(create_mix_with_literals({producer, Swizzle("yx__")}, literals)));
    EXPECT_EQ(lower(), "");
    return writers();
  };
  for (Opcode opcode : {ADD, MUL, Opcode::FLOOR}) {
    EXPECT_EQ(writers_after_mixing(opcode, CompilerLimits::UNLIMITED),
              std::vector({opcode == Opcode::FLOOR ? EXPORT : opcode}))
        << listing();
  }
  // A producer is merged only while the budget has room for each of its sources.
  EXPECT_EQ(writers_after_mixing(ADD, 2), std::vector({EXPORT})) << listing();
  EXPECT_EQ(writers_after_mixing(ADD, 3), std::vector({ADD})) << listing();
}

TEST_F(ExportLowering, ALinkThatGivesTheOutputNothingIsPassedOver) {
  IrInstruction& below = add(ADD, ALL_LANES, {input(0), input(1)});
  IrInstruction& unread = add(MUL, Lanes("w"), {input(0), input(1)});
  unread.set_merge_source(below);
  // The swizzle reads z, y and x but never w, the one lane that the MUL writes. The ADD beneath it
  // supplies the whole output, and the MUL must not appear among the writers.
  output({unread, Swizzle("zyxx")});
  EXPECT_EQ(lower(), "");
  EXPECT_EQ(writers(), std::vector({ADD})) << listing();
}

TEST_F(ExportLowering, APhiGoesOnlyWhenEachArmWritesItsOwnValue) {
  const std::string test = "if_gt t0.x, t1.x;";
  const std::string end = "; endif; mov colour, r0";
  // Where each arm computes its own value, both write the output and no copy is needed. A value
  // from before the if, or one carried round a loop, is copied by a single MOVE instead. With
  // partial writes each arm first moves its own old value to the output and then writes its lane,
  // which gives MOVE, ADD twice over.
  expect_writers(PIXEL, {
                            {"both arms", test + "add r0, t0, t1; else; mul r0, t0, t1" + end, {ADD, MUL}},
                            {"one value from before the if", "mul r0, t0, t1;" + test + "add r0, t0, t1" + end, {MOVE}},
                            {"both values from before",
                             "mul r1, t0, t1; add r2, t0, t1;" + test + "mov r0, r1; else; mov r0, r2" + end,
                             {MOVE}},
                            {"partial writes over different values",
                             "mul r1, t0, t1; mul r2, t0, c0;" + test +
                                 "add r1.x, t0, t1; mov r0, r1; else; add r2.y, t0, c1; mov r0, r2" + end,
                             {MOVE, ADD, MOVE, ADD}},
                            {"a loop", "mul r0, t0, t1; loop; add r0, t0, c1[loop]; endloop; mov colour, r0", {MOVE}},
                        });
}

TEST_F(ExportLowering, TheChainOfThePositionWritesIt) {
  // The links of a chain write the position one after another until one has another reader; that
  // one is copied by a MOVE. The matrix product and the position that comes with a point size keep
  // their exports.
  expect_writers(
      VERTEX,
      {
          {"a chain", "add r0, v0, v1; mul r0.xy, v0, c0; mov position, r0", {ADD, MUL}},
          {"down to a link with another reader", "add r0, v0, v1; mul r0.xy, r0, c0; mov position, r0", {MOVE, MUL}},
          {"dot products", "m4x4 position, v0, c0", {EXPORT}},
          {"with a point size", "add position, v0, v1; mul size, v0, v1", {EXPORT, EXPORT}},
      });
  // This is the unit of the last case. The position and the point size make two exports, and the
  // allocation holds one less than their number.
  EXPECT_EQ(unit().exports.position_allocation->immediate, 1);
}

// The rules of the combiner can leave any of these on an export.
TEST_F(ExportLowering, AnExportThatChangesItsValueKeepsTheChange) {
  // Each change is made to the export after compiling and before lowering, so the check compares
  // against the changed value and lowering must carry the change over to whatever writes in its
  // place.
  const std::function<void(IrInstruction&)> changes[] = {
      [](IrInstruction& output) { output.set_negate(1, true); },
      [](IrInstruction& output) { output.set_absolute(1, true); },
      [](IrInstruction& output) { output.saturate = true; },
      [](IrInstruction& output) { output.set_swizzle(1, Swizzle("yxwz")); },
      [](IrInstruction& output) { output.dest.mask.set(W, LaneWrite::ONE); },
      [](IrInstruction& output) { output.dest.mask.set(Z, LaneWrite::ZERO); },
  };
  for (const auto& change : changes) {
    // Compiled anew for each change, so that the changes don't add up. The diffuse output is a
    // chain, in which the add writes x over the mul, while the position has a single producer.
    ASSERT_EQ(check(VERTEX + "add position, v0, v1; mul r0, v0, v1; add r0.x, v0, c0; mov diffuse, r0"), "");
    for (IrInstruction& output : unit().exit().instructions()) change(output);
    EXPECT_EQ(lower(), "");
    // The hardware's zeros go to every lane that gets nothing else.
    EXPECT_EQ(
        count_if([](const IrInstruction& i) { return i.dest.mask[Z] == LaneWrite::ZERO && !i.written_lanes().full(); }),
        0);
  }
}

TEST_F(ExportLowering, ConstantLanesReachTheHardware) {
  // The constants come in by destination masks, by swizzles, beside lanes that are not written at
  // all, and from both arms of an if.
  for (const char* body :
       {"add diffuse.xy01, v0, v1", "add t0.x_0_, v0, v1", "mov t0._0_1, v0",
        "mul r0, v0, c0; add r0.y, v0, v1; mov diffuse, r0.xy01", "dot4 r0, v0, c0; mov diffuse, r0.1x0x",
        "if_gt v0.x, v1.x; add t0.x01w, v0, v1; else; mul t0.1y0w, v0, v1; endif"}) {
    EXPECT_EQ(ExecutingCompiler().check_execution(VERTEX + "mov position, v0;" + body), "");
  }
}

TEST_F(ExportLowering, TheAllocationClimbsToTheLastFetchAndNeverIntoALoop) {
  // The block belongs to the unit compiled by this call, so it has to be examined before the next
  // call replaces that unit.
  const auto allocation_block = [&](const std::string& text) -> const Block& {
    EXPECT_EQ(lower(text), "");
    return *unit().exports.allocation->block();
  };
  const std::string choice = "if_gt t0.x, t1.x; add r0, r0, t1; endif; mul colour, r0, t1";
  // Nothing is fetched here, so the allocation climbs past the if to the entry. The next programs
  // put a fetch before the if, inside it and inside a loop, and the allocation stops in the block
  // of the fetch, in the footer of the if and behind the loop.
  EXPECT_TRUE(allocation_block(PIXEL + "mov r0, t0;" + choice).is_entry());
  EXPECT_TRUE(allocation_block(PIXEL + "sample(0) r0, t0;" + choice).has(BlockFlag::HAS_FETCH));
  EXPECT_TRUE(allocation_block(PIXEL + "mov r0, t0; if_gt t0.x, t1.x; sample(0) r0, t0; endif; mul colour, r0, t1")
                  .is_if_footer());
  EXPECT_TRUE(allocation_block(PIXEL + "mov r0, t0; loop; sample(0) r0, r0; endloop; mul colour, r0, t1")
                  .is_post_loop_footer());

  EXPECT_TRUE(allocation_block(VERTEX + "mov position, v0; mov t0, v0; mov t1, v0; mov t2, v1; mov t3, v1").is_exit());
  // Four texture coordinates are exported, and the allocation again holds their number less one.
  // The position is not among them.
  EXPECT_EQ(unit().exports.allocation->immediate, 3);
}

TEST_F(ExportLowering, APowerOfTwoBecomesAScaledOneWhereOneIsFree) {
  target().answers.encodable_constants = {1};
  target().limits.literal_range_high = 2;
  enable(Option::ENCODED_CONSTANTS);
  start_over();
  // Only 1 can be encoded, and 4 is 1 times 2 to the power of 2, which is why the scale below is
  // expected to be 2.
  IrInstruction& move = add(Opcode::MOVE, Lanes("x"), {float_literal(unit(), 4).with_swizzle(Swizzle("x___"))});
  // The move writes lane x alone, so the other three lanes of the output come from input 0.
  move.set_merge_source(input(0));
  output(move);
  EXPECT_EQ(lower(), "");
  EXPECT_EQ(move.output_scale, 2);
}

TEST_F(ExportLowering, TheMarkerSchemeLeavesEverythingInExit) {
  target().traits.uses_export_markers = true;
  expect_writers(VERTEX, {{"", "add position, v0, v1; mul t0, v0, v1; add t1, v0, c0", {EXPORT, EXPORT, EXPORT}}});
  // The two allocations open the exit block, position first. One position gives an immediate of 0
  // and two parameters give 1. The single use shows that only the position's export waits for the
  // first marker.
  const IrInstruction& first = unit().exit().first_non_phi();
  EXPECT_TRUE(first.is(Opcode::ALLOCATE_POSITION) && first.immediate == 0 && first.use_count() == 1);
  EXPECT_TRUE(first.next()->is(Opcode::ALLOCATE_PARAMETERS) && first.next()->immediate == 1);
}

TEST_F(ExportLowering, TheEntrySchemeLetsEveryProducerWrite) {
  target().traits.uses_export_lowering = false;
  // Without export lowering even the dot product writes the position itself, and the allocation
  // stands in the entry, ahead of any producer.
  expect_writers(VERTEX, {{"", "dot4 position, v0, v1; mul t0, v0, v1", {Opcode::DOT4, MUL}}});
  EXPECT_TRUE(unit().exports.allocation->block()->is_entry());
}

TEST_F(ExportLowering, AnIndexedWriteFindsTheOldValueInTheRegister) {
  target().traits.uses_export_lowering = false;
  // The indexed copy replaces only x and y, so this value has to be in the output register before
  // it.
  IrInstruction& old_value = add(ADD, ALL_LANES, {input(0), input(1)});
  IfHeaderBlock& choice = begin_if(CompareKind::GREATER, input(0));
  IrInstruction& write = add(MUL, Lanes("xy"), {input(0), input(1)});
  write.dest.file = RegisterFile::ORI;
  IrInstruction& copy = add(Opcode::INDEXED_COPY, Lanes("xy"), {write});
  copy.set_merge_source(old_value);
  begin_else(choice);
  end_if(choice);
  // The sources stand for the arms in order: the copy for the first, input 1 for the second.
  IrInstruction& phi = choice.footer->append(unit().new_instruction(Opcode::PHI, ALL_LANES, {copy, input(1)}));
  IrInstruction& select = add(Opcode::SELECT_GREATER, ALL_LANES, {input(1), phi, input(0)});
  IrInstruction& exported = output(select);
  exported.edit_declaration().indexed = true;

  ASSERT_EQ(run([&] { lower_exports(unit()); }), ErrorCode::NONE);
  // One MOVE puts the old value in place for the indexed copy, the other brings input 1 to the
  // output in the second arm. The phi then joins two values that are already in the output
  // register.
  EXPECT_EQ(writers(), std::vector({MOVE, Opcode::INDEXED_COPY, MOVE, Opcode::PHI, Opcode::MOVE_IF_GREATER_EQUAL}))
      << listing();
  EXPECT_TRUE(copy.merge_producer()->written_lanes().full());
  // The select takes the phi where input 1 > 0 and input 0 elsewhere. As a conditional move it
  // takes input 0 where -input1 >= 0: for 2 the test on -2 fails and the phi stays, for 0 it holds
  // and input 0 is moved in.
  EXPECT_TRUE(select.source(1).negate && select.producer(2) == &input(0) && select.producer(3) == &phi);
  EXPECT_FALSE(exported.is_live());
}

TEST_F(ExportLowering, OnlyTheLanesWrittenAfterAnIndexedWriteAreStillExported) {
  target().traits.uses_export_lowering = false;
  IrInstruction& write = add(MUL, ALL_LANES, {input(0), input(1)});
  write.dest.file = RegisterFile::ORI;
  IrInstruction& copy = add(Opcode::INDEXED_COPY, ALL_LANES, {write});
  IrInstruction& later = add(ADD, Lanes("z"), {input(0), input(1)});
  later.set_merge_source(copy);
  output(later).edit_declaration().indexed = true;

  ASSERT_EQ(run([&] { lower_exports(unit()); }), ErrorCode::NONE);
  EXPECT_EQ(writers(), std::vector({Opcode::INDEXED_COPY, ADD})) << listing();
  // The add still writes z alone but no longer counts as a partial write, as the indexed copy has
  // already put the other lanes into the output.
  EXPECT_TRUE(later.written_lanes() == Lanes("z") && !later.is_partial_write());
}

TEST_F(ExportLowering, KeepsTheValuesOfRandomPrograms) {
  ProgramKnobs knobs;
  knobs.statements = 8;
  // Going through lower() means that each random program is judged on its values and also on
  // whether its writes wait for an allocation.
  EXPECT_EQ(judge_random(0, 24, knobs, [&](const Tokens& tokens) { return lower(tokens); }), "");
}

TEST_F(ExportLowering, FindsTheTexturesThatReachTheAlpha) {
  // Answers for samplers 0 and 1, in that order. The head has already sampled them into r0 and r1.
  const auto feeding_alpha = [&](const std::string& body) {
    EXPECT_EQ(check("ps; dcl_pixel t0; dcl_sampler(0); dcl_sampler(1); sample(0) r0, t0; sample(1) r1, t0;" + body),
              "");
    return std::vector<bool>{result.resource_flow.feeding_alpha.test(0), result.resource_flow.feeding_alpha.test(1)};
  };
  // The mul overwrites r0.w, so sampler 0 no longer reaches the alpha although it still feeds the
  // colour.
  EXPECT_EQ(feeding_alpha("mul r0.w, r1.x, c0; mov colour, r0"), std::vector({false, true}));
  // A dot product gives all lanes the same sum, so r0.x and r0.y from sampler 0 reach the alpha
  // along with r0.z from sampler 1.
  EXPECT_EQ(feeding_alpha("mov r0.z, r1; dot3 colour, r0, c0"), std::vector({true, true}));
  // The first operand only decides which value is taken, and that does not count as feeding the
  // alpha.
  EXPECT_EQ(feeding_alpha("select colour, r0, r1, c0"), std::vector({false, true}));
  // Sampler 1 gets there only on the second turn: r0.w takes r0.x before r1 is added to r0.x, and
  // picks up the sum when the loop comes round. One pass over the body would miss it.
  EXPECT_EQ(feeding_alpha("loop; add r0, r0, r0.yzwx; add r0.x, r0, r1; endloop; mov colour, r0"),
            std::vector({true, true}));
}

}  // namespace
}  // namespace tessu::test
