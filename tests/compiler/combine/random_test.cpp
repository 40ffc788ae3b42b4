// Random units that are dense in what the combiner looks for, and random programs with the passes that are off.
#include "compiler/backend/schedule/prepare/scalar_chains.h"
#include "compiler/core/ir/constants.h"
#include "compiler/opt/combine/walks/walks.h"
#include "compiler/opt/liveness/dead_code.h"
#include "compiler/opt/liveness/narrow_channels.h"
#include "compiler/opt/packing/pack_vectors.h"
#include "tests/compiler/combine/written_unit.h"
#include "tests/models/execution/executing_compiler.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Every value has all its lanes: what writes only some merges over another.
class RandomText {
 public:
  // The seed alone decides the text, so a failing program can be made again from its number. An
  // object is meant for one call of program(), because the names gathered by a call stay in
  // names_.
  explicit RandomText(uint64_t seed) : random_(seed) {}

  std::string program() {
    constexpr int STATEMENTS = 12, OUTPUTS = 3;
    // Half of the statements use one favourite operation, which makes equal and mergeable
    // instructions frequent.
    const Operation favourite = random_.pick(OPERATIONS);
    std::string text;
    for (int i = 0; i < STATEMENTS; ++i) text += statement(random_.chance(50) ? favourite : random_.pick(OPERATIONS));
    for (int i = 0; i < OUTPUTS; ++i) {
      // Three inputs and twelve statements make fifteen names, so the outputs read v14, v12 and
      // v10.
      text += "out " + names_[names_.size() - 1 - 2 * i] + random_.pick({";", ";", ".xyxy;", ".x;", ".yw;"});
    }
    return text;
  }

 private:
  struct Operation {
    const char* name;
    int sources;
  };
  // Moves and adds stand twice in the table, which doubles their chance.
  static constexpr Operation OPERATIONS[] = {{"move", 1}, {"move", 1}, {"add", 2}, {"add", 2},
                                             {"mul", 2},  {"mad", 3},  {"max", 2}, {"dot3", 2}};

  std::string statement(Operation operation) {
    const std::string name = "v" + std::to_string(names_.size());
    std::string text = name + " = " + operation.name;
    if (random_.chance(25)) text += random_.pick({"_sat", "_x2", "_d2", "_d2_sat"});
    const bool is_partial = random_.chance(40);
    if (is_partial) text += random_.pick({".x", ".y", ".w", ".xy", ".zw", ".xyz"});
    for (int k = 0; k < operation.sources; ++k) text += " " + operand();
    if (is_partial) text += " over " + value();
    // The name is added only after the operands and the merged value have been chosen, so a
    // statement cannot read itself.
    names_.push_back(name);
    return text + "; ";
  }

  std::string value() {
    constexpr int INPUTS = 3;
    // Half of the reads go to the inputs and half to the three latest names, which keeps chains
    // long and operands repeated. Before the first statement the latest names are the inputs
    // themselves, so the index stays in range.
    return names_[random_.chance(50) ? random_.below(INPUTS) : names_.size() - 1 - random_.below(INPUTS)];
  }

  std::string operand() {
    if (random_.chance(10)) return random_.pick({"0", "1", "2", "-0.5"});
    std::string text = value();
    if (random_.chance(40)) text += random_.pick({".x", ".w", ".yxwz", ".zwxy", ".xxyy"});
    // The bars go around the swizzle and the minus goes outside them, as in -|v4.yxwz|. Constants
    // return early and get none of these.
    if (random_.chance(10)) text = "|" + text + "|";
    return random_.chance(20) ? "-" + text : text;
  }

  Random random_;
  std::vector<std::string> names_ = {"a", "b", "c"};
};

using RandomUnits = WrittenUnit;

TEST_F(RandomUnits, KeepTheirValues) {
  // Packing gathers channels only on a target that can encode 0.
  target().answers.encodable_constants = {0.0f};
  allow_output_scales();
  const Seeds seeds(0, 50);
  for (uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
    const std::string program = RandomText(seed).program();
    write(program);
    // The passes follow each other on one unit, so each one also meets what the earlier ones have
    // left. Narrowing and the removal of dead code run outside the check, so a complaint belongs
    // to the pass named in the list.
    for (auto pass : {combine_walk_values, combine_walk_roots, pack_vectors, reassociate_scalar_chains}) {
      narrow_channels(unit());
      eliminate_dead_code(unit());
      const std::string complaint = check_rewrite([&] { pass(unit()); });
      // An assertion ends the test here, since the next pass would start from a unit that is
      // already wrong.
      ASSERT_TRUE(complaint.empty()) << program << "\n" << complaint << command_to_repeat(seed);
    }
  }
}

TEST(RandomPrograms, RunWithPackingAndScalarChains) {
  ExecutingCompiler test;
  test.enable(Option::VECTOR_PACKING);
  test.enable(Option::LITERAL_CHAIN_REASSOCIATION);
  const std::string complaint = test.check_random_execution({0, 12}, {il::ShaderType::VERTEX, ALL_FEATURES});
  EXPECT_TRUE(complaint.empty()) << complaint;
}

// Vertex programs of all features write streams, whose allocations must keep their order.
TEST(RandomPrograms, RunWithBlockReordering) {
  ExecutingCompiler test;
  test.enable(Option::BLOCK_REORDERING);
  const std::string complaint = test.check_random_execution({0, 12}, {il::ShaderType::VERTEX, ALL_FEATURES});
  EXPECT_TRUE(complaint.empty()) << complaint;
}

TEST(PackedPrograms, GatherOnlyWhereTheTargetCanEncodeAMix) {
  // Each pair would be one instruction, if t0.z and t1.y were in one register.
  std::string program = "ps; dcl_pixel t0; dcl_pixel t1; mov r0, t0";
  // A different constant in each pair keeps the pairs from merging with one another. There are
  // eight because packing makes a gather for eight such pairs and not for seven.
  for (const char* constant : {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"}) {
    program +=
        "; max r1.x, t0.z, " + std::string(constant) + "; max r2.x, t1.y, " + constant + "; dot2add r0, r1.x, r2.x, r0";
  }
  program += "; mov colour, r0";

  ExecutingCompiler test;
  test.enable(Option::VECTOR_PACKING);
  EXPECT_EQ(test.check_execution(program), "");
  // The program first runs on the target as it is. Then 0 becomes encodable, and the same text is
  // compiled again for the count of mixes.
  test.target().answers.encodable_constants = {0.0f};
  EXPECT_EQ(test.check(program), "");
  EXPECT_EQ(test.count(Opcode::MIX), 2) << test.listing();
}

TEST(RandomPrograms, KeepTheirValuesOnATargetWithOutputScales) {
  CheckedCompiler test;
  // The literal range, widened to the largest output scale on both sides, is all that sets this
  // target apart from the usual one.
  test.target().limits.literal_range_low = -MAX_OUTPUT_SCALE;
  test.target().limits.literal_range_high = MAX_OUTPUT_SCALE;
  const Seeds seeds(0, 8);
  const std::string complaint = test.check_random(seeds.first, seeds.count, {il::ShaderType::VERTEX, ALL_FEATURES});
  EXPECT_TRUE(complaint.empty()) << complaint;
}

}  // namespace
}  // namespace tessu::test
