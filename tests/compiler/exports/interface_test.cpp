// The numbering of inputs and outputs, and their packing into fewer registers.
#include <gtest/gtest.h>

#include <set>

#include "compiler/backend/exports/interface_packing.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/inputs/partial_inputs.h"
#include "tests/models/ir/hand_built_unit.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

// usage.index in register n, with the lanes
template <typename Declarations>
std::multiset<std::string> describe(const Declarations& declarations) {
  // A multiset makes the comparison blind to the order of the declarations, yet a declaration made
  // twice still shows.
  std::multiset<std::string> lines;
  for (const InterfaceDeclaration& declaration : declarations) {
    // "6.3 in 0.xy" reads as usage 6 with index 3, held in lanes x and y of register 0.
    std::string line = std::to_string(number_of(declaration.usage)) + "." + std::to_string(declaration.usage_index) +
                       " in " + std::to_string(declaration.register_number) + ".";
    for (int lane : declaration.channels) line += "xyzw"[lane];
    lines.insert(line);
  }
  return lines;
}

using Lines = std::multiset<std::string>;

class Interface : public testing::Test, public HandBuiltUnit {
 protected:
  // Stops after export lowering, by when the declarations and the export count that the tests read
  // from target().program are filled in.
  ErrorCode lower(const std::string& text) { return compile_until(Pass::LOWER_EXPORTS, assemble(text)); }

  // Exports lanes of one vertex input to interpolants 0, 1, ...; a swizzle's unused lanes are not written.
  // Answers the number of registers after packing, having checked that each link leads to its value.
  int pack(const std::vector<Swizzle>& swizzles, bool keeps_order) {
    target().traits.keeps_interface_order = keeps_order;
    enable(Option::INTERFACE_PACKING);
    ShaderUnit& vertex = new_unit(ShaderKind::VERTEX);
    // Only the identity of the producer counts here, so instructions that compute nothing will do
    // as sources.
    IrInstruction* sources[] = {&vertex.new_instruction(Opcode::UNDEFINED), &vertex.new_instruction(Opcode::UNDEFINED),
                                &vertex.new_instruction(Opcode::UNDEFINED)};
    // Gives each pair of producer and source lane a number of its own, so two exports carry the
    // same value exactly when their numbers agree. Ask only for lanes that the output writes, as
    // the others have no source lane.
    const auto value_in = [](const IrInstruction& output, int lane) {
      return output.producer(1)->id() * LANE_COUNT + output.source(1).swizzle[lane];
    };

    Vector<ExportedValues> exports(vertex.scratch());
    std::vector<int> values;
    // The size of the list before the push is the number of the current export. It picks both the
    // register and the source, so exports 0 and 3 read the same producer.
    for (Swizzle swizzle : swizzles) {
      IrInstruction& output = *vertex.registers.get_register(RegisterFile::IN, exports.size()).interface_instruction();
      output.set_source(1, {*sources[exports.size() % std::size(sources)], swizzle});
      output.dest.mask = swizzle.used_lanes();
      ExportedValues& entry = exports.push_back({&output, {}});
      // Values are noted export by export and lane by lane, repeats included. The checks on the
      // links below rely on this order, as link i has to belong to values[i].
      for (int lane : output.written_lanes()) entry.numbers[lane] = values.emplace_back(value_in(output, lane));
    }
    pack_interface_declarations(vertex, exports);
    // Repeats count once: "xxyy" and "z_zw" write seven lanes but hold only four values, x and y
    // of one source and z and w of the other.
    EXPECT_EQ(vertex.exports.packed_values, static_cast<int>(std::set(values.begin(), values.end()).size()));
    if (!keeps_order) {
      int left = 0;
      for (const IrInstruction& output : vertex.exit().instructions()) left += is_export_instruction(output);
      EXPECT_EQ(vertex.exports.removed_declarations, static_cast<int>(swizzles.size()) - left) << listing();
    }

    std::set<int> registers;
    // There is a link for each lane written before packing, even where several lanes have come to
    // share one place.
    EXPECT_EQ(vertex.exports.links.size(), static_cast<int>(values.size()));
    for (int i = 0; i < vertex.exports.links.size(); ++i) {
      const InterfacePlace place = vertex.exports.links[i].packed;
      std::vector<int> written;
      for (const IrInstruction& output : vertex.exit().instructions()) {
        if (output.dest.number == place.number && output.writes_lane(place.lane))
          written.push_back(value_in(output, place.lane));
      }
      // Comparing whole vectors catches three failures at once: a place that nobody writes, one
      // that two exports write, and one that holds the wrong value.
      EXPECT_EQ(written, std::vector({values[i]})) << listing();
      registers.insert(place.number);
    }
    return static_cast<int>(registers.size());
  }
};

TEST_F(Interface, VertexOutputsTakeSlotsInOrderWithTheFogLast) {
  ASSERT_EQ(
      lower("vs; dcl_vertex v0; mov fog, v0; mov t3.xy, v0; mov position, v0; mov specular, v0; mov diffuse1, v0"),
      ErrorCode::NONE);
  // The position and t3 both have number 0, as the position is numbered apart from the rest. That
  // is why five declarations go with an export count of 4. The fog is written first and still
  // comes last.
  EXPECT_EQ(describe(target().program.outputs),
            (Lines{"0.0 in 0.xyzw", "6.3 in 0.xy", "2.1 in 1.xyzw", "2.2 in 2.xyzw", "4.0 in 3.xyzw"}));
  EXPECT_EQ(target().program.export_count, 4);
}

TEST_F(Interface, AnOutputIsDeclaredOnceForEachThingThatItCarries) {
  IrInstruction& output =
      *new_unit(ShaderKind::VERTEX).registers.get_register(RegisterFile::IN, 0).interface_instruction();
  output.dest.mask = ALL_LANES;
  // Lanes x and z keep index 0 while y and w get 7, so the one register has to yield two
  // declarations.
  output.edit_declaration().components[Y].index = output.edit_declaration().components[W].index = 7;
  target().assign_vertex_outputs(unit());
  EXPECT_EQ(describe(target().program.outputs), (Lines{"6.0 in 0.xz", "6.7 in 0.yw"}));
}

TEST_F(Interface, PixelInputsTakeRegistersInOrderWithTheFogLast) {
  ASSERT_EQ(
      lower("ps; dcl_pixel fog; dcl_pixel t2; dcl_pixel t5; dcl_pixel specular; mad colour, t2.xy, specular, fog.x"),
      ErrorCode::NONE);
  // Nothing reads t5, so it takes no register, and t2 and the fog are declared with just the lanes
  // that the mad reads.
  EXPECT_EQ(describe(target().program.inputs), (Lines{"6.2 in 0.xy", "2.1 in 1.xyzw", "4.0 in 2.x"}));
}

TEST_F(Interface, WhatTheHardwareGeneratesArrivesBehindTheFog) {
  const RegisterFile in_order[] = {RegisterFile::INTEX, RegisterFile::INFOG, RegisterFile::PRIMT, RegisterFile::AP};
  // The registers are created last to first, so the ascending numbers expected below can't come
  // from the order of creation.
  for (int n = std::size(in_order) - 1; n >= 0; --n) unit().registers.get_register(in_order[n], 0);
  ASSERT_EQ(run([&] { target().assign_pixel_exports(unit()); }), ErrorCode::NONE);
  int expected = 0;
  for (RegisterFile file : in_order) {
    EXPECT_EQ(unit().registers.get_register(file, 0).interface_instruction()->dest.number, expected++);
  }
}

TEST_F(Interface, PixelInputsThatDoNotFitEndTheCompile) {
  // Each count is tried on a fresh unit, while the settings made on the target between the calls
  // stay in force.
  const auto assign = [&](int count) {
    start_over();
    for (int n = 0; n < count; ++n) input(n);
    return run([&] { target().assign_pixel_exports(unit()); });
  };
  EXPECT_EQ(assign(35), ErrorCode::NONE);
  EXPECT_EQ(assign(36), ErrorCode::INTERFACE_LIMIT);

  // With two general registers the third input finds none, which is reported differently from an
  // interface that is too large.
  target().registers.general_register_count = 2;
  EXPECT_EQ(assign(3), ErrorCode::REGISTER_TAKEN);

  // Inputs now go to LDS_PARAM, so the two general registers no longer matter: three inputs pass,
  // and export_register_limit stops the fourth.
  target().traits.special_inputs_in_lds = true;
  target().limits.export_register_limit = 3;
  EXPECT_EQ(assign(3), ErrorCode::NONE);
  EXPECT_TRUE(input(2).dest.file == RegisterFile::LDS_PARAM && input(2).dest.number == 2);
  EXPECT_EQ(assign(4), ErrorCode::INTERFACE_LIMIT);
}

TEST_F(Interface, PackingSharesValuesAndFillsRegisters) {
  // Every third export reads the same vector.
  const struct {
    std::vector<Swizzle> exports;
    // The registers expected after packing, first with keeps_interface_order off and then with it
    // on.
    int in_any_order, in_order;
  } cases[] = {
      {{Swizzle("xyzw")}, 1, 1},
      {{Swizzle("xy__"), Swizzle("_x_y"), Swizzle("___z")}, 2, 2},
      {{Swizzle("xxyy"), Swizzle("z_zw")}, 1, 1},
      {{Swizzle("xyzw"), Swizzle("xy__"), Swizzle("xy__"), Swizzle("wz_x")}, 2, 2},
      {{Swizzle("xyz_"), Swizzle("xyz_"), Swizzle("_x_y")}, 3, 2},
      {{Swizzle("xyz_"), Swizzle("xyzw"), Swizzle("xyzw"), Swizzle("_zw_")}, 4, 3},
  };
  // The last two cases hold 8 and 12 distinct values, which is 2 and 3 full registers. Packing in
  // order reaches that, while packing in any order takes one more.
  for (const auto& c : cases) {
    EXPECT_EQ(pack(c.exports, false), c.in_any_order);
    EXPECT_EQ(pack(c.exports, true), c.in_order);
  }
}

TEST_F(Interface, PackedExportsStayBehindTheirProducers) {
  target().traits.collects_interface_declarations = target().traits.packs_colour_interfaces = true;
  enable(Option::INTERFACE_PACKING);
  ASSERT_EQ(
      compile_until(Pass::BUILD_SSA, assemble("vs; dcl_vertex v0; mov position, v0; mul r0, v0, c0; mov diffuse, r0;"
                                              "mov specular.xy, r0.wx; add t0.x, v0, c1; add t1.yw, v0, c2")),
      ErrorCode::NONE);
  EXPECT_EQ(count_if([](const IrInstruction& i) { return is_export_instruction(i) && i.block()->is_exit(); }), 4);
  std::set<std::pair<RegisterFile, int>> registers;
  for (const InterfaceLink& link : unit().exports.links) registers.insert({link.packed.file, link.packed.number});
  // Besides the position there are seven distinct values: four lanes of r0, which specular.xy
  // reads again as w and x, one for t0 and two for t1. Seven lanes need two registers.
  EXPECT_EQ(registers.size(), 2u) << listing();
}

TEST_F(Interface, PartialInputsShareARegister) {
  const Lanes lanes[] = {Lanes("xy"), Lanes("z"), ALL_LANES, Lanes("xzw"), Lanes("w")};
  for (int n = 0; n < 5; ++n) {
    IrInstruction& declaration = input(n);
    declaration.dest.mask = lanes[n];
    declaration.edit_declaration().file = RegisterFile::PIVO;
    // An index for each input keeps lanes of different inputs apart once they share a register.
    for (DeclComponent& component : declaration.edit_declaration().components)
      component.index = static_cast<uint16_t>(n);
    // Lanes that the declaration lacks repeat its first one, so "z" is exported as "zzzz" and no
    // unwritten lane is read.
    output({declaration, Swizzle::identity_on(lanes[n]).filled_with_first()});
  }
  // By count alone, lane w would fit beside the three lanes of input 3. The differing mode keeps
  // this input out of any sharing.
  input(4).edit_declaration().mode.set(DeclarationMode::MODE_A);

  EXPECT_EQ(check_rewrite([&] { merge_partial_interfaces(unit()); }), "");
  // Inputs 0 and 1 have become moves from one new declaration, so five less two plus one leaves
  // four.
  EXPECT_EQ(count(Opcode::INPUT_DECL), 4);
  EXPECT_TRUE(input(0).is(Opcode::MOVE) && input(1).is(Opcode::MOVE));
  // Lanes x and y of input 0 now come from y and z of the shared register.
  EXPECT_EQ(input(0).source(1).swizzle, Swizzle("yz__"));
}

}  // namespace
}  // namespace tessu::test
