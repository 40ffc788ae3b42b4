// The Velkor target's tables and registers, and the writers of the result.
#include <gtest/gtest.h>

#include "compiler/backend/target/constant_records.h"
#include "compiler/backend/velkor/capability_table.h"
#include "compiler/core/context/result_writers.h"
#include "tests/models/compiler/test_compiler.h"

namespace tessu::test {
namespace {

using namespace compiler;
using Numbers = std::vector<int>;
using Tables = ResultConstantTables<ResultConstantEntry>;

class TargetTest : public testing::Test, protected TestCompiler {
 protected:
  // Drains a register file. The endless loop is left by the error that the allocator raises when
  // nothing is free, and run hands that error back. The numbers live outside the lambda, so those
  // collected before the error survive it, in the order in which they were handed out.
  Numbers all_registers(RegisterFile file) {
    Numbers numbers;
    const ErrorCode error = run([&] {
      while (true) numbers.push_back(target().allocate_hardware_register(file));
    });
    EXPECT_EQ(error, ErrorCode::OUT_OF_CONSTANT_REGISTERS);
    return numbers;
  }
};

// The table is written by opcode; here it is by capability.
TEST(CapabilityTest, EachCapabilityBelongsToItsOpcodes) {
  // Ranges are pairs with both ends included: 17, 19, 22, 22 stands for opcodes 17 to 19 and for
  // 22 alone.
  const struct {
    Capability capability;
    Numbers ranges;  // First, last, first, last, ...
  } cases[] = {
      {Capability::COMMUTATIVE, {17, 19, 22, 22, 24, 24, 27, 29, 38, 38, 41, 41, 158, 158}},
      {Capability::VECTOR_UNIT, {17, 49, 152, 153, 155, 155, 157, 158, 161, 161, 171, 174}},
      {Capability::SCALAR_UNIT, {50, 100, 154, 154, 156, 156, 162, 168}},
      {Capability::PAIRABLE,
       {0, 18, 20, 28, 30, 34, 38, 48, 50, 100, 118, 141, 148, 151, 153, 168, 175, 175, 178, 178, 181, 181}},
      {Capability::REDUCTION, {27, 29, 49, 49, 158, 158}},
      {Capability::MIXES_LANES, {23, 23, 26, 29, 49, 49, 101, 117, 135, 136, 158, 158, 169, 170, 176, 177}},
      {Capability::SINGLE_VALUED, {23, 23, 27, 29, 50, 100, 158, 158}},
      {Capability::DISTINCT_LANES, {26, 26, 49, 49}},
  };
  const Span<const OpcodeCapabilityEntry> table = velkor_capabilities();
  for (const auto& [capability, expected] : cases) {
    // Answers false on both sides of the table, so a range that starts at opcode 0 or ends at the
    // last one is still opened and closed. The capability is captured under a new name because a
    // structured binding cannot be captured directly before C++20.
    const auto has = [&, wanted = capability](int n) {
      return n >= 0 && n < table.size() && table[n].flags.has(wanted);
    };
    Numbers ranges;
    // An opcode whose neighbours both lack the capability passes both tests and is pushed twice,
    // which gives pairs such as 22, 22.
    for (int opcode = 0; opcode < table.size(); ++opcode) {
      if (has(opcode) && !has(opcode - 1)) ranges.push_back(opcode);
      if (has(opcode) && !has(opcode + 1)) ranges.push_back(opcode);
    }
    EXPECT_EQ(ranges, expected) << number_of(capability);
  }

  // An opcode and its counterpart sit on different sides: exactly one of the two runs on the
  // scalar unit.
  for (const OpcodeCapabilityEntry& entry : table) {
    if (entry.counterpart == Opcode::NONE) continue;
    EXPECT_NE(entry.flags.has(Capability::SCALAR_UNIT),
              table[number_of(entry.counterpart)].flags.has(Capability::SCALAR_UNIT));
  }
}

TEST_F(TargetTest, TheStagesFillTheConstantFilesFromOppositeEnds) {
  // Integer register 40 is offered as free but neither stage may hand it out, while 31 is still
  // taken. Boolean registers go up to 255.
  request.free_int_constants = {0, 2, 31, 40};
  request.free_bool_constants = {1, 255};

  new_unit(ShaderKind::PIXEL);
  // The pixel stage counts down from 30 to 17 and the vertex stage up from 3 to 16. That is 14
  // registers each, with none in common.
  EXPECT_EQ(all_registers(RegisterFile::K), (Numbers{30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17}));
  EXPECT_EQ(all_registers(RegisterFile::KI), (Numbers{31, 2, 0}));
  EXPECT_EQ(all_registers(RegisterFile::KB), (Numbers{255, 1}));

  new_unit(ShaderKind::VERTEX);
  EXPECT_EQ(all_registers(RegisterFile::K), (Numbers{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(all_registers(RegisterFile::KI), (Numbers{0, 2, 31}));
  EXPECT_EQ(all_registers(RegisterFile::KB), (Numbers{1, 255}));

  // This stage gets nothing, not even the integer registers that the request lists as free.
  new_unit(ShaderKind::HULL);
  EXPECT_EQ(all_registers(RegisterFile::K), Numbers{});
  EXPECT_EQ(all_registers(RegisterFile::KI), Numbers{});
}

TEST_F(TargetTest, TheNeutralTargetHandsOutWhatTheProgramLeavesFree) {
  target().accepts_every_stage = true;
  request.free_float_constants = {4, 5, 255};
  request.free_int_constants = {0, 1};
  new_unit(ShaderKind::GEOMETRY);
  // Marking 5 takes it out of the free float constants. The numbers -1 and 256 lie outside the
  // file and must change nothing.
  for (int index : {5, -1, 256}) target().mark_resource_index_used(RegisterFile::C, index);
  target().mark_resource_index_used(RegisterFile::I, 0);
  // The option changes what a mark does to integer constants. Register 0 was marked before it and
  // is gone; register 1 is marked after it and is still handed out below.
  enable(Option::ALLOCATE_INTEGER_CONSTANTS);
  target().mark_resource_index_used(RegisterFile::I, 1);

  EXPECT_EQ(all_registers(RegisterFile::K), (Numbers{4, 255}));
  EXPECT_EQ(all_registers(RegisterFile::KI), Numbers{1});
}

TEST_F(TargetTest, EachStageHasItsOwnLimitsAndRegisterTypes) {
  target().vertex_profile.instruction_limit = 100;
  target().pixel_profile.instruction_limit = 50;
  // Turns a failed lookup into a value, so that supported and unsupported types can be compared in
  // the same way.
  const auto lookup_error = [&](il::RegisterType type) { return run([&] { target().target_register_file(type); }); };

  // The limits in force are chosen when a unit is made, so the profiles have to be filled in
  // before this.
  new_unit(ShaderKind::PIXEL);
  EXPECT_EQ(target().limits.instruction_limit, 50);
  EXPECT_EQ(target().limits.float_constant_limit, 224);
  EXPECT_EQ(target().target_register_file(il::RegisterType::OUTPUT), RegisterFile::EC);
  EXPECT_EQ(lookup_error(il::RegisterType::PIXEL_FOG), ErrorCode::NONE);

  new_unit(ShaderKind::VERTEX);
  EXPECT_EQ(target().limits.instruction_limit, 100);
  EXPECT_EQ(target().target_register_file(il::RegisterType::OUTPUT), RegisterFile::PIVO);
  EXPECT_EQ(lookup_error(il::RegisterType::PIXEL_FOG), ErrorCode::UNSUPPORTED);
  // The count is one past the last register type, so the lookup must check its range and not only
  // its entries.
  EXPECT_EQ(lookup_error(il::RegisterType{il::REGISTER_TYPE_COUNT}), ErrorCode::UNSUPPORTED);
}

TEST_F(TargetTest, DeclaredInputsTakeTheLowestFreeRegistersUntilNoneIsLeft) {
  ShaderUnit& unit = new_unit(ShaderKind::VERTEX);
  const auto declare = [&]() -> auto& { return unit.entry().append(unit.new_instruction(Opcode::VERTEX_INPUT_DECL)); };
  const auto assign = [&] { return run([&] { target().assign_declared_registers(unit); }); };
  // Four registers are 0 to 3. With 2 reserved, the declarations get 1 and 3, and 0 is not handed
  // out. That uses up the file, so the third declaration ends in an error.
  target().registers.general_register_count = 4;
  unit.physical.reserve(2);

  const IrInstruction& first = declare();
  const IrInstruction& second = declare();
  EXPECT_EQ(assign(), ErrorCode::NONE);
  EXPECT_EQ((Numbers{first.dest.number, second.dest.number}), (Numbers{1, 3}));

  declare();
  EXPECT_EQ(assign(), ErrorCode::REGISTER_TAKEN);
}

TEST_F(TargetTest, RenderStateIsReadFromTheHostsWords) {
  new_unit();
  EXPECT_FALSE(target().query_state_flag(StateKey::FOG));
  EXPECT_EQ(target().stream_divisor(1), 0u);

  RenderStateRecord& state = render_state();
  const struct {
    StateKey key;
    int index;
    int word;
    uint32_t bit;
  } cases[] = {
      {StateKey::PARAM_REGISTER, 0, 12, 0x80},   {StateKey::FOG, 9, 12, 0x8},
      {StateKey::PARAM_KILL, 0, 12, 0x10},       {StateKey::POINT_SIZE_FROM_VERTEX, 0, 12, 0x40},
      {StateKey::PATTERN_KILL, 0, 2, 0x1},       {StateKey::STREAM_DIVIDED, 5, 10, 0x20},
      {StateKey::POINT_SIZE_CLAMP, 4, 11, 0x10}, {StateKey::ADJUST_WINDOW_POSITION, 0, 12, 0x10000},
  };
  // Pins each flag to a single bit. With every word all ones the flag is set; clearing just its
  // own bit must clear it, whatever the other bits say. For streams and clamps the index picks the
  // bit, so index 5 gives 0x20 and index 4 gives 0x10, whereas the fog flag ignores its index of
  // 9.
  for (const auto& c : cases) {
    for (uint32_t& word : state.switch_words) word = ~0u;
    EXPECT_TRUE(target().query_state_flag(c.key, c.index));
    state.switch_words[c.word] = ~c.bit;
    EXPECT_FALSE(target().query_state_flag(c.key, c.index)) << int{number_of(c.key)};
  }
  // Nearly all bits are still set here, so these answers cannot come from empty words. Stream 40
  // has no bit in a 32-bit word and must not be looked up in the next one.
  EXPECT_FALSE(target().query_state_flag(StateKey::FOG_BLEND));
  EXPECT_FALSE(target().query_state_flag(StateKey::STREAM_DIVIDED, 40));

  state.elements[0].stream = 7;
  EXPECT_EQ(target().element_description(0).stream, 7u);
  // Indexes outside the tables read as zero. The element at -1 must not fall back to element 0,
  // whose stream was just set to 7.
  EXPECT_EQ(target().stream_divisor(RenderStateRecord::STREAM_COUNT), 0u);
  EXPECT_EQ(target().element_description(-1).stream, 0u);
}

TEST_F(TargetTest, ConstantsShareARowAndAFullTableRefusesMore) {
  // Room for one row of values and one entry. The two writes to register 9 share the row and leave
  // its other lanes at 0; register 10 would need a second row and is refused.
  result.constant_vectors.capacities[Tables::FLOATS] = 1;
  result.constant_entries.capacities[Tables::FLOATS] = 1;
  result.constant_entries.entries[Tables::BOOLEANS] = nullptr;
  new_unit();

  EXPECT_TRUE(result_put_float_constant(result, {9, Y}, 11, ConstantOwner::PROGRAM));
  EXPECT_TRUE(result_put_float_constant(result, {9, W}, 33, ConstantOwner::PROGRAM));
  EXPECT_FALSE(result_put_float_constant(result, {10, X}, 1, ConstantOwner::PROGRAM));
  const ResultConstantVector& row = result.constant_vectors.entries[Tables::FLOATS][0];
  EXPECT_EQ(Numbers(row.values, row.values + 4), (Numbers{0, 11, 0, 33}));

  // This fits although the table has a single entry, so the program's own constants above used
  // rows but no entry. The refused writes that follow must leave both the count and this entry
  // unchanged.
  EXPECT_TRUE(result_append_constant_reference(result, {3, Z}, ConstantKind::MEMORY_EXPORT_ADDRESS, 6));
  EXPECT_FALSE(result_put_float_constant(result, {3, X}, 1, ConstantOwner::COMPILER));
  // A table without storage refuses the constant instead of writing through the null pointer.
  EXPECT_FALSE(result_put_bool_constant(result, {0, X}, true, ConstantOwner::COMPILER));
  EXPECT_EQ(result.constant_entries.counts[Tables::FLOATS], 1u);
  EXPECT_EQ(result.constant_entries.entries[Tables::FLOATS][0].argument, 6);
}

TEST_F(TargetTest, ALoopBindingSaysWhereItsBoundsLie) {
  // Rows that have NONE as their second value expect register 8 to be watched; the others do not.
  // Where a start register is given, it is watched in both groups. Among the first rows, a fifth
  // value of 10 instead of 255 is enough to change the kind, from 22 to 23 or from 24 to 25.
  constexpr int NONE = LoopParams::NONE;
  const struct {
    LoopParams loop;
    int kind;
    bool watches_limit;
  } cases[] = {
      {{8, NONE, false, Y, 255}, 22, true},
      {{8, NONE, false, Y, 10}, 23, true},
      {{8, NONE, false, Y, 255, 9, NONE, false, Z}, 24, true},
      {{8, NONE, false, Y, 10, 9, NONE, false, Z}, 25, true},
      {{8, 1, true, Y, 255}, 26, false},
      {{8, 1, false, Y, 255}, 27, false},
      {{8, 1, true, Y, 255, 9, 2, true, Z}, 29, false},
      {{8, 1, false, Y, 255, 9, 2, true, Z}, 30, false},
  };
  for (const auto& c : cases) {
    // Every case reads entry 0 of the integer table, so each needs a new unit whose result starts
    // out empty.
    IrInstruction& definition = new_unit().new_instruction(Opcode::LITERAL_DEF);
    definition.dest.number = 31;
    definition.edit_literal().loop_params = &c.loop;
    ASSERT_TRUE(result_append_constant_binding(result, definition, X));

    const bool has_start = c.loop.start_register != NONE;
    const ResultConstantEntry& entry = result.constant_entries.entries[Tables::INTEGERS][0];
    // A missing start is written as register 0 and channel 0. Only the kind tells that from a
    // start which really lies in register 0, so a reader has to look at the kind first.
    EXPECT_EQ((Numbers{entry.register_number, number_of(entry.kind), entry.argument, entry.limit_channel,
                       entry.start_register, entry.start_channel}),
              (Numbers{31, c.kind, 8, Y, has_start ? 9 : 0, has_start ? Z : 0}));
    EXPECT_EQ(result.constants_used.watched.test(8), c.watches_limit);
    EXPECT_EQ(result.constants_used.watched.test(9), has_start);
  }
}

TEST_F(TargetTest, DeclarationsBeyondTheResultsRoomEndTheCompile) {
  new_unit(ShaderKind::VERTEX);
  const ErrorCode error = run([&] {
    while (true) target().declare_interface_register(ShaderKind::VERTEX, {});
  });
  EXPECT_EQ(error, ErrorCode::INTERFACE_LIMIT);
  // The table is filled to its last record, and the declaration that was refused is not counted.
  EXPECT_EQ(target().program.outputs.count, MAX_LINKAGE_RECORDS);
}

TEST_F(TargetTest, TheNeutralTargetDeclaresInputsButLowersNothing) {
  ShaderUnit& unit = new_unit(ShaderKind::VERTEX);
  TargetDescription& neutral = target();
  // The qualified call runs the base class's own version even where the target overrides it.
  const IrInstruction& declaration = neutral.TargetDescription::make_declaration_instruction(unit, 5);
  EXPECT_TRUE(declaration.is(Opcode::VERTEX_INPUT_DECL) && declaration.declaration().index == 5);

  Block& block = unit.entry();
  // Empty operands are enough here, since the base versions have no lowering to offer and answer
  // with an error.
  EXPECT_EQ(run([&] { neutral.TargetDescription::lower_register_compare({}, {}, {}, block); }),
            ErrorCode::NO_COMPARE_LOWERING);
  EXPECT_EQ(run([&] { neutral.TargetDescription::lower_value_compare({}, {}, 0, block); }),
            ErrorCode::NO_COMPARE_LOWERING);
  EXPECT_EQ(run([&] { neutral.TargetDescription::lower_special_fetch(0, {}, {}, nullptr, block); }),
            ErrorCode::UNSUPPORTED);
}

}  // namespace
}  // namespace tessu::test
