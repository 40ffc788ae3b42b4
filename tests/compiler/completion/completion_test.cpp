// What completes a translated program: split exports, implicit operands, indexed ranges and the barrier.
#include <gtest/gtest.h>

#include "compiler/frontend/completion/barrier.h"
#include "compiler/frontend/completion/implicit_operands.h"
#include "compiler/frontend/completion/outputs.h"
#include "tests/models/ir/checked_compiler.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/ir/verifier.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

// The tests compile a text up to a chosen pass and then inspect the unit as that pass left it.
// Google Test makes a new fixture for each test, while options and target flags set within a test
// hold for its later builds.
class Completion : public testing::Test, public CheckedCompiler {
 protected:
  // Unrolling could remove the loops whose headers and indexed accesses the tests look for.
  Completion() { disable(Option::EARLY_UNROLLING); }

  // Gives the error code, for tests that expect a failure; `check` gives a text instead, which is
  // empty on success.
  ErrorCode build(const std::string& text) { return compile_until(Pass::BUILD_IR, assemble(text)); }

  // The numbers that are closed to the allocator, in rising order, so that they compare directly
  // with a list.
  std::vector<int> reserved_registers() const {
    std::vector<int> numbers;
    for (int number = 0; number < unit().physical.allocatable.size(); ++number) {
      if (!unit().physical.is_allocatable(number)) numbers.push_back(number);
    }
    return numbers;
  }

  // Gives -1 for a register that is not fixed to a hardware number.
  int hardware_number(RegisterFile file, int index) const {
    const Register& reg = unit().registers.get_register(file, index).component_view(Lanes());
    return reg.fixed ? reg.hardware_number : -1;
  }
};

// Reads one range and writes another by the loop index. Each spans two registers, so the two
// together take four when they are laid out in hardware registers.
constexpr const char* INDEXED_VERTEX_PROGRAM =
    "vs; dcl_vertex(0) v0; dcl_vertex(1) v1; dcl_range v0, v1; dcl_range texcoord1, texcoord2; def i0, 2, 0, 1, 0;"
    "mov r0, c0; loop; mul r0, r0.yzwx, v0[loop]; mov texcoord1[loop].xyw, r0; endloop; mov position, r0";

TEST_F(Completion, ExportsAreSplitAsTheTargetNeeds) {
  // The four writes cover 4, 3, 2 and 1 lanes, so each way of splitting gives its own total.
  const char* const text = "vs; dcl_vertex(0) v0; mov position, v0; mov t0.xyw, v0; mov t1.xy, v0; mov size.x, v0";
  ASSERT_EQ(check(text, Pass::BUILD_IR), "");
  EXPECT_EQ(count(Opcode::EXPORT), 4);
  enable(Option::SPLIT_EXPORT_LANES);
  ASSERT_EQ(check(text, Pass::BUILD_SSA), "");
  // One export for each lane written, which makes 10.
  EXPECT_EQ(count(Opcode::EXPORT), 4 + 3 + 2 + 1);
  enable(Option::SPLIT_EXPORT_ALPHA);
  ASSERT_EQ(check(text, Pass::BUILD_SSA), "");
  // Splitting by lanes is still enabled, yet the count is 5 and not 10, so the alpha split takes
  // precedence. Of the four, only t0.xyw becomes two exports; the position stays whole although it
  // writes w.
  EXPECT_EQ(count(Opcode::EXPORT), 1 + 2 + 1 + 1);
}

TEST_F(Completion, TheDepthGoesThroughTheTargetsSequence) {
  // The expected value is reckoned here in plain floats, apart from the instructions that the unit
  // evaluates.
  const auto saturate = [](float value) { return std::min(std::max(value, 0.0f), 1.0f); };
  for (const bool prepares : {false, true}) {
    target().flags.set(TargetFlag::CLAMPS_DEPTH, prepares);
    ASSERT_EQ(build("ps; mov depth, c0; mov colour, c1"), ErrorCode::NONE);
    // The depths lie on both sides of 0.5, so that each side of the maximum is taken.
    for (const float depth : {0.0f, 0.25f, 0.75f, 1.0f}) {
      Environment environment;
      environment.constants[0] = {depth, 0, 0, 0};
      // With the flag, 0.25 gives about 0.5 + 0.25 = 0.75, and 1 gives about 2. Without it the
      // depth passes through unchanged.
      const float expected =
          prepares ? saturate(std::max(depth, 0.50000006f)) * 0.99999994f + saturate(depth * 0.99999994f) : depth;
      const auto written = evaluate(unit(), environment).results.outputs[slot_of(il::RegisterType::DEPTH)][X];
      // Must stop the test on failure, since the next line reads the optional value.
      ASSERT_TRUE(written.has_value()) << listing();
      EXPECT_FLOAT_EQ(*written, expected) << depth << "\n" << listing();
    }
  }
}

// Of depth where the target asks for that and the first resource is raw or structured, else of colour.
TEST_F(Completion, APixelProgramWithoutExportsExportsZero) {
  for (const bool raw_resource : {false, true}) {
    target().limits.resource_record_count = 1;
    target().traits.pixel_needs_depth_export = true;
    ShaderUnit& unit = new_unit();
    // The unit is made by hand with no instructions, so the exit has to be joined to the entry
    // before outputs are completed.
    add_edge(unit.entry(), unit.exit());
    unit.resources[0].layout = raw_resource ? ResourceLayout::RAW : ResourceLayout::TYPED;
    complete_outputs(unit);
    // Just one of the two exports may be made; the other pointer has to stay null.
    ASSERT_NE(raw_resource ? unit.exports.depth : unit.exports.colour, nullptr) << listing();
    EXPECT_EQ(raw_resource ? unit.exports.colour : unit.exports.depth, nullptr) << listing();
    // A depth of 0 is first raised to 0.50000006, so the exported zero comes out near 0.5. This
    // test does not set CLAMPS_DEPTH and relies on the test target having it from the start.
    const float zero = raw_resource ? 0.50000006f * 0.99999994f : 0.0f;  // The depth's own sequence applies.
    EXPECT_EQ(evaluate(unit, {})
                  .results.outputs[slot_of(raw_resource ? il::RegisterType::DEPTH : il::RegisterType::PIXEL_COLOUR)][X],
              zero)
        << listing();
  }
}

TEST_F(Completion, ImplicitOperandsFollowWhatIsWritten) {
  using File = RegisterFile;
  // The file written matters as well as the opcode: a MOVE to R gains an R operand and is no root,
  // while one to SR gains an SR operand and becomes a root. INDEXED_WRITE is the one row whose
  // added operand does not make the write partial.
  const struct {
    Opcode opcode;
    File written;
    File added;
    bool merges, is_root;
  } cases[] = {
      {Opcode::MOVE, File::R, File::R, true, false},
      {Opcode::MOVE, File::SR, File::SR, true, true},
      {Opcode::KILL_NEGATIVE, File::R, File::TXK, true, true},
      {Opcode::INDEXED_WRITE, File::SMB, File::SMB, false, false},
      {Opcode::LDS_READ, File::R, File::LDS, true, false},
      {Opcode::OP_345, File::R, File::R, true, true},
      {Opcode::OP_365, File::R, File::GDS, true, true},
  };
  for (const auto& [opcode, written, added, merges, is_root] : cases) {
    ShaderUnit& unit = new_unit();
    // Writes x alone, which leaves lanes for an added operand to supply.
    IrInstruction& instruction =
        unit.exit().append(unit.new_instruction(opcode, {written, 0, Lanes("x")}, {{File::R, 1}}));
    // Counted before the pass runs. Sources are numbered from 1, so the added one is found right
    // after this count.
    const int sources = instruction.total_sources();
    bind_operands(instruction);
    add_implicit_operands(unit);
    EXPECT_EQ(instruction.source(sources + 1).file, added) << listing();
    EXPECT_EQ(instruction.is_partial_write(), merges) << listing();
    EXPECT_EQ(instruction.is_root(), is_root) << listing();
  }
}

TEST_F(Completion, IndexedOutputsAndInputsOfAVertexProgramLieSideBySide) {
  EXPECT_EQ(check(INDEXED_VERTEX_PROGRAM, Pass::BUILD_SSA), "");
  ASSERT_EQ(check(INDEXED_VERTEX_PROGRAM, Pass::BUILD_IR), "");
  // The outputs texcoord1 and texcoord2 take 1 and 2, and the inputs v0 and v1 follow in 3 and 4.
  // Register 0 stays free.
  EXPECT_EQ(reserved_registers(), (std::vector{1, 2, 3, 4}));
  EXPECT_EQ(hardware_number(RegisterFile::INTEX, 2), 2);
  EXPECT_EQ(hardware_number(RegisterFile::V, 0), 3);
  // The base of the input range is carried by the loop index, so it has to equal the number given
  // to v0.
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.is(Opcode::LOOP_INDEX) && i.dest.index_value == 3; }), 1);

  // With both flags set the ranges hold no fixed registers, so nothing is reserved.
  target().flags.set({TargetFlag::KEEPS_INPUT_SLOTS, TargetFlag::FLOATING_INDEXED_TEMPORARIES});
  ASSERT_EQ(check(INDEXED_VERTEX_PROGRAM, Pass::BUILD_IR), "");
  EXPECT_EQ(reserved_registers(), std::vector<int>{});
  EXPECT_TRUE(unit().registers.get_register(RegisterFile::V, 1).first_definition()->is_root());
}

TEST_F(Completion, ArraysComeBetweenTheOutputsAndTheInputs) {
  target().flags.set(TargetFlag::ARRAYS_IN_REGISTERS);
  ASSERT_EQ(build(std::string(INDEXED_VERTEX_PROGRAM) + "; dcl_array x0[3]"), ErrorCode::NONE);
  // The outputs end at 2, so the three array elements take 3 to 5 and v0 moves from 3 to 6.
  EXPECT_EQ(unit().indexed.array_offset, 3);
  EXPECT_EQ(hardware_number(RegisterFile::V, 0), 6);
}

TEST_F(Completion, IndexRegistersMoveWithTheRangesThatTheyIndex) {
  target().flags.set(TargetFlag::ARRAYS_IN_REGISTERS);
  ASSERT_EQ(build("vs; dcl_vertex(0) v0; dcl_vertex(1) v1; dcl_output(0) output0; dcl_output(6) output1;"
                  "dcl_output(0x26) output2; dcl_range output1, output2; dcl_array x0[3]; mov output0, c0;"
                  "mov output0[r0.x + 1], input0[r0.y]; loop; mov x0[loop], c0; endloop"),
            ErrorCode::NONE);
  std::vector<std::pair<RegisterFile, int>> bases;
  for_each_instruction(unit(), [&](const IrInstruction& i) {
    if (i.is(Opcode::INDEXED_COPY, Opcode::LOOP_INDEX) &&
        is_one_of(i.dest.file, RegisterFile::TBI, RegisterFile::TRI)) {
      bases.emplace_back(i.dest.file, i.dest.index_value);
    }
  });
  // In program order. The inputs begin at 6 because the array holds 3 to 5, and the array's own
  // index register starts at 3. The layout is settled after these accesses are written, so their
  // bases have to follow it.
  EXPECT_EQ(bases, (decltype(bases){{RegisterFile::TBI, 6}, {RegisterFile::TBI, 0}, {RegisterFile::TRI, 3}}));
  // One copy for each access indexed by r0; x0[loop] takes its index from the loop.
  EXPECT_EQ(count_if([](const IrInstruction& i) {
              return i.is(Opcode::INDEXED_COPY) && i.source_file(1) == RegisterFile::ORI;
            }),
            2);
}

TEST_F(Completion, IndexedPixelInputsStartAtTheLowestRegisterAllowed) {
  target().registers.first_pixel_register = 2;
  ASSERT_EQ(check("ps; dcl_pixel t0; dcl_pixel t1; dcl_range t0, t1; def i0, 2, 0, 1, 0; mov r0, c0;"
                  "loop; mul r0, r0.yzwx, t0[loop]; endloop; mov colour, r0",
                  Pass::BUILD_IR),
            "");
  // Two inputs starting at the lowest allowed register, 2, so t1 lands in 3. Registers 0 and 1 are
  // not reserved.
  EXPECT_EQ(reserved_registers(), (std::vector{2, 3}));
  EXPECT_EQ(hardware_number(RegisterFile::IN, 1), 3);
}

TEST_F(Completion, ARangeMustBeDeclaredAndMustFit) {
  // Neither program has a dcl_range for t0, which is indexed once as a vertex output and once as a
  // pixel input.
  EXPECT_EQ(build("vs; mov position, c0; loop; mov t0[loop], c0; endloop"), ErrorCode::MISSING_DECLARATION);
  EXPECT_EQ(build("ps; loop; mov colour, t0[loop]; endloop"), ErrorCode::MISSING_DECLARATION);

  // The ranges need registers 1 to 4, while four registers are numbered 0 to 3.
  target().registers.general_register_count = 4;
  EXPECT_EQ(build(INDEXED_VERTEX_PROGRAM), ErrorCode::OUT_OF_REGISTERS);
  target().flags.set(TargetFlag::SPILLS_REGISTERS);
  EXPECT_EQ(build(INDEXED_VERTEX_PROGRAM), ErrorCode::NONE);
  // Shows that the build succeeded with input compaction turned on, as a retry does when the
  // target can spill.
  EXPECT_TRUE(shader_compiler().retry.input_compaction);
}

TEST_F(Completion, TheBarrierFollowsTheLastRegionThatNeedsIt) {
  // Has a simple block ahead of the loop, a conditional inside it and another behind it, each
  // marked by an opcode that occurs once.
  const char* const text =
      "ps; floor r0, c0; loop; if_gt r0.x, c1.x; fract r0, r0; endif; endloop; if_gt r0.y, c1.x; trunc r0, r0; endif;"
      "mov colour, r0";
  const auto add_barrier = [&] {
    // The instruction has to be in place before the block is inserted.
    unit().barrier = &unit().new_instruction(Opcode::BARRIER);
    insert_barrier_block(unit());
  };
  // Names the block kinds expected on either side of the barrier. A need inside the loop is met
  // after the loop's footer, not within the loop. With Opcode::NONE no block is flagged, and the
  // barrier goes right before the exit.
  const struct {
    Opcode needs_it;
    BlockKind before, after;
  } cases[] = {{Opcode::FLOOR, BlockKind::SIMPLE, BlockKind::LOOP_HEADER},
               {Opcode::FRACTION, BlockKind::POST_LOOP_FOOTER, BlockKind::SIMPLE},
               {Opcode::TRUNCATE, BlockKind::IF_FOOTER, BlockKind::SIMPLE},
               {Opcode::NONE, BlockKind::SIMPLE, BlockKind::EXIT}};
  for (const auto& test : cases) {
    ASSERT_EQ(build(text), ErrorCode::NONE);
    for_each_instruction(unit(), [&](IrInstruction& instruction) {
      if (instruction.is(test.needs_it)) instruction.block()->flags.set(BlockFlag::NEEDS_BARRIER);
    });
    add_barrier();
    // The second call must not leave a second barrier block, which the count of 1 below checks.
    add_barrier();
    EXPECT_EQ(verify(unit()), "");
    ASSERT_EQ(count(BlockKind::BARRIER), 1) << listing();
    // Relies on the barrier being the last of the unit's roots.
    const Block& barrier = *unit().roots().back()->block();
    EXPECT_EQ(barrier.predecessor()->kind(), test.before);
    EXPECT_EQ(barrier.successor()->kind(), test.after);
  }
}

}  // namespace
}  // namespace tessu::test
