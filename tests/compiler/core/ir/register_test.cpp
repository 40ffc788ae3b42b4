// What naming a register sets in motion, and the literals that registers hold.
#include <gtest/gtest.h>

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/constant_registers.h"
#include "compiler/core/registers/literal_pool.h"
#include "tests/models/ir/checked_compiler.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

struct RegisterTest : testing::Test, CheckedCompiler {};

TEST_F(RegisterTest, OnlyThePresetsKeepTheirNumberAndNothingIsPackedIntoThem) {
  ShaderUnit& unit = new_unit(ShaderKind::VERTEX);
  target().init_preset_registers(unit);
  // Both literals share one register. The swizzle zyzy reads 4 from z and 5 from y, so the
  // repeated pair takes no further lanes.
  const IrOperand three = float_literal(unit, 3), pair = float_literal(unit, 4, 5, 4, 5);
  EXPECT_EQ(three.value, pair.value);
  EXPECT_EQ(pair.swizzle, Swizzle("zyzy"));

  // Index 1 is also the number that the preset holding 0.5 must keep. The program's register
  // therefore has to move into the register window, and the 9 defined here must not turn up in the
  // preset.
  IrInstruction& programs_own = *unit.registers.get_register(RegisterFile::K, 1).first_definition();
  programs_own.edit_literal().define(X, LiteralKey::of_int(9));
  unit.add_root(programs_own);
  assign_constant_registers(unit);
  EXPECT_EQ(float_literal(unit, 0.5f).value->first_definition()->dest.number, 1);
  EXPECT_GE(programs_own.dest.number, target().limits.register_window_first);
}

TEST_F(RegisterTest, NumbersFromTheProgramAreChecked) {
  // The C rows sit on both sides of the limit: 223 is the last index accepted for a pixel shader
  // and 224 the first refused. Negative indices get the same error as those that are too large.
  // PSB is refused even at index 0, so its error is not about range.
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
    // A new unit for each row keeps registers and errors of one case out of the next.
    ShaderUnit& unit = new_unit(ShaderKind::PIXEL);
    EXPECT_EQ(run([&] { unit.registers.get_register(row.file, row.index); }), row.error)
        << regfile_info(row.file).name << row.index;
  }
}

TEST_F(RegisterTest, EachClassGivesItsRegistersTheirHardwareNumber) {
  // For A and CF_INDEX the number of the register file is added in units of 65536, above the
  // index, so A 3 and another file's 3 stay distinct. CBI and LOOP use the index as it is. The
  // remaining files ignore the index and count: CLI 7 gets 0, CLI 2 gets 1, and asking for CLI 7
  // again finds the register already numbered 0.
  const struct {
    RegisterFile file;
    int index;
    int hardware_number;
  } cases[] = {{RegisterFile::A, 3, 3 + number_of(RegisterFile::A) * 65536},
               {RegisterFile::CF_INDEX, 0, number_of(RegisterFile::CF_INDEX) * 65536},
               {RegisterFile::CBI, 5, 5},
               {RegisterFile::LOOP, 2, 2},
               // Counted per kind, in order of creation; the outputs by loop counter and by index are one kind.
               {RegisterFile::CLI, 7, 0},
               {RegisterFile::CLI, 2, 1},
               {RegisterFile::CLI, 7, 0},
               {RegisterFile::OLI, 4, 0},
               {RegisterFile::ORI, 0, 1},
               {RegisterFile::VLI, 9, 0},
               {RegisterFile::TRI, 6, 0},
               {RegisterFile::TRI, 1, 1}};
  // One table serves all rows, and their order matters: ORI 0 gets 1 because OLI 4 has already
  // taken 0 from the count they share.
  RegisterTable& registers = new_unit(ShaderKind::PIXEL).registers;
  for (const auto& row : cases) {
    EXPECT_EQ(registers.get_register(row.file, row.index).hardware_number, row.hardware_number)
        << regfile_info(row.file).name << row.index;
  }
}

TEST_F(RegisterTest, AnExportCopiesOutTheLanesThatWereWritten) {
  ShaderUnit& unit = new_unit(ShaderKind::PIXEL);
  for (const Destination& dest : {Destination(RegisterFile::EC, 0, Lanes("x")),
                                  Destination(RegisterFile::EC, 0, Lanes("w")), Destination(RegisterFile::EZ, 0)}) {
    bind_operands(unit.entry().append(unit.new_instruction(Opcode::MOVE, dest, {float_literal(unit, 1)})));
  }
  // The mask is the union of the two colour writes; y and z were not written and stay out of it.
  EXPECT_EQ(unit.exports.colour->dest.mask, WriteMask("xw"));
  // The depth destination names no lanes, yet x alone is exported.
  EXPECT_EQ(unit.exports.depth->dest.mask, WriteMask("x"));
  // Both moves define the one value that the export reads, rather than each having an export of
  // its own.
  EXPECT_EQ(unit.exports.colour->source(1).value->definitions.size(), 2);
}

TEST_F(RegisterTest, WhatIsReadBeforeItIsWrittenIsDeclaredInEntry) {
  ShaderUnit& unit = new_unit(ShaderKind::VERTEX);
  unit.flags.set(UnitFlag::LINKED);
  // Asks for the operand twice: the first call may create the declaration, the second must return
  // that same instruction. Being in the entry block, the definition comes before its readers
  // wherever they are.
  const auto declared = [&](RegisterFile file, int index) -> const IrInstruction& {
    const IrInstruction& definition = *constant_register_operand(unit, file, index).producer;
    EXPECT_TRUE(definition.is_live() && definition.block()->is_entry() && definition.dest.file == file);
    EXPECT_EQ(constant_register_operand(unit, file, index).producer, &definition);
    return definition;
  };
  EXPECT_EQ(declared(RegisterFile::VX, 3).declaration().index, 3);
  EXPECT_TRUE(declared(RegisterFile::SR, 0).is(Opcode::ARRAY_DECL));
  EXPECT_TRUE(declared(RegisterFile::G, 2).has(InstructionFlag::FIXED_DESTINATION));

  for (uint32_t word : {10, 11, 12, 13, 14, 15}) unit.immediate_constants.push_back(word);
  const auto words = [&](int index) {
    return *source_constant_values(constant_register_operand(unit, RegisterFile::ICB, index), ALL_LANES);
  };
  // Each index covers four words, so index 1 starts at the fifth. Only 14 and 15 are left there,
  // and the lanes past the end read as 0.
  EXPECT_EQ(words(1), (ChannelValues{14, 15, 0, 0}));
  // Four times this index does not fit in 32 bits, so the bounds check must not be fooled by a
  // wrapped product.
  EXPECT_EQ(words(INT32_MAX), ChannelValues{});
  EXPECT_EQ(words(-1), ChannelValues{});

  IrInstruction& count = *unit.registers.get_register(RegisterFile::I, 4).first_definition();
  count.edit_literal().define(X, LiteralKey::of_int(7));
  // The value 7 has to outlive its erased definition: the next request must yield a live
  // declaration that carries it again.
  count.erase();
  EXPECT_EQ(declared(RegisterFile::I, 4).literal().keys[X], LiteralKey::of_int(7));
}

TEST_F(RegisterTest, TheThirdCoordinateOfADomainPointIsWhatTheOthersLeave) {
  // The point's first two coordinates come from lanes z and w of input register 1.
  target().traits.domain_register = {1, Swizzle("zwxx")};
  ASSERT_EQ(compile_until(Pass::ELIMINATE_DEAD_CODE, assemble("ps; mov colour, type50#0.xyzz")), ErrorCode::NONE);
  Environment environment;
  // The third coordinate is 1 - 0.125 - 0.5 = 0.375, and .xyzz shows it twice. The 9s fill the
  // lanes that must not be read.
  environment.inputs[{Slot::Usage::INDEX, 1}] = {9, 9, 0.125f, 0.5f};
  EXPECT_EQ(evaluate(unit(), environment).results.outputs.at({Slot::Usage::PIXEL_COLOUR, 0}),
            lanes_of({0.125f, 0.5f, 0.375f, 0.375f}))
      << listing();
}

TEST_F(RegisterTest, ThreadIdentifiersSuitASingleRowAndADispatchOfUnknownSize) {
  using Integers = std::array<uint32_t, LANE_COUNT>;
  target().answers.thread_id_channel = InputSlot{};
  Environment environment;
  // The integers travel as raw bits in float lanes, and bits_of() turns the result back; a numeric
  // conversion would change them.
  environment.inputs[{Slot::Usage::INDEX, 0}] = bit_cast<Vector4>(Integers{2, 1, 3});
  environment.inputs[{Slot::Usage::ELEMENT, target().traits.thread_id_fetch_word}] = bit_cast<Vector4>(Integers{5, 2});
  const auto identifier = [&](RegisterFile file, ThreadIdMode mode, int lane) {
    // Each call builds its own unit, so the thread id mode of one call does not carry over to the
    // next. From here on unit() means the new one.
    new_unit().layout.thread_id_mode = mode;
    unit().layout.group_size = {4, 1, 1};
    add_edge(unit().entry(), unit().exit());
    CodeBuilder(unit().entry()).move({RegisterFile::EC, 0}, unit().registers.get_register(file, 0));
    return bits_of(*evaluate(unit(), environment).results.outputs.at({Slot::Usage::PIXEL_COLOUR, 0})[lane]);
  };
  EXPECT_EQ(identifier(RegisterFile::I_TID, ThreadIdMode::FLAT_INPUTS, X), 2u);
  // The input holds 1 in y, but a group of size 4, 1, 1 has a single row, so y must be 0.
  EXPECT_EQ(identifier(RegisterFile::I_TID, ThreadIdMode::FLAT_INPUTS, Y), 0u);
  // Flattens the identifier 2, 1, 3 as x + y * 5 + z * 5 * 2 = 37. The sizes 5 and 2 come from the
  // ELEMENT input, not from the group size in the layout.
  EXPECT_EQ(identifier(RegisterFile::T_BIDF, ThreadIdMode::VECTOR_INPUTS, X), 2u + 1 * 5 + 3 * 5 * 2);
}

TEST_F(RegisterTest, AVertexOutputIsForwardedOnceAndOnlyWhereTheTargetWantsIt) {
  Register& output = new_unit(ShaderKind::VERTEX).registers.get_register(RegisterFile::PIVO, 2);
  // Asked before the trait is set. The refusal must not be remembered, as the same request
  // succeeds further down.
  EXPECT_EQ(output.forward_to_output(RegisterFile::VPA, 0), nullptr);

  target().traits.forwards_input_to_output = true;
  // With the trait on, the destination still decides: EP is not forwarded to.
  EXPECT_EQ(output.forward_to_output(RegisterFile::EP, 0), nullptr);
  const IrInstruction* const forward = output.forward_to_output(RegisterFile::VPA, 0);
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->source(1).value, &output.component_view(ALL_LANES));
  EXPECT_EQ(unit().exports.viewport_index, forward);
  // Repeating a request returns the existing instruction instead of adding a second write to the
  // same output.
  EXPECT_EQ(output.forward_to_output(RegisterFile::VPA, 0), forward);
  EXPECT_NE(output.forward_to_output(RegisterFile::CLD, 0), forward);
}

TEST_F(RegisterTest, AGeometryProgramSendsEachWriteOnAtOnce) {
  target().accepts_every_stage = true;
  CodeBuilder code(new_unit(ShaderKind::GEOMETRY).entry());
  for (const Lanes lanes : {Lanes("xy"), Lanes("w")}) {
    const IrInstruction& write = code.move({RegisterFile::INTEX, 3, lanes}, 1.0f);
    // Looked up straight after the move, before more code is added, so the write must already have
    // been passed on. The xy and w writes each get their own instruction with just their own
    // lanes.
    const IrInstruction& sent = *write.next();
    ASSERT_TRUE(sent.is(Opcode::PASS_THROUGH)) << listing();
    EXPECT_EQ(sent.source(1).value, write.dest.value);
    EXPECT_TRUE(sent.written_lanes() == lanes && sent.dest.file == RegisterFile::MEM && sent.declaration().index == 3);
  }
}

TEST_F(RegisterTest, TheStagesOfAPairKeepTheirRegistersApart) {
  shader_compiler().compiles_stage_pair = true;
  RegisterTable& registers = new_unit(ShaderKind::VERTEX).registers;
  registers.pivo_position_index = 3;
  registers.paired_literal_base = 4;
  // The index named as the position turns into an EP register. Other PIVO indices are shifted,
  // here from 1 to 33.
  EXPECT_EQ(registers.get_register(RegisterFile::PIVO, 3).file, RegisterFile::EP);
  EXPECT_EQ(registers.get_register(RegisterFile::PIVO, 1).index, 33);

  unit().flags.set(UnitFlag::READS_PAIRED_STAGE);
  // When the unit reads the paired stage, index 2 moves to 7, beyond the base of 4, while a
  // negative index is left alone.
  EXPECT_EQ(registers.get_register(RegisterFile::K, 2).index, 7);
  EXPECT_EQ(registers.get_register(RegisterFile::K, -2).index, -2);
}

TEST_F(RegisterTest, AReferenceIsLoadedFromWhereTheDriverWillPutIt) {
  const Tokens scaled_fetch = assemble("ps; dcl_pixel t0; dcl_sampler(0x2000); sample(0) colour, t0");
  target().traits.constants_in_register_file = false;
  target().traits.literals_in_constant_buffer = true;
  target().traits.constant_buffer_register = 0;
  // The next run differs from this one only in a constant buffer count of 1, so that limit is what
  // decides between the error and success.
  EXPECT_EQ(compile_until(Pass::ASSIGN_LITERAL_REGISTERS, scaled_fetch), ErrorCode::INTERFACE_LIMIT);

  target().limits.constant_buffer_count = 1;
  ASSERT_EQ(compile_until(Pass::ASSIGN_LITERAL_REGISTERS, scaled_fetch), ErrorCode::NONE);
  // The literal holding the reference is expected in the last register of the window. The two
  // counts belong together: one root literal carries that number, and one buffer read uses the
  // same number as its address.
  const int place = target().limits.register_window_last;
  EXPECT_EQ(count_if([&](const IrInstruction& i) {
              return i.is_root() && i.literal().holds_reference() && i.dest.number == place;
            }),
            1);
  EXPECT_EQ(count_if([&](const IrInstruction& i) {
              return i.is(Opcode::CONSTANT_BUFFER_READ) && source_constant(i.source(2), X) == LiteralKey::of_int(place);
            }),
            1)
      << listing();
}

TEST_F(RegisterTest, TheProgramsConstantsServeAsLiterals) {
  ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble("ps; def c3, 5, 6, 7, 8; def c4, 8, 7, 9, 9; add colour, c3, c4")),
            ErrorCode::NONE);
  using Place = std::pair<int, uint32_t>;
  // Gives the register number and swizzle when a single constant holds both values, and nullopt
  // otherwise. The blank lanes of the swizzle ask for nothing.
  const auto place_of = [&](float x, float y) {
    const auto found = target().lookup_literal_operand(unit(), {bits_of(x), bits_of(y)}, Swizzle("xy__"));
    return found ? std::optional(Place(found->definition->dest.number, found->swizzle.bits())) : std::nullopt;
  };
  // c3 holds 8 and 7 too, in w and z, but c4 has them in the order asked for and is the one
  // expected.
  EXPECT_EQ(place_of(8, 7), Place(4, Swizzle("xy__").bits()));
  // c4 has a 7 but no 5, so c3 serves with its lanes reordered.
  EXPECT_EQ(place_of(7, 5), Place(3, Swizzle("zx__").bits()));
  // 5 is found in c3 alone and 9 in c4 alone; a pair is not put together from two registers.
  EXPECT_EQ(place_of(5, 9), std::nullopt);
}

}  // namespace
}  // namespace tessu::test
