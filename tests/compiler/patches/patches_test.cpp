// What the Velkor target adds to a translated program, for the render state and for the hardware.
#include <gtest/gtest.h>

#include "compiler/core/flow/new_regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/code_builder.h"
#include "tests/models/execution/execution.h"
#include "tests/models/ir/checked_compiler.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/ir/verifier.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;
using Type = il::RegisterType;

class Patches : public testing::Test, public CheckedCompiler {
 protected:
  // Compiles twice: first to the end for the microcode, which is put aside, and then up to SSA
  // form, so that unit() holds the patched program. A failed ASSERT leaves this method but not the
  // test that called it.
  void build(const std::string& text) {
    ASSERT_EQ(compile(assemble(text)), ErrorCode::NONE) << text;
    finished_ = result;
    ASSERT_EQ(compile_until(Pass::BUILD_SSA, assemble(text)), ErrorCode::NONE);
    ASSERT_EQ(verify(unit()), "") << listing();
  }

  // Of the patched unit. Its microcode must give the same.
  Results results() const {
    // The unit and its microcode run on the environment as it is at the time of the call. A test
    // can therefore change constants or inputs and ask again without a new build.
    const Evaluation evaluation = evaluate(unit(), environment);
    EXPECT_EQ(evaluation.error, "") << listing();
    const Execution execution = execute(finished_, environment);
    EXPECT_EQ(execution.error + differences(evaluation.results, execution.results), "") << to_string(finished_);
    return evaluation.results;
  }
  // Lanes that the program did not write hold no value, so comparing with a shorter list also
  // checks that the others were left alone.
  LaneValues output(Type type) const { return results().outputs[slot_of(type)]; }

  std::vector<const IrInstruction*> all(Opcode opcode) const {
    std::vector<const IrInstruction*> found;
    for_each_instruction(unit(), [&](const IrInstruction& instruction) {
      if (instruction.is(opcode)) found.push_back(&instruction);
    });
    return found;
  }

  Environment environment;

 private:
  CompileResult finished_{};
};

TEST_F(Patches, TheRarerKindOfConstantGoesThroughTemporaries) {
  const std::pair<const char*, RegisterFile> cases[] = {{"mad r0, l0, -c0.yxwz, l1", RegisterFile::C},
                                                        {"mad r0, l0, t0, c0", RegisterFile::C},
                                                        {"mad r0, c1, |l0.y|, c0", RegisterFile::K},
                                                        {"mad r0, c1, t0, c0", RegisterFile::NONE}};
  // One MAD may not read literals and constants together. The kind that fills fewer of its sources
  // is moved to a temporary first: c0 in the first case, beside two literals, and the literal in
  // the third. With one of each, the constant is moved. Two of the same kind may stay.
  for (const auto& [statement, moved] : cases) {
    ASSERT_EQ(check(std::string("ps; dcl_pixel t0; def l0, 3, -4, 5, 6; def l1, 7, 8, 9, 10;") + statement +
                        "; mov colour, r0",
                    Pass::BUILD_IR),
              "");
    // The extra move has to stand directly ahead of the MAD, and its source tells which kind was
    // moved.
    const IrInstruction& before = *all(Opcode::MAD).front()->prev();
    EXPECT_EQ(before.is(Opcode::MOVE) ? before.source_file(1) : RegisterFile::NONE, moved) << listing();
  }
}

TEST_F(Patches, VertexFetchesFormGroupsOfUpToEight) {
  std::string text = "vs; mov r0, c0;";
  for (int input = 0; input < 10; ++input) {
    const std::string number = std::to_string(input);
    // The rotation before each addition gives neighbouring inputs different places in the sum, so
    // fetches that swapped them would change the result.
    text += "dcl_vertex(" + number + ") v" + number + "; add r0, r0.yzwx, v" + number + ";";
  }
  ASSERT_EQ(check(text + "mov position, r0", Pass::BUILD_SSA), "");
  std::vector<int> counts;
  for (const IrInstruction* fetch : all(Opcode::VERTEX_FETCH)) {
    counts.push_back(fetch->fetch().link_count);
    // A fetch with extra sources ends its chain. The others link to the instruction right behind
    // them, so the fetches of a group must stand side by side.
    EXPECT_EQ(fetch->fetch().link, fetch->has_extra_sources() ? nullptr : fetch->next());
  }
  // The first fetch of a group carries the size and the rest carry 0: ten inputs make a group of
  // eight and one of two.
  EXPECT_EQ(counts, (std::vector{8, 0, 0, 0, 0, 0, 0, 0, 2, 0}));
}

TEST_F(Patches, AFetchJoinsNoGroupAboveAReaderOfItsRegister) {
  CodeBuilder code(new_unit(ShaderKind::VERTEX).entry());
  const IrOperand index(RegisterFile::SI, 0), first = code.temporary(), second = code.temporary();
  code.emit(Opcode::VERTEX_FETCH, into(first), {index});
  // The addition still needs the old value of the second register. If the fetch below joined the
  // group of the first one, it would overwrite that value too early.
  const IrInstruction& reader = code.emit(Opcode::ADD, into(first), {first, second});
  const IrInstruction& fetch = code.emit(Opcode::VERTEX_FETCH, into(second), {index});
  target().apply_render_state_patches(unit());
  EXPECT_EQ(reader.next(), &fetch);
  // Kept behind the reader, the fetch forms a group of its own.
  EXPECT_EQ(fetch.fetch().link_count, 1);
}

TEST_F(Patches, ADividedStreamStepsAtEveryMultipleOfItsDivisor) {
  render_state().set(StateKey::STREAM_DIVIDED, 2);
  render_state().stream_divisors[2] = 41;
  ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble("vs; dcl_vertex(2) v0; mov position, v0")), ErrorCode::NONE);
  for_each_instruction(unit(), [](IrInstruction& fetch) {
    // The fetch is replaced by a move of its index, so the position shows which element would have
    // been fetched.
    if (fetch.is(Opcode::VERTEX_FETCH)) fetch.rebuild(Opcode::MOVE, {fetch.source(1)});
  });
  // The values lie on both sides of a step: 40 gives 0 and 41 gives 1, then 81 gives 1 and 82
  // gives 2. The last is 41 times 1598, where a quotient that came out slightly too small would be
  // cut to 1597.
  for (const int vertex : {0, 40, 41, 81, 82, 65518}) {
    environment.inputs[{Slot::Usage::INDEX, il::VERTEX_INDEX_REGISTER}] = {static_cast<float>(vertex)};
    const int element = vertex / 41;
    EXPECT_EQ(evaluate(unit(), environment).results.outputs[slot_of(Type::POSITION)][X], element) << vertex;
  }
}

TEST_F(Patches, ABranchOnAnIntegerTakesItsThenArmWhereTheRelationHolds) {
  using Compare = il::BranchCompare;
  // Whether -1, 0 and 1 stand in the relation to 0.
  const std::pair<Compare, Lanes> cases[] = {{Compare::NOT_EQUAL, Lanes("xz")},  {Compare::EQUAL, Lanes("y")},
                                             {Compare::GREATER, Lanes("z")},     {Compare::GREATER_EQUAL, Lanes("yz")},
                                             {Compare::LESS_EQUAL, Lanes("xy")}, {Compare::LESS, Lanes("x")}};
  for (const auto& [compare, holds] : cases) {
    ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble("ps; mov colour, c0")), ErrorCode::NONE);
    // Each lane gets an if of its own, placed behind the previous one. Lane x compares -1 with 0,
    // y compares 0 and z compares 1, and the arm writes 1 to its lane. For LESS that gives 1, 0,
    // 0; lanes whose arm is not taken keep the 0 from c0.
    for (int lane : Lanes("xyz")) {
      Block& block = insert_plain_block_after(*unit().exit().predecessor());
      IrInstruction& branch = target().lower_value_compare(compare, CodeBuilder(block).copy(lane - 1), 0, block);
      bind_operands(branch);
      Block& arm = insert_plain_block_after(block);
      // The arm is a single block, so it is both the first and the last of what the if encloses.
      enclose_in_if(branch, arm, arm);
      CodeBuilder(arm).move({RegisterFile::EC, 0, Lanes::only(lane)}, 1.0f);
    }
    const LaneValues taken = evaluate(unit(), environment).results.outputs[slot_of(Type::PIXEL_COLOUR)];
    EXPECT_EQ(taken, (LaneValues{holds.has(X), holds.has(Y), holds.has(Z), 0})) << listing();
  }
}

TEST_F(Patches, LinkedOutputsTakeThePixelProgramsSlots) {
  const LinkageRecord inputs[] = {
      {LinkageUsage::GENERIC, 2, 0, 0, {}},
      {LinkageUsage::GENERIC, 5, 4, static_cast<uint8_t>(LinkageDefault::ONE_ZERO), {}},
      {LinkageUsage::COLOUR, 1, 3, 0, {}},
      {LinkageUsage::GENERIC, 7, 1, 0, {}},
  };
  // The third number of a record is the slot that the pixel program reads. GENERIC 2 is in slot 0,
  // so t2 must leave there, and COLOUR 1 sends specular to slot 3.
  std::copy(std::begin(inputs), std::end(inputs), link_info.pixel_inputs);
  link_info.pixel_input_count = std::size(inputs);
  link_info.mode = LinkMode::LINKED;
  request.link_info = &link_info;
  const char* const text =
      "vs; dcl_output(0xe6, 0xf) out3; mov position, c0; mov diffuse, c1; mov specular, c2; mov t0, c3; mov t2, c4;"
      "mov out3.xy, c5";
  // Maps the slot of each export to the kind of register that was declared for it. The position is
  // left out, because it takes no such slot.
  const auto slots = [&] {
    std::map<int, RegisterFile> taken;
    for (const IrInstruction* output : all(Opcode::EXPORT)) {
      if (output->dest.file != RegisterFile::EP) taken[output->dest.number] = output->declaration().file;
    }
    return taken;
  };

  build(text);
  using Slots = std::map<int, RegisterFile>;
  EXPECT_EQ(slots(), (Slots{{0, RegisterFile::IN}, {1, RegisterFile::PIVO}, {3, RegisterFile::INC1}}));
  // Three linked outputs and the position. Diffuse and t0 match no pixel input and are not
  // exported.
  EXPECT_EQ(target().program.export_count, 4);

  link_info.adds_default_outputs = 1;
  build(text);
  EXPECT_EQ(slots()[4], RegisterFile::SLOT);
  // The vertex program has nothing for GENERIC 5 in slot 4. Once default outputs are asked for,
  // that slot gets an export of its own with the record's default, 1, 1, 1, 0.
  EXPECT_EQ(target().program.export_count, 5);
  EXPECT_EQ((results().outputs[{Slot::Usage::GENERIC, 5}]), lanes_of({1, 1, 1, 0}));
}

TEST_F(Patches, FogGetsAnOutputOnlyWhenItHasNone) {
  render_state().set(StateKey::FOG);
  environment.constants[1] = {0.25f, 0, 0, 0};
  build("vs; mov position, c0");
  // The added output holds 0. In the second program the patch must leave the value from c1 as it
  // is.
  EXPECT_EQ(output(Type::FOG)[X], 0.0f);
  build("vs; mov position, c0; mov fog, c1");
  EXPECT_EQ(output(Type::FOG)[X], 0.25f);
}

TEST_F(Patches, ThePointSizeIsClampedOnlyBetweenKnownBounds) {
  const char* const text = "vs; mov position, c0; mov size, c1";
  environment.constants[1] = {0.5f, 0, 0, 0};
  render_state().set(StateKey::POINT_SIZE_CLAMP, 4);
  build(text);
  // The state alone does not clamp: while the target knows no bounds, 0.5 passes unchanged.
  EXPECT_EQ(output(Type::POINT_SIZE)[X], 0.5f);
  target().point_size_bounds = {1, 64};
  build(text);
  EXPECT_EQ(output(Type::POINT_SIZE)[X], 1);
  // The same build is asked again with another constant, so the clamp is done by the program when
  // it runs. With bounds of 1 and 64, 0.5 becomes 1 and 100 becomes 64.
  environment.constants[1][X] = 100;
  EXPECT_EQ(output(Type::POINT_SIZE)[X], 64);
}

TEST_F(Patches, ThePointSizeMayComeFromTheVertex) {
  render_state().set(StateKey::POINT_SIZE_FROM_VERTEX);
  environment.inputs[{Slot::Usage::ELEMENT, POINT_SIZE_INPUT}] = {7, 0, 0, 0};
  build("vs; mov position, c0");
  // The size from the vertex arrives in the second lane, and the first stays unwritten.
  EXPECT_EQ(output(Type::POINT_SIZE), (LaneValues{std::nullopt, 7}));
  EXPECT_TRUE(target().program.point_size_from_vertex);
}

TEST_F(Patches, TheProjectedPositionGoesToMemory) {
  link_info.writes_position_to_memory = 1;
  request.link_info = &link_info;
  environment.inputs[{Slot::Usage::INDEX, il::STREAM_INDEX_REGISTER}] = {5, 0, 0, 0};
  for (const float w : {2.0f, -2.0f}) {
    environment.constants[0] = {2, -8, 3, w};
    build("vs; mov position, c0");
    // The index input, 5, picks the element that is written. The two signs of w give the same
    // first two values, while the third is larger by 1 for the negative one: 1.5625 against
    // 0.5625.
    EXPECT_EQ((results().memory[{0, 5, 0}]), (LaneValues{0.875f, 0, w < 0 ? 1.5625f : 0.5625f}));
  }
  EXPECT_TRUE(target().program.writes_position_to_memory);
}

TEST_F(Patches, SystemInputsComeOutOfTheWindowPosition) {
  // This is 2 to the 22nd. From there up to the next power of two a float still has steps of one
  // half, so the pixel centres below can be told apart.
  constexpr float ORIGIN = 4194304;
  render_state().set(StateKey::ADJUST_WINDOW_POSITION);
  const struct {
    const char* declaration;
    const char* source;
    Vector4 delivered;
    float x, y;
  } cases[] = {
      {"dcl_pixel window", "window", {-ORIGIN - 10, ORIGIN + 20, 0, 0}, 10.5f, 20.5f},
      {"dcl_pixel(0xc00) window", "window", {ORIGIN + 10, ORIGIN + 20, 0, 0}, 10, -20},
      {"dcl_pixel(0xa00) window", "window", {-10, 20, 0, 0}, 11, 21},  // The models' offsets are 1.
      {"dcl_pixel face", "face.x", {-0.0f, 1, 1, 1}, -1, -1},
      {"dcl_pixel face", "face.x", {0.0f, -1, -1, -1}, 1, 1},
      {"dcl_pixel type23#0", "type23#0", {0, 0, -0.25f, 0.75f}, 0.25f, 0.75f},
      {"dcl_pixel type24#0", "type24#0", {1, -3, 3, 1}, -1, 1},
  };
  for (const auto& [declaration, source, delivered, x, y] : cases) {
    // Whatever the program declares, the hardware's values come in through the window position.
    // For the plain window the sign of x is dropped, the origin is taken off and a half is added:
    // -ORIGIN - 10 gives 10.5. For the face the sign bit of x decides, even on a zero, and the
    // other lanes are given the opposite sign to show that they do not matter.
    environment.inputs[slot_of(Type::WINDOW_POSITION)] = delivered;
    build(std::string("ps;") + declaration + "; mov colour.xy, " + source);
    EXPECT_EQ(output(Type::PIXEL_COLOUR), (LaneValues{x, y})) << listing();
  }
}

TEST_F(Patches, KillRegionsEndTheProgramEvenAfterAReturn) {
  const char* const text = "ps; mov colour, c0; if_gt c0.x, c0.y; return; endif; mov colour, c1";
  // The condition holds, so the program returns with the alpha of c0, 0.5. The kill test must
  // still run behind that return.
  environment.constants[0] = {1, 0, 0, 0.5f};
  environment.sample = [](int, float u, float) { return Vector4{u, 0, 0, u}; };
  const auto alpha_for = [&](const Vector4& value) -> std::optional<float> {
    environment.inputs[PARAMETER_SLOT] = value;
    return results().killed ? std::nullopt : output(Type::PIXEL_COLOUR)[W];
  };

  render_state().set(StateKey::PARAM_REGISTER);
  build(text);
  // The program declares no input of its own, so this one was added for the state.
  EXPECT_EQ(count(Opcode::INPUT_DECL), 1);

  render_state().set(StateKey::PARAM_KILL);
  build(text);
  // While the second lane is positive the coverage is not applied. Once it is negative, the third
  // lane is the coordinate of a texel whose alpha scales the colour's: 0.5 times 0.5 gives 0.25,
  // and an alpha of 0 kills the pixel.
  EXPECT_EQ(alpha_for({0, 1, 0, 0}), 0.5f);
  EXPECT_EQ(alpha_for({0, -1, 0.5f, 0}), 0.25f);
  EXPECT_EQ(alpha_for({0, -1, 0, 0}), std::nullopt);
  for (const IrInstruction* branch : all(Opcode::BRANCH)) EXPECT_LE(branch->stored_compare, CompareKind::GREATER_EQUAL);

  render_state().set(StateKey::PATTERN_KILL);
  build(text);
  // Half a unit below 2 to the 22nd the pixel is killed, and half a unit above it is kept. The
  // third call has the first position again, but with other signs in the next two lanes, and is
  // kept.
  EXPECT_EQ(alpha_for({4194303.5f, 1, 1, 0}), std::nullopt);
  EXPECT_EQ(alpha_for({4194304.5f, 1, 1, 0}), 0.5f);
  EXPECT_EQ(alpha_for({4194303.5f, 0, -1, 0}), 0.5f);
  EXPECT_TRUE(target().program.generates_parameters);
}

// The coverage that decides the kill and scales the colour's alpha is the alpha of its texel, which a texture of
// alpha alone also has. A fetch that selects no channel on any lane would hand every lane the texel's first channel,
// which such a texture leaves at 0: the pixel would always be killed.
TEST_F(Patches, TheCoverageOfAPixelIsTheAlphaOfItsTexel) {
  environment.constants[0] = {1, 1, 1, 0.5f};
  // The other channels stay at 0, so a program that took its coverage from one of them would kill
  // the pixel at once.
  environment.sample = [](int, float u, float) { return Vector4{0, 0, 0, u}; };
  const auto alpha_for = [&](float coverage) -> std::optional<float> {
    environment.inputs[PARAMETER_SLOT] = {0, -1, coverage, 0};
    return results().killed ? std::nullopt : output(Type::PIXEL_COLOUR)[W];
  };
  render_state().set(StateKey::PARAM_KILL);
  build("ps; mov colour, c0");
  EXPECT_EQ(alpha_for(0.5f), 0.25f);
  EXPECT_EQ(alpha_for(0), std::nullopt);

  // The hardware alone says what such a fetch delivers.
  after_pass = [](Pass pass, ShaderUnit& unit) {
    // The hook runs after every pass, but the fetch is to be changed just once, as soon as it has
    // been built.
    if (pass != Pass::BUILD_IR) return;
    for_each_instruction(unit, [](IrInstruction& fetch) {
      if (fetch.is(Opcode::SAMPLE)) fetch.edit_fetch().select = Swizzle::replicate(SELECT_NONE);
    });
  };
  // This goes around build() and results(): the microcode alone is executed, since the evaluator's
  // answer for such a fetch would prove nothing.
  ASSERT_EQ(compile(assemble("ps; mov colour, c0")), ErrorCode::NONE);
  for (const float coverage : {0.5f, 1.0f}) {
    environment.inputs[PARAMETER_SLOT] = {0, -1, coverage, 0};
    const Execution execution = execute(result, environment);
    EXPECT_EQ(execution.error, "");
    // Even full coverage is lost, because the texel's first channel is what reaches the test.
    EXPECT_TRUE(execution.results.killed) << coverage;
  }
}

TEST_F(Patches, ColourAndFogLeaveInOneExport) {
  environment.constants[0] = {1, 2, 3, 4};
  build("ps; mov colour, c0; mov type39#0, c1");
  EXPECT_EQ(count(Opcode::EXPORT), 0);
  // Comparing the whole list shows that there is exactly one such export and that the unit's
  // record of its colour export points to it.
  EXPECT_EQ(all(Opcode::EXPORT_COLOUR_FOG), std::vector<const IrInstruction*>{unit().exports.colour});
  EXPECT_EQ(output(Type::PIXEL_COLOUR), lanes_of({1, 2, 3, 4}));
}

TEST_F(Patches, FetchesAndCombinedExportsReadOnlyPlainRegisters) {
  ShaderUnit& unit = new_unit();
  const IrInstruction& temporary = unit.new_instruction(Opcode::ADD);
  const IrInstruction& constant = unit.new_instruction(Opcode::LITERAL_DEF);
  const struct {
    Opcode reader;
    int source;
    bool is_choosy, can_write_output;
  } cases[] = {{Opcode::ADD, 1, false, true},           {Opcode::LIGHTING, 1, false, false},
               {Opcode::SAMPLE, 1, true, false},        {Opcode::INDEXED_READ, 1, true, false},
               {Opcode::INDEXED_READ, 2, false, false}, {Opcode::EXPORT_COLOUR_FOG, 2, true, true}};
  // The instructions are made without being placed in a block, because the target is asked about
  // them one pair at a time. What counts is the source as well as the opcode: an INDEXED_READ is
  // choosy about its first source and not about its second.
  for (const auto& [opcode, source, is_choosy, can_write_output] : cases) {
    const IrInstruction& reader = unit.new_instruction(opcode);
    EXPECT_TRUE(target().check_operand_legality(reader, source, temporary, false, false));
    // A plain temporary suits every reader here. With the last argument set, or with a literal in
    // its place, a choosy source refuses, so legality must be the opposite of is_choosy.
    EXPECT_NE(target().check_operand_legality(reader, source, temporary, false, true), is_choosy);
    EXPECT_NE(target().check_operand_legality(reader, source, constant, false, false), is_choosy);
    EXPECT_EQ(target().keeps_export_instruction(reader), can_write_output);
  }
}

}  // namespace
}  // namespace tessu::test
