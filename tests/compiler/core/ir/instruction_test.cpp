#include <gtest/gtest.h>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/registers/constant_registers.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/instruction_rewrites.h"
#include "tests/models/ir/hand_built_unit.h"
#include "tests/models/ir/verifier.h"

namespace tessu::test {
namespace {

using namespace compiler;

struct InstructionTest : testing::Test, HandBuiltUnit {};

TEST_F(InstructionTest, UsersStayExactThroughEveryEdit) {
  IrInstruction &a = input(0), &b = input(1), &old = add(Opcode::MOVE, ALL_LANES, {a});
  IrInstruction& sum = add(Opcode::ADD, Lanes("xy"), {a, a});
  sum.set_merge_source(old);
  output(sum);
  EXPECT_EQ(a.use_count(), 3);

  sum.insert_source(b);
  sum.change_opcode(Opcode::MAD);
  EXPECT_EQ(sum.producer(3), nullptr);
  EXPECT_EQ(sum.producer(4), &b);
  EXPECT_EQ(sum.merge_producer(), &old);

  sum.rebuild(Opcode::MOVE, {b});
  sum.remove_source(2);
  EXPECT_EQ(sum.merge_producer(), &old);
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(b.use_count(), 1);

  sum.clone().erase();
  sum.remove_merge_source();
  EXPECT_TRUE(old.is_unused());
  EXPECT_EQ(verify(unit()), "");
}

TEST_F(InstructionTest, ARewriteErasesWhatItLeavesUnreadButNeverWhatItReadsAgain) {
  IrInstruction &a = input(0), &b = input(1);
  IrInstruction& group = add(Opcode::GROUP_ADD, ALL_LANES, {a, b});
  IrInstruction& mix = add(Opcode::MIX, ALL_LANES, {{group, Swizzle("xy__")}, {a, Swizzle("__zw")}});
  IrInstruction& product = add(Opcode::MUL, ALL_LANES, {a, b});
  IrInstruction& sum = add(Opcode::ADD, ALL_LANES, {mix, product});
  output(sum);

  sum.rebuild(Opcode::ADD, {product, a});
  EXPECT_TRUE(product.is_live());
  EXPECT_FALSE(mix.is_live() || group.is_live());
  EXPECT_FALSE(unit().roots().back()->erase_if_unused());
  EXPECT_EQ(verify(unit()), "");
}

TEST_F(InstructionTest, TheSharedRewritesKeepValues) {
  IrInstruction &a = input(0), &b = input(1);
  IrOperand sum = add(Opcode::MOVE, ALL_LANES, {a});
  std::vector<IrInstruction*> groups;
  for (Opcode opcode : {Opcode::GROUP_ONE_MINUS, Opcode::GROUP_ONE_MINUS_TWICE})
    groups.push_back(&add(opcode, ALL_LANES, {-IrOperand(a)}));
  for (Opcode opcode : {Opcode::GROUP_ADD, Opcode::GROUP_SUBTRACT})
    groups.push_back(&add(opcode, ALL_LANES, {a, IrOperand(b).abs()}));
  for (IrInstruction* group : groups) sum = add(Opcode::ADD, ALL_LANES, {sum, *group});
  IrInstruction& mix = add(Opcode::MIX, ALL_LANES, {sum.with_swizzle(Swizzle("x_z_")), -IrOperand(b, Swizzle("_w_x"))});
  IrInstruction& scaled = add(Opcode::MUL, Lanes("x"), {float_literal(unit(), 3), -IrOperand(mix, Swizzle("y___"))});
  output(sum);
  output({scaled, Swizzle("xxxx")});

  EXPECT_EQ(check_rewrite([&] {
              for (IrInstruction* group : groups) lower_to_add_or_mad(*group);
              canonicalise_source_order(scaled);
              forward_through_swizzle_producer(scaled, 1, X);
            }),
            "");
  EXPECT_EQ(scaled.producer(1), &b);
  EXPECT_EQ(count(Opcode::MIX) + count(Opcode::GROUP_ADD), 0);
}

TEST_F(InstructionTest, OpcodesReadTheLanesThatTheirResultNeeds) {
  const struct {
    Opcode opcode;
    int source;
    const char* lanes;
  } cases[] = {{Opcode::MAD, 3, "y"},
               {Opcode::DOT3, 2, "xyz"},
               {Opcode::DOT2_ADD, 3, "z"},
               {Opcode::REDUCE4, 1, "xyzw"},
               {Opcode::RECIPROCAL, 1, "w"},
               {Opcode::SCALAR_ADD, 2, "x"},
               {Opcode::LIGHTING, 1, "xyw"},
               {Opcode::SAMPLE, 1, "xy"},
               {Opcode::SAMPLE_LEVEL, 1, "xyw"},
               {Opcode::SUM_OF_PRODUCTS, 6, "z"},
               {Opcode::INDEXED_WRITE, 2, "x"}};
  unit().samplers[0].dimension = TextureDimension::TEXTURE_2D;
  for (const auto& [opcode, source, lanes] : cases) {
    IrInstruction& instruction = unit().new_instruction(opcode, Lanes("y"), {});
    instruction.fetch.resource_index = 0;
    EXPECT_EQ(source_channels_read(instruction, source).bits(), Lanes(lanes).bits()) << number_of(opcode);
  }
}

TEST_F(InstructionTest, LiteralsShareDefinitionsButAReferenceIsNoValue) {
  const IrOperand wide = float_literal(unit(), 1, 0, 7, 0);
  const IrOperand narrow = float_literal(unit(), 7);
  EXPECT_EQ(narrow.producer, wide.producer);
  EXPECT_EQ(source_constant_values(-wide, ALL_LANES),
            (ChannelValues{bits_of(-1.0f), SIGN_BIT, bits_of(-7.0f), SIGN_BIT}));
  EXPECT_EQ(source_common_constant(wide, Lanes("yw")), LiteralKey::of_float(0));
  EXPECT_FALSE(source_common_constant(wide, Lanes("xy")));

  const IrOperand reference = literal_operand(unit(), LiteralKey{LiteralKind::REFERENCE, bits_of(7.0f)});
  EXPECT_NE(reference.producer, wide.producer);
  EXPECT_FALSE(source_constant(reference, X));

  wide.producer->erase();
  EXPECT_TRUE(float_literal(unit(), 7).producer->is_live());
}

struct RegisterTest : testing::Test, CheckedCompiler {};

TEST_F(RegisterTest, OnlyThePresetsKeepTheirNumberAndNothingIsPackedIntoThem) {
  ShaderUnit& unit = new_unit(ShaderKind::VERTEX);
  target().init_preset_registers(unit);
  const IrOperand three = float_literal(unit, 3), pair = float_literal(unit, 4, 5, 4, 5);
  EXPECT_EQ(three.value, pair.value);
  EXPECT_EQ(pair.swizzle, Swizzle("zyzy"));

  IrInstruction& programs_own = *unit.registers.get_register(RegisterFile::K, 1).first_definition();
  programs_own.literal.define(X, LiteralKey::of_int(9));
  unit.add_root(programs_own);
  assign_constant_registers(unit);
  EXPECT_EQ(float_literal(unit, 0.5f).value->first_definition()->dest.number, 1);
  EXPECT_GE(programs_own.dest.number, target().limits.register_window_first);
}

TEST_F(RegisterTest, NumbersFromTheProgramAreChecked) {
  const struct {
    RegisterFile file;
    int index;
    ErrorCode error;
  } cases[] = {{RegisterFile::C, 223, ErrorCode::NONE},
               {RegisterFile::C, 224, ErrorCode::FLOAT_CONSTANT_LIMIT},
               {RegisterFile::C, -1, ErrorCode::FLOAT_CONSTANT_LIMIT},
               {RegisterFile::B, -1, ErrorCode::BOOL_CONSTANT_LIMIT},
               {RegisterFile::I, 32, ErrorCode::INT_CONSTANT_LIMIT},
               {RegisterFile::SI, 16, ErrorCode::UNSUPPORTED},
               {RegisterFile::SI, -1, ErrorCode::UNSUPPORTED},
               {RegisterFile::PSB, 0, ErrorCode::UNSUPPORTED}};
  for (const auto& row : cases) {
    ShaderUnit& unit = new_unit(ShaderKind::PIXEL);
    EXPECT_EQ(run([&] { unit.registers.get_register(row.file, row.index); }), row.error)
        << regfile_info(row.file).name << row.index;
  }
}

TEST_F(RegisterTest, AnExportCopiesOutTheLanesThatWereWritten) {
  ShaderUnit& unit = new_unit(ShaderKind::PIXEL);
  for (const Destination& dest : {Destination(RegisterFile::EC, 0, Lanes("x")),
                                  Destination(RegisterFile::EC, 0, Lanes("w")), Destination(RegisterFile::EZ, 0)}) {
    bind_operands(unit.entry().append(unit.new_instruction(Opcode::MOVE, dest, {float_literal(unit, 1)})));
  }
  EXPECT_EQ(unit.exports.colour->dest.mask, WriteMask("xw"));
  EXPECT_EQ(unit.exports.depth->dest.mask, WriteMask("x"));
  EXPECT_EQ(unit.exports.colour->source(1).value->definitions.size(), 2);
}

}  // namespace
}  // namespace tessu::test
