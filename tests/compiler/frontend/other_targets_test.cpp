// What the Velkor target never reaches: other stages, memory, and the expansions of integer and resource operations.
#include <gtest/gtest.h>

#include "compiler/core/registers/integer_division.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/frontend/expansions/cube_coordinates.h"
#include "compiler/frontend/expansions/gradient_fetch.h"
#include "compiler/frontend/expansions/resource_reads.h"
#include "compiler/frontend/expansions/thread_groups.h"
#include "compiler/frontend/translator/translator.h"
#include "tests/models/ir/checked_compiler.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/ir/verifier.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;
using Integers = std::array<uint32_t, 4>;

class OtherTargets : public testing::Test, protected CheckedCompiler {
 protected:
  OtherTargets() {
    target().accepts_every_stage = true;
    target().flags.set(TargetFlag::BUFFERS_AND_ARRAYS);
  }

  ErrorCode translate(const std::string& text, const std::function<void(ShaderUnit&)>& prepare = {}) {
    const Tokens tokens = assemble(text);
    set_program(tokens);
    new_unit(ShaderKind{number_of(il::VersionToken::decode(tokens[1]).type)});
    if (prepare) prepare(unit());
    return run([&] { translate_input_shader(unit()); });
  }
  void expect_sound(const std::string& text, const std::function<void(ShaderUnit&)>& prepare = {}) {
    ASSERT_EQ(translate(text, prepare), ErrorCode::NONE) << text;
    EXPECT_EQ(verify(unit()), "") << listing();
  }

  CodeBuilder empty_program() {
    translate("ps");
    return CodeBuilder(*unit().entry().successor());
  }

  IrInstruction& only(Opcode opcode) {
    IrInstruction* found = nullptr;
    for_each_instruction(unit(), [&](IrInstruction& i) { found = i.is(opcode) ? &i : found; });
    if (count(opcode) != 1) throw std::logic_error("not exactly one such instruction in\n" + listing());
    return *found;
  }

  Integers colour(const Environment& environment = {}) {
    const Evaluation run = evaluate(unit(), environment);
    EXPECT_EQ(run.error, "") << listing();
    Integers bits{};
    for (int lane : ALL_LANES) {
      bits[lane] = bits_of(run.results.outputs.at(slot_of(il::RegisterType::PIXEL_COLOUR))[lane].value_or(0));
    }
    return bits;
  }
};

TEST_F(OtherTargets, ConstantsComeFromABuffer) {
  target().traits.constants_in_register_file = false;
  EXPECT_EQ(check("ps; def c1, 1, 2, 3, 4; mova a0, c2; mad colour, c1.wzyx, c3, c9[a0.y]", Pass::BUILD_IR), "");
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
  EXPECT_EQ(only(Opcode::MUL).source(2).value->first_definition()->literal.keys[X], LiteralKey::reference(20, 1));
  const FetchControl& control = only(Opcode::SAMPLE_LEVEL).fetch.control;
  EXPECT_EQ(std::tuple(control.magnify_filter, control.minify_filter, control.mip_filter), std::tuple(0, 1, 3));
  EXPECT_EQ(std::tuple(control.computes_level, control.level_source, control.level_bias), std::tuple(0, 2, 1));
  EXPECT_EQ(control.offsets[Z], 3);

  target().answers.splits_fetch = true;
  expect_sound("ps; ddx r0, c0; width r1, r0; kill(0x100) r1; sample_gradients colour, c0, r0, r1");
  EXPECT_EQ(count(Opcode::MUL), count(Opcode::QUERY_GRADIENTS) + 2);
}

TEST_F(OtherTargets, FloatsBecomeIntegersLaneByLane) {
  expect_sound("ps; def c0, 1.5, -2.5, 7, 9; mov r0, c0; to_int r0.xyz, r0.zxyw; mov colour.xyz, r0");
  EXPECT_EQ(count(Opcode::FLOAT_TO_INT), 3);
  EXPECT_EQ(colour(), (Integers{7, 1, static_cast<uint32_t>(-2), 0}));
}

TEST_F(OtherTargets, ArraysAreIndexed) {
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
  EXPECT_EQ(write.source(2).value->first_definition()->literal.keys[write.source(2).swizzle[X]].bits, 12u);
  EXPECT_EQ(only(Opcode::LOOP_INDEX).dest.file, RegisterFile::TRI);
  EXPECT_EQ(count(Opcode::SET_RESOURCE_INDEX), 1);
}

TEST_F(OtherTargets, PrimitivesGatherTheirVerticesOnce) {
  const auto six_vertices = [](ShaderUnit& unit) { unit.layout.primitive = InputPrimitive::TRIANGLE_WITH_NEIGHBOURS; };
  expect_sound("primitive; mov output0, input1:input5");
  EXPECT_EQ(only(Opcode::VERTEX_FETCH).fetch.input_number, 5);
  EXPECT_EQ(only(Opcode::PASS_THROUGH).dest.file, RegisterFile::MEM);

  const std::string indexed = "primitive; add output0[r0.y], input0[r0.x]:input1, input0[r0.y]:input0[r0.z + 1]";
  expect_sound(indexed, six_vertices);
  EXPECT_EQ(count(Opcode::VERTEX_GATHER), 2);
  EXPECT_FALSE(unit().physical.is_allocatable(7));
  EXPECT_EQ(translate(indexed, [](ShaderUnit& unit) { unit.physical.reserve(2); }), ErrorCode::REGISTER_TAKEN);

  expect_sound("primitive; add r0, input1:input5, input1:input5",
               [](ShaderUnit& unit) { unit.flags.set(UnitFlag::READS_PAIRED_STAGE); });
  EXPECT_EQ(only(Opcode::VERTEX_INPUT_DECL).declaration.vertex, 1);

  expect_sound("vs; mov output0[r0.x + 1], input0[r0.y]");
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.dest.file == RegisterFile::ORI; }), 1);
}

TEST_F(OtherTargets, PatchesLiveInSharedMemory) {
  const auto fork = [](ShaderUnit& unit) {
    unit.layout.phase = HullPhase::FORK;
    unit.layout.vectors_per_output_point = 2;
    unit.layout.edge_factors = {1, 3, X};
  };
  expect_sound("patch; add output2.xzw, type48#1:type48#0, type51#0[r0.x]:type51#1; mov output4.y, type49#3", fork);
  EXPECT_EQ(count(Opcode::LDS_READ), 12);
  EXPECT_EQ(only(Opcode::LDS_WRITE_PAIR).index.distance, 2);
  EXPECT_EQ(count(Opcode::LDS_WRITE), 2);
  EXPECT_EQ(count(Opcode::FACTOR_WRITE), 1);
  EXPECT_EQ(only(Opcode::BARRIER).block(), &unit().exit());

  EXPECT_EQ(translate("point; mov r0, type49#0"), ErrorCode::UNSUPPORTED);
  target().traits.lds_layout = {0, {0, X}, {0, Y}, {1, X}, {1, Y}, {1, Z}, {1, W}, {2, X}};
  expect_sound("point; add r0, type49#0, type48#1:type48#2");
}

TEST_F(OtherTargets, IntegerDivisionIsExact) {
  const Integers numerators = {100, 7, 0x7fffffff, 12345678};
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
  const Identifier identifiers[] = {
      {RegisterFile::I_TID, {3, 1, 1}, Lanes("xyz")},  {RegisterFile::T_BID, {2, 1, 0}, Lanes("xyz")},
      {RegisterFile::A_TID, {11, 4, 1}, Lanes("xyz")}, {RegisterFile::I_TIDF, {19}, Lanes("x")},
      {RegisterFile::T_BIDF, {7}, Lanes("x")},         {RegisterFile::A_TIDF, {7 * 24 + 19}, Lanes("x")}};
  constexpr int RUNNING_NUMBER_SLOT = 0;

  struct Target : TestTarget {
    using TestTarget::TestTarget;
    std::optional<InputSlot> thread_id_channel(RegisterFile file) const override {
      return answers.thread_id_channel.value_or(InputSlot{number_of(file) - number_of(RegisterFile::I_TID) + 1, {}});
    }
  };
  use_target<Target>().traits.thread_group_width = 16;
  Environment environment;
  environment.inputs[{Slot::Usage::INDEX, RUNNING_NUMBER_SLOT}] = bit_cast<Vector4>(Integers{7 * 32 + 19});
  for (const Identifier& id : identifiers) {
    environment.inputs[{Slot::Usage::INDEX, target().thread_id_channel(id.file)->index}] = bit_cast<Vector4>(id.value);
  }

  for (const ThreadIdMode mode : {ThreadIdMode::FLAT_INPUTS, ThreadIdMode::VECTOR_INPUTS, ThreadIdMode::DERIVED}) {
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

  empty_program().move({RegisterFile::EC, 0}, IrOperand(RegisterFile::T_BID, 0));
  EXPECT_EQ(count(Opcode::WINDOW_READ), 1) << "an undeclared dispatch size is read at run time";
}

TEST_F(OtherTargets, AGradientFetchGetsALevelAndSparesItsSources) {
  expect_sound("ps; dcl_sampler(=0x300); sample_gradients colour, c0, c1, c2");
  IrInstruction& fetch = only(Opcode::SAMPLE_GRADIENTS);
  const IrInstruction& lowered = lower_gradient_fetch(fetch);
  EXPECT_TRUE(lowered.is(Opcode::FETCH_LEVEL));
  EXPECT_EQ(lowered.dest.value, fetch.dest.value);
  EXPECT_EQ(count(Opcode::ADD), 4);
  EXPECT_EQ(only(Opcode::LOG2).output_scale, -1);
  for (const IrOperand& source : fetch.sources()) EXPECT_EQ(source.value->definitions.size(), 1);
}

TEST_F(OtherTargets, ResourceExpansionsAreWellFormed) {
  enable(Option::CUBE_GRADIENTS);
  target().limits.resource_record_count = 1;
  target().traits.thread_group_width = 16;
  target().answers.thread_id_channel = InputSlot{};
  CodeBuilder code = empty_program();
  const IrOperand a = code.copy(1.0f), b = code.copy(2.0f), c = code.copy(3.0f);

  expand_cube_coordinates(code, a, {b, c});
  zero_if_index_out_of_range(code, a, b, 0);
  zero_if_index_out_of_range(code, a, b, 128);
  window_lod_clamp(code, c, 1, 2);
  read_through_descriptor(code, b, 3, DescriptorNumber::OF_RESOURCE);
  code.place(make_lane_index_instruction(unit(), make_thread_mask(unit())));
  init_resource_counter(unit(), 0);

  EXPECT_EQ(verify(unit()), "") << listing();
  EXPECT_EQ(count(Opcode::MAD_IEEE), 2);
  EXPECT_EQ(count(Opcode::RESOURCE_SIZE_INDEXED), 1);
  EXPECT_EQ(count(Opcode::WINDOW_READ), 4);
  EXPECT_EQ(only(Opcode::COUNTER_ADDRESS).dest.value, unit().resources[0].counter);
}

}  // namespace
}  // namespace tessu::test
