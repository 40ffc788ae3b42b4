// What the Velkor target never reaches: other stages, memory, and the expansions of integer and resource operations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "compiler/core/flow/register_use.h"
#include "compiler/core/registers/integer_division.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/frontend/completion/implicit_operands.h"
#include "compiler/frontend/expansions/cube_coordinates.h"
#include "compiler/frontend/expansions/gradient_fetch.h"
#include "compiler/frontend/expansions/resource_reads.h"
#include "compiler/frontend/expansions/thread_groups.h"
#include "compiler/frontend/translator/translator.h"
#include "compiler/ssa/build_ssa.h"
#include "tests/models/ir/checked_compiler.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/ir/verifier.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;
using Integers = std::array<uint32_t, 4>;

// Runs the front end, or a single expansion on an empty program, for a target whose properties
// each test sets itself. The tests then check the form of the unit with count() and only(), or its
// values with colour(), which evaluates it. GoogleTest builds a new fixture for each test, so
// changes to the target do not reach the next one.
class OtherTargets : public testing::Test, protected CheckedCompiler {
 protected:
  OtherTargets() {
    target().accepts_every_stage = true;
    target().flags.set(TargetFlag::BUFFERS_AND_ARRAYS);
  }

  // The stage comes from the version token in the text. The prepare callback runs between the
  // creation of the unit and its translation, because it fills in layout and flags that the
  // translation goes by.
  ErrorCode translate(const std::string& text, const std::function<void(ShaderUnit&)>& prepare = {}) {
    const Tokens tokens = assemble(text);
    set_program(tokens);
    new_unit(ShaderKind{number_of(il::VersionToken::decode(tokens[1]).type)});
    if (prepare) prepare(unit());
    return run([&] { translate_input_shader(unit()); });
  }
  void expect_sound(const std::string& text, const std::function<void(ShaderUnit&)>& prepare = {}) {
    // A failed ASSERT returns from this helper only, and the calling test carries on with whatever
    // unit is there.
    ASSERT_EQ(translate(text, prepare), ErrorCode::NONE) << text;
    EXPECT_EQ(verify(unit()), "") << listing();
  }

  // Each call replaces the unit, so operands, layout and builders from before it belong to the old
  // one. Tests that need a layout set it after this call and before they add code.
  CodeBuilder empty_program() {
    translate("ps");
    return CodeBuilder(*unit().entry().successor());
  }

  IrInstruction& only(Opcode opcode) {
    IrInstruction* found = nullptr;
    for_each_instruction(unit(), [&](IrInstruction& i) { found = i.is(opcode) ? &i : found; });
    // The search keeps the last match, so the count is what rules out both a null result and a
    // second instruction. The exception fails the test with the listing in its message.
    if (count(opcode) != 1) throw std::logic_error("not exactly one such instruction in\n" + listing());
    return *found;
  }

  // For what the evaluator gives no meaning.
  void supply(Opcode opcode, Integers value) {
    IrInstruction& instruction = only(opcode);
    // Rebuilt in place, so that whatever reads its result now gets these bits. Lanes that stand
    // for floats have to be passed through bits_of() first.
    instruction.rebuild(Opcode::MOVE, {literal_operand(unit(), literal_keys(LiteralKind::INTEGER, value))});
  }

  IrOperand vector_in(CodeBuilder& code, const Vector4& value) {
    // The copy puts the literal into a temporary, which an expansion can write its result back to.
    return code.copy(float_literal(unit(), value[X], value[Y], value[Z], value[W]));
  }

  Vector4 float_colour(const Environment& environment = {}) { return bit_cast<Vector4>(colour(environment)); }

  Integers colour(const Environment& environment = {}) {
    const Evaluation run = evaluate(unit(), environment);
    EXPECT_EQ(run.error, "") << listing();
    Integers bits{};
    for (int lane : ALL_LANES) {
      // A lane that was not written counts as 0, so an expected 0 does not prove a write. If the
      // colour has no entry at all, at() throws.
      bits[lane] = bits_of(run.results.outputs.at(slot_of(il::RegisterType::PIXEL_COLOUR))[lane].value_or(0));
    }
    return bits;
  }
};

TEST_F(OtherTargets, ConstantsComeFromABuffer) {
  target().traits.constants_in_register_file = false;
  EXPECT_EQ(check("ps; def c1, 1, 2, 3, 4; mova a0, c2; mad colour, c1.wzyx, c3, c9[a0.y]", Pass::BUILD_IR), "");
  // c1 is defined in the program and needs no read; c2, c3 and c9[a0.y] make the three.
  EXPECT_EQ(count(Opcode::CONSTANT_BUFFER_READ), 3);
}

TEST_F(OtherTargets, TheSamplerDividesWhenNoModifierFollows) {
  target().traits.sampler_divides = true;
  EXPECT_EQ(check("ps; dcl_sampler(0); sample r0, c0_dw; sample r1, c0.yzwx_dz; sample r2, -c0_dw; sample r3, c0_dy;"
                  "mad r0, r0, r1, r2; add colour, r0, r3",
                  Pass::BUILD_IR),
            "");
  EXPECT_EQ(count(Opcode::SAMPLE_PROJECTED), 2);
}

TEST_F(OtherTargets, SamplingHeedsItsTokensAndTheRequest) {
  request.literal_registers.set(2);
  expect_sound("ps; dcl_sampler(0x2001); sample(2) r0, c0; sample_level(0x201, 0x2040011, 0x030201) colour, r0, c1");
  EXPECT_EQ(count(Opcode::SAMPLE), 0);
  EXPECT_EQ(only(Opcode::MUL).source(2).value->first_definition()->literal().keys[X], LiteralKey::reference(20, 1));
  // This reference points into the current unit, and the next expect_sound() makes a new one.
  const FetchControl& control = only(Opcode::SAMPLE_LEVEL).fetch().control;
  EXPECT_EQ(std::tuple(control.magnify_filter, control.minify_filter, control.mip_filter), std::tuple(0, 1, 3));
  EXPECT_EQ(std::tuple(control.computes_level, control.level_source, control.level_bias), std::tuple(0, 2, 1));
  // The token 0x030201 holds one offset in each byte from the lowest up, here 1, 2 and 3 for X, Y
  // and Z.
  EXPECT_EQ(control.offsets[Z], 3);

  // A multisampled surface has no depth to offset into.
  expect_sound("ps; sample_multi(0, 0, 0x030201) r0, c0; query_weights(0) colour, r0");
  const FetchControl& flat = only(Opcode::SAMPLE_MULTISAMPLED).fetch().control;
  EXPECT_EQ(std::tuple(flat.offsets[X], flat.offsets[Y], flat.offsets[Z]), std::tuple(1, 2, 0));
  EXPECT_EQ(count(Opcode::QUERY_WEIGHTS), 1);

  target().answers.splits_fetch = true;
  expect_sound("ps; ddx r0, c0; width r1, r0; kill(0x100) r1; sample_gradients colour, c0, r0, r1");
  // Only the relation is fixed: one multiplication for each query and two more besides.
  EXPECT_EQ(count(Opcode::MUL), count(Opcode::QUERY_GRADIENTS) + 2);
}

TEST_F(OtherTargets, DerivativesAreQueriedTwoLanesAtATime) {
  for (const auto& [name, wanted] : {std::pair{"ddx", Vector4{1, 2, 3, 4}}, std::pair{"ddy", Vector4{-2, -4, -6, -8}},
                                     std::pair{"width", Vector4{3, 6, 9, 12}}}) {
    expect_sound(std::string("ps; def c0, 1, 2, 3, 4;") + name + " colour, c0");
    // Each lane grows by its own value along x, and falls by twice that along y.
    for_each_instruction(unit(), [&](IrInstruction& query) {
      if (!query.is(Opcode::QUERY_GRADIENTS)) return;
      const Swizzle select = query.fetch().select;
      // A query returns the x and y derivatives of its first source lane and then those of its
      // second, which "xxyy" times (1, -2, 1, -2) imitates. Both factors take the query's own
      // swizzle so that their lanes still match. A lane of 2 gives 2 along x and -4 along y, and a
      // width of 2 + 4 = 6.
      query.rebuild(Opcode::MUL, {swizzle(query.source(1), "xxyy").swizzled(select),
                                  float_literal(unit(), 1, -2, 1, -2).swizzled(select)});
    });
    EXPECT_EQ(float_colour(), wanted) << name;
  }
}

TEST_F(OtherTargets, FloatsBecomeIntegersLaneByLane) {
  // Source and destination are the same register, so splitting the conversion must not let one
  // lane overwrite another's input. The y lane takes 1.5 from x and has to give 1, although x
  // itself becomes 7.
  expect_sound("ps; def c0, 1.5, -2.5, 7, 9; mov r0, c0; to_int r0.xyz, r0.zxyw; mov colour.xyz, r0");
  EXPECT_EQ(count(Opcode::FLOAT_TO_INT), 3);
  EXPECT_EQ(colour(), (Integers{7, 1, static_cast<uint32_t>(-2), 0}));
}

TEST_F(OtherTargets, ArraysAreIndexed) {
  // l0.x is 2, so l0.x + 3 names element 5, the one that the first mov fills. The doubled write
  // replaces only its y lane, with 2 * 6 = 12.
  expect_sound(
      "ps; dcl_array x1[8]; def l0, 0x2, 0, 0, 0; mov x1[5], c0; mov_x2 x1[l0.x + 3].y, c1; mov colour, x1[l0.x + 3]");
  Environment environment;
  environment.constants[0] = {1, 2, 3, 4};
  environment.constants[1] = {5, 6, 7, 8};
  EXPECT_EQ(colour(environment), bit_cast<Integers>(Vector4{1, 12, 3, 4}));

  expect_sound(
      "ps; mov type38#0[3], cb2[1]; loop; mov r0, x0[loop]; endloop; mov r1, type35#0[r0.x]; mov r2, cb0[r0.y]:cb4");
  const IrInstruction& write = only(Opcode::INDEXED_WRITE);
  EXPECT_TRUE(write.is_root());
  // The vector index 3 reaches the write as 12, four for each vector.
  EXPECT_EQ(write.source(2).value->first_definition()->literal().keys[write.source(2).swizzle[X]].bits, 12u);
  EXPECT_EQ(only(Opcode::LOOP_INDEX).dest.file, RegisterFile::TRI);
  EXPECT_EQ(count(Opcode::SET_RESOURCE_INDEX), 1);
}

TEST_F(OtherTargets, TheTranslationKeepsWhatTheProgramDeclares) {
  set_program(assemble("ps; dcl_sampler(3); dcl_array cb2[16]; dcl_lanes(0x26) t0; op122(5); mov colour, c0"));
  new_unit(ShaderKind::PIXEL);
  std::vector<int> samplers;
  int buffer_size = 0;
  std::array<DefaultValue, LANE_COUNT> register_defaults{};
  uint32_t opcode_122_control = 0;
  ASSERT_EQ(run([&] {
              // The record lives only inside this lambda, so what the checks need is copied out of
              // it. For the same reason the test calls run() itself instead of translate().
              const TranslationRecord record = translate_input_shader(unit());
              for (int sampler : record.declared_samplers) samplers.push_back(sampler);
              buffer_size = record.constant_buffer_sizes[2];
              register_defaults = record.register_defaults;
              opcode_122_control = record.opcode_122_control;
            }),
            ErrorCode::NONE);

  EXPECT_EQ(samplers, std::vector<int>{3});
  EXPECT_EQ(buffer_size, 16);
  using Default = DefaultValue;
  // 0x26 gives each lane two bits from the lowest up: 2, 1, 2 and 0, which stand for ONE, ZERO,
  // ONE and UNDEFINED.
  EXPECT_EQ(register_defaults, (std::array{Default::ONE, Default::ZERO, Default::ONE, Default::UNDEFINED}));
  // Only a temporary's declaration says what its unwritten lanes read.
  EXPECT_EQ(unit().temporary_defaults, (std::array<Default, LANE_COUNT>{}));
  EXPECT_EQ(opcode_122_control, 5u);
}

TEST_F(OtherTargets, PrimitivesGatherTheirVerticesOnce) {
  const auto six_vertices = [](ShaderUnit& unit) { unit.layout.primitive = InputPrimitive::TRIANGLE_WITH_NEIGHBOURS; };
  expect_sound("primitive; mov output0, input1:input5");
  EXPECT_EQ(only(Opcode::VERTEX_FETCH).fetch().input_number, 5);
  EXPECT_EQ(only(Opcode::PASS_THROUGH).dest.file, RegisterFile::MEM);

  const std::string indexed = "primitive; add output0[r0.y], input0[r0.x]:input1, input0[r0.y]:input0[r0.z + 1]";
  expect_sound(indexed, six_vertices);
  EXPECT_EQ(count(Opcode::VERTEX_GATHER), 2);
  EXPECT_FALSE(unit().physical.is_allocatable(7));
  // The translation needs particular registers, so one that is reserved beforehand ends in an
  // error and not in a move to another register.
  EXPECT_EQ(translate(indexed, [](ShaderUnit& unit) { unit.physical.reserve(2); }), ErrorCode::REGISTER_TAKEN);

  expect_sound("primitive; add r0, input1:input5, input1:input5",
               [](ShaderUnit& unit) { unit.flags.set(UnitFlag::READS_PAIRED_STAGE); });
  // Through only(), this also checks that an operand read twice is declared once.
  EXPECT_EQ(only(Opcode::VERTEX_INPUT_DECL).declaration().vertex, 1);

  expect_sound("vs; mov output0[r0.x + 1], input0[r0.y]");
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.dest.file == RegisterFile::ORI; }), 1);
}

// Patch 1 of 4. Each has 3 input points of 32 bytes, 2 output points of 48 and 5 constants, so that its parts begin at
// 96, at 384 + 96, and at 768 + 80.
TEST_F(OtherTargets, PatchesLiveInSharedMemory) {
  target().traits.lds_layout = {0, {0, X}, {0, Y}, {1, X}, {1, Y}, {1, Z}, {1, W}, {2, X}};
  const LdsLayout& words = target().traits.lds_layout;
  Environment environment;
  // The strides and bases fit together: 3 points of 32 bytes make 96, 4 such patches end at 384, 4
  // patches of 2 points of 48 bytes end at 768, and 5 constants of 16 bytes make 80.
  for (const auto& [word, value] : {std::pair{words.element_stride, 32},
                                    {words.patch_count, 4},
                                    {words.patch_stride, 96},
                                    {words.patch_base, 384},
                                    {words.patch_constant_stride, 80},
                                    {words.patch_constant_base, 768},
                                    {words.domain_element_stride, 48}}) {
    // The layout words are integers, so their bits are stored in the float lanes unconverted.
    environment.constants[word.offset][word.channel] = bit_cast<float>(value);
  }
  environment.inputs[{Slot::Usage::INDEX, 0}] = bit_cast<Vector4>(Integers{0, 1, 1, 2000});

  using Writes = std::vector<std::tuple<int, int, float>>;
  const auto writes_of = [&](HullPhase phase, const std::string& text) {
    expect_sound("patch; def l0, 0x1, 0, 0, 0; def c9, 5, 6, 7, 8;" + text, [&](ShaderUnit& unit) {
      StageLayout& layout = unit.layout;
      layout.phase = phase;
      layout.domain = PatchDomain::TRIANGLES;
      layout.input_points = 3;
      layout.output_points = 2;
      layout.vectors_per_output_point = 3;
      layout.patch_constant_vectors = 5;
      // Outputs 1 to 3 hold the edge factors in x and output 4 the inside factor in y; the text
      // for the JOIN phase writes to both kinds.
      layout.edge_factors = {1, 3, X};
      layout.inside_factors = {4, 4, Y};
      CodeBuilder(unit.entry()).move({RegisterFile::M_RSC, 0}, 1);  // The output point.
    });
    // The one barrier has to stand in the exit block, behind the writes of the whole program.
    EXPECT_EQ(only(Opcode::BARRIER).block(), &unit().exit());
    const Evaluation run = evaluate(unit(), environment);
    EXPECT_EQ(run.error, "");
    Writes writes;
    // For memory, place.vertex is the byte address. The expected lists follow the order of this
    // walk: the factor stream first, then the shared one, each by rising address.
    for (const auto& [place, lanes] : run.results.memory) writes.emplace_back(place.stream, place.vertex, *lanes[X]);
    return writes;
  };
  const auto shared = [](int address, float value) { return std::tuple(SHARED_STREAM, address, value); };
  const auto factor = [](int address, float value) { return std::tuple(FACTOR_STREAM, address, value); };

  // Memory that was not written reads as its own address, which makes a load show where it went.
  // Vertex 2, input 1 lies at 96 + 2 * 32 + 16 = 176. Output 1 of point 1 goes to 384 + 96 + 48 +
  // 16 = 544, with z and w at 8 and 12 bytes beyond.
  EXPECT_EQ(writes_of(HullPhase::CONTROL_POINTS, "mov output1.xzw, input2:input0[l0.x]"),
            (Writes{shared(544, 176), shared(552, 184), shared(556, 188)}));
  // Point 1, vector 2 of the patch's outputs lies at 480 + 48 + 32 = 560. The y lane of constant 3
  // lies at 848 + 48 + 4 = 900.
  EXPECT_EQ(writes_of(HullPhase::FORK, "mov output0.x, type51#0[l0.x]:type51#2; mov output0.y, type49#3"),
            (Writes{shared(848, 560), shared(852, 900)}));
  // Factors are written twice, as patch constants and to the factor stream. There each patch takes
  // four words, so patch 1 starts at 2000 + 16; the second edge factor follows at 2020 and the
  // inside factor, after three edges, at 2028. As a constant, output 2 goes to 848 + 32 = 880.
  EXPECT_EQ(writes_of(HullPhase::JOIN, "mov output0[l0.x + 1].x, c9; mov output4.y, c9; mov output3.z, c9"),
            (Writes{factor(2020, 5), factor(2028, 6), shared(880, 5), shared(904, 7), shared(916, 6)}));

  expect_sound("point; mov position.x, type49#1; mov position.y, type48#1:type48#2");
  EXPECT_EQ(evaluate(unit(), environment).results.outputs[{Slot::Usage::POSITION}], (LaneValues{864, 564}));
  target().traits.lds_layout.patch_base.channel = SELECT_NONE;
  // Without a channel for patch_base there is no address to work out, so the translation has to
  // refuse the read.
  EXPECT_EQ(translate("point; mov r0, type49#0"), ErrorCode::UNSUPPORTED);
}

TEST_F(OtherTargets, IntegerDivisionIsExact) {
  const Integers numerators = {100, 7, 0x7fffffff, 12345678};
  // The second lane divides by zero, for which both the quotient and the remainder are all ones.
  // In the third, 0x7fffffff is 3 * 0x2aaaaaaa + 1.
  const Integers denominators = {7, 0, 3, 12345678};
  for (const DivisionResult wanted : {DivisionResult::QUOTIENT, DivisionResult::REMAINDER}) {
    CodeBuilder code = empty_program();
    const auto literal = [&](Integers values) {
      return literal_operand(unit(), literal_keys(LiteralKind::INTEGER, values));
    };
    const IrOperand result = code.temporary();
    expand_integer_division(code, into(result), literal(numerators), literal(denominators), wanted);
    // What the expansion has worked out, not what its last instruction stands for.
    code.move({RegisterFile::EC, 0}, result.value->first_definition()->source(3));
    EXPECT_EQ(colour(),
              wanted == DivisionResult::QUOTIENT ? (Integers{14, ~0u, 0x2aaaaaaa, 1}) : (Integers{2, ~0u, 1, 0}));
  }
}

// Thread (3, 1, 1) of group (2, 1, 0), in groups of 4 x 3 x 2 and a dispatch of 5 x 2.
TEST_F(OtherTargets, ThreadIdentifiersAgreeInEveryMode) {
  struct Identifier {
    RegisterFile file;
    Integers value;
    Lanes lanes;
  };
  // The rows describe the same thread. Along x it is 2 * 4 + 3 = 11 in the whole dispatch; within
  // its group it is 1 * 12 + 1 * 4 + 3 = 19, and its group is 1 * 5 + 2 = 7.
  const Identifier identifiers[] = {
      {RegisterFile::I_TID, {3, 1, 1}, Lanes("xyz")},  {RegisterFile::T_BID, {2, 1, 0}, Lanes("xyz")},
      {RegisterFile::A_TID, {11, 4, 1}, Lanes("xyz")}, {RegisterFile::I_TIDF, {19}, Lanes("x")},
      {RegisterFile::T_BIDF, {7}, Lanes("x")},         {RegisterFile::A_TIDF, {7 * 24 + 19}, Lanes("x")}};
  constexpr int RUNNING_NUMBER_SLOT = 0;

  struct Target : TestTarget {
    using TestTarget::TestTarget;
    std::optional<InputSlot> thread_id_channel(RegisterFile file) const override {
      // Each identifier gets a slot by its distance from I_TID, plus 1 to keep slot 0 free for the
      // running number. Once an answer is set, it holds for every file.
      return answers.thread_id_channel.value_or(InputSlot{number_of(file) - number_of(RegisterFile::I_TID) + 1, {}});
    }
  };
  use_target<Target>().traits.thread_group_width = 16;
  Environment environment;
  // The running number counts whole multiples of the group width: 24 threads round up to 32 at a
  // width of 16, so group 7 starts at 7 * 32.
  environment.inputs[{Slot::Usage::INDEX, RUNNING_NUMBER_SLOT}] = bit_cast<Vector4>(Integers{7 * 32 + 19});
  // The slots have to be filled before an answer is set below, since from then on every file would
  // name slot 0.
  for (const Identifier& id : identifiers) {
    environment.inputs[{Slot::Usage::INDEX, target().thread_id_channel(id.file)->index}] = bit_cast<Vector4>(id.value);
  }

  for (const ThreadIdMode mode : {ThreadIdMode::FLAT_INPUTS, ThreadIdMode::VECTOR_INPUTS, ThreadIdMode::DERIVED}) {
    // The answer stays set from here on, which is why DERIVED comes last in the list.
    if (mode == ThreadIdMode::DERIVED) target().answers.thread_id_channel = InputSlot{RUNNING_NUMBER_SLOT, {}};
    for (const Identifier& id : identifiers) {
      CodeBuilder code = empty_program();
      unit().layout.group_size = {4, 3, 2};
      unit().layout.dispatch_size = {5, 2, 1};
      unit().layout.thread_id_mode = mode;
      code.move({RegisterFile::EC, 0, id.lanes}, IrOperand(id.file, 0));
      EXPECT_EQ(colour(environment), id.value) << regfile_info(id.file).name << " in mode " << +number_of(mode);
    }
  }

  // An undeclared dispatch size is read at run time, and a group of one row has nothing to split.
  target().answers.thread_id_channel.reset();
  environment.inputs[{Slot::Usage::ELEMENT, target().traits.thread_id_fetch_word}] = bit_cast<Vector4>(Integers{5, 2});
  // With 5 groups in a row, group 7 splits into 7 % 5 = 2 and 7 / 5 = 1, and (2, 1) joins back
  // into 7. The group of 24 x 1 x 1 keeps thread 19 in x.
  const std::tuple<ThreadIdMode, RegisterFile, Integers> undeclared[] = {
      {ThreadIdMode::FLAT_INPUTS, RegisterFile::T_BID, {2, 1}},
      {ThreadIdMode::VECTOR_INPUTS, RegisterFile::T_BIDF, {7, 7}},
      {ThreadIdMode::FLAT_INPUTS, RegisterFile::I_TID, {19, 0}}};
  for (const auto& [mode, file, value] : undeclared) {
    CodeBuilder code = empty_program();
    unit().layout.group_size = {24, 1, 1};
    unit().layout.thread_id_mode = mode;
    code.move({RegisterFile::EC, 0, Lanes("xy")}, IrOperand(file, 0));
    EXPECT_EQ(colour(environment), value) << regfile_info(file).name;
  }
}

// Thread (3, 1, 1) of group 7, in groups of 4 x 3 x 2.
TEST_F(OtherTargets, TheDivisionsOfAThreadIdentifierAreLowered) {
  target().answers.thread_id_channel = InputSlot{};
  Environment environment;
  // No group width is set here, so the groups follow each other without padding: 7 * 24 + 19 =
  // 187, from which 187 / 24 gives the group and 187 % 24 the thread.
  environment.inputs[{Slot::Usage::INDEX, 0}] = bit_cast<Vector4>(Integers{7 * 24 + 19});

  for (const bool by_constants : {true, false}) {
    by_constants ? enable(Option::DIVISION_BY_CONSTANTS) : disable(Option::DIVISION_BY_CONSTANTS);
    CodeBuilder code = empty_program();
    unit().layout.group_size = {4, 3, 2};
    code.move({RegisterFile::EC, 0, Lanes("xyz")}, IrOperand(RegisterFile::I_TID, 0));
    code.move({RegisterFile::EC, 0, Lanes("w")}, splat({RegisterFile::T_BIDF, 0}, X));
    // Implicit operands come first so that the register use computed next can include them before
    // the SSA form is built.
    add_implicit_operands(unit());
    compute_block_register_use(unit());
    ASSERT_EQ(run([&] { build_ssa(unit()); }), ErrorCode::NONE);
    EXPECT_EQ(count(Opcode::UINT_DIVIDE) + count(Opcode::UINT_REMAINDER), 0) << listing();
    EXPECT_EQ(colour(environment), (Integers{3, 1, 1, 7})) << listing();
  }
}

TEST_F(OtherTargets, AGradientFetchGetsTheLevelOfItsLongerGradient) {
  // In texels, the gradients are (2, 0, 0) and (0, 4, 3) times this.
  const std::string fetch = "def c1, 0.25, 0, 0, 9; def c2, 0, 1, 1.5, 9; sample_gradients colour, c1, c1, c2";
  // In one dimension the lengths are 2 and 0, so the level is log2(2) = 1. The second dimension
  // brings in the 4, for level 2, and the third makes the longer gradient sqrt(16 + 9) = 5.
  for (const auto& [dimension, level] : {std::pair{"0x100", 1.0f}, {"0x200", 2.0f}, {"0x300", std::log2(5.0f)}}) {
    expect_sound(std::string("ps; dcl_sampler(=") + dimension + ");" + fetch);
    IrInstruction& original = only(Opcode::SAMPLE_GRADIENTS);
    IrInstruction& lowered = lower_gradient_fetch(original);
    EXPECT_TRUE(lowered.is(Opcode::FETCH_LEVEL));
    for (const IrOperand& source : original.sources()) EXPECT_EQ(source.value->definitions.size(), 1);

    // The size query is created by the lowering, so it can only be supplied after it.
    supply(Opcode::RESOURCE_SIZE, {8, 4, 2, 1});
    // The fetch is replaced by its own address operand, which holds the coordinate in x and the
    // level in w.
    lowered.rebuild(Opcode::MOVE, {lowered.source(1)});
    EXPECT_EQ(float_colour()[X], 0.25f);
    EXPECT_FLOAT_EQ(float_colour()[W], level) << dimension;
  }
}

TEST_F(OtherTargets, GradientsAreProjectedOntoEachFaceOfACube) {
  enable(Option::CUBE_GRADIENTS);
  // By face: (s, t, major) of a vector.
  using Face = Vector4 (*)(const Vector4&);
  // Indexed by the face number that the CUBE result supplies in its last lane, so the order of the
  // entries matters.
  const Face faces[] = {[](const Vector4& v) {
                          return Vector4{-v[Z], -v[Y], v[X]};
                        },
                        [](const Vector4& v) {
                          return Vector4{v[X], v[Z], v[Y]};
                        },
                        [](const Vector4& v) {
                          return Vector4{v[X], -v[Y], v[Z]};
                        },
                        [](const Vector4& v) {
                          return Vector4{v[Z], -v[Y], -v[X]};
                        },
                        [](const Vector4& v) {
                          return Vector4{v[X], -v[Z], -v[Y]};
                        },
                        [](const Vector4& v) {
                          return Vector4{-v[X], -v[Y], -v[Z]};
                        }};
  constexpr float S = 0.5f, T = -1, MAJOR = 2;
  constexpr Vector4 GRADIENT = {1, 3, 8, 0};
  for (uint32_t face = 0; face < std::size(faces); ++face) {
    CodeBuilder code = empty_program();
    const IrOperand gradient = vector_in(code, GRADIENT);
    // The direction can be 0 because the CUBE result is supplied below. The gradient is rewritten
    // in place.
    expand_cube_coordinates(code, code.copy(0.0f), {gradient});
    code.move({RegisterFile::EC, 0, Lanes("xy")}, gradient);
    // The lanes are t, s, twice the major axis and the face.
    supply(Opcode::CUBE, {bits_of(T), bits_of(S), bits_of(2 * MAJOR), face});

    const auto [ds, dt, d_major, unused] = faces[face](GRADIENT);
    const auto slope = [d = d_major](float minor, float d_minor) {
      // The quotient rule for minor / (2 * major). On face 0 the gradient becomes (-8, -3, 1), so
      // s changes by (-8 * 2 - 0.5 * 1) / 8 = -2.0625. Division by 8 is exact in binary, which
      // allows the comparison for equality.
      return (d_minor * MAJOR - minor * d) / (2 * MAJOR * MAJOR);
    };
    EXPECT_EQ(float_colour(), (Vector4{slope(S, ds), slope(T, dt)})) << "face " << face;
  }
}

TEST_F(OtherTargets, ReadsKeepWithinTheirResource) {
  // An array that reports no slices has one.
  for (const auto& [slice, slices, kept] : {std::tuple{2, 3u, 7.0f}, {3, 3u, 0.0f}, {0, 0u, 7.0f}}) {
    CodeBuilder code = empty_program();
    const IrOperand value = code.copy(7.0f);
    zero_if_index_out_of_range(code, value, code.copy(slice), 0);
    code.move({RegisterFile::EC, 0}, value);
    // The slice count is the third lane; the 9s would let a read of a wrong lane pass as in range
    // for slice 3.
    supply(Opcode::RESOURCE_SIZE, {9, 9, slices, 9});
    EXPECT_EQ(float_colour()[X], kept);
  }

  // A bias of 1, bounds of 2 and 6, and 5 levels from level 3.
  target().traits.lod_window_state = 0;
  target().answers.resource_window.state = 1;
  Environment environment;
  environment.inputs[{Slot::Usage::ELEMENT, 0}] = {1, 2, 6};
  environment.inputs[{Slot::Usage::ELEMENT, 1}] = {0, 3};
  // A level of 3 becomes 3 + 1 - 3 = 1 and is raised to the lower bound 2. A level of 7 becomes 5,
  // which the upper bound of 6 admits, but the last of 5 levels is 4.
  for (const auto& [wanted, clamped] : {std::pair{3.0f, 2.0f}, {5.0f, 3.0f}, {7.0f, 4.0f}}) {
    CodeBuilder code = empty_program();
    const IrOperand level = code.copy(wanted);
    window_lod_clamp(code, level, 1, 2);
    code.move({RegisterFile::EC, 0, Lanes("xy")}, level);
    supply(Opcode::RESOURCE_SIZE, {9, 9, 9, 5});
    // Only x is clamped; y shows the level with just the bias and the base level applied.
    EXPECT_EQ(float_colour(environment), (Vector4{clamped, wanted - 2}));
  }
}

TEST_F(OtherTargets, ResourceExpansionsAreWellFormed) {
  target().limits.resource_record_count = 1;
  target().traits.thread_group_width = 16;
  target().answers.thread_id_channel = InputSlot{};
  CodeBuilder code = empty_program();
  const IrOperand a = code.copy(1.0f), b = code.copy(2.0f);

  zero_if_index_out_of_range(code, a, b, 128);
  read_through_descriptor(code, b, 3, DescriptorNumber::OF_RESOURCE);
  code.place(make_lane_index_instruction(unit(), make_thread_mask(unit())));
  init_resource_counter(unit(), 0);

  EXPECT_EQ(verify(unit()), "") << listing();
  // Index 128 needs the indexed form of the size query, where index 0 in the test above gives the
  // plain one.
  EXPECT_EQ(count(Opcode::RESOURCE_SIZE_INDEXED), 1);
  EXPECT_EQ(count(Opcode::WINDOW_READ), 2);
  // The address has to define the very value that the resource record keeps as its counter, or
  // later uses would read another one.
  EXPECT_EQ(only(Opcode::COUNTER_ADDRESS).dest.value, unit().resources[0].counter);
}

}  // namespace
}  // namespace tessu::test
