// Short programs that each lead the scheduler to one decision, run through the executor.
#include "compiler/backend/velkor/issue/legalisation.h"
#include "tests/compiler/schedule/schedule_fixture.h"
#include "tests/models/execution/executing_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

// The programs reach the scheduler as they are written.
class PlainCompiler : public ExecutingCompiler {
 public:
  // Each of these passes could merge, move or remove instructions ahead of the scheduler, and the
  // counts of opcodes, splits and groups below would no longer follow from the program's text.
  PlainCompiler() {
    for (Option option : {Option::COMBINER, Option::IF_CONVERSION, Option::CODE_SINKING}) disable(option);
  }

  // Puts the same declarations before each body, so a body may use t0 to t2 and samplers 0 and 1
  // without declaring them. It may be called repeatedly on one compiler; the unit and the counters
  // looked at afterwards belong to the last call.
  void expect_execution(const std::string& body) {
    const std::string complaint =
        check_execution("ps; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; dcl_sampler(0); dcl_sampler(1)\n" + body);
    EXPECT_TRUE(complaint.empty()) << complaint;
  }
};

// A count of 0 states that the scalar unit must not take the work by this opcode.
struct Pairing {
  const char* scalar_work;
  Opcode expected;
  int count = 1;
};

// Beside a chain that keeps the vector unit busy, the work writes r1.x.
TEST(Pairing, TheScalarUnitTakesWhatItsOneSourceFieldCanHold) {
  // A negated factor keeps a product off the scalar unit, but in the mad_sat both factors are
  // negated and the signs cancel: (-a) * (-b) - c is a * b - c. An add with one negated operand
  // becomes a subtraction, whichever operand it is, since -a + b is b - a. The forms with PREVIOUS
  // need the fract directly before them, whose result they read without a source field.
  const Pairing cases[] = {
      {"mul r1.x, t1.y, c0.z", Opcode::SCALAR_MUL},
      {"mul r1.x, -t1.y, c0.z", Opcode::SCALAR_MUL, 0},
      {"add r1.x, t1.y, -c0.z", Opcode::SCALAR_SUBTRACT},
      {"add r1.x, -t1.y, t1.z", Opcode::SCALAR_SUBTRACT},
      {"add r1.x, |t1.y|, c0.z", Opcode::SCALAR_ADD},
      {"max r1.x, t1.y, t1.z", Opcode::SCALAR_MAX},
      {"max r1.x, t1.y, c0.z", Opcode::SCALAR_MAX, 0},
      {"fract r2.x, t2.x; mul r1.x, -r2.x, t1.y", Opcode::MUL_PREVIOUS},
      {"fract r2.x, t2.x; add r1.x, -r2.x, t1.y", Opcode::SUBTRACT_PREVIOUS},
      {"fract r2.x, t2.x; max r1.x, r2.x, t1.y", Opcode::SCALAR_MAX, 0},
      {"mad_sat r1.x, -t1.y, -t1.z, -t2.x", Opcode::SCALAR_MUL},
  };
  for (const Pairing& pairing : cases) {
    SCOPED_TRACE(pairing.scalar_work);
    PlainCompiler test;
    // Each of the four vector instructions reads the result of the one before, so they need four
    // cycles, and the work has a scalar unit to pair with in each. The last max reads both r0 and
    // r1.x, which keeps either side from being dropped as unused.
    test.expect_execution(std::string("max r0, t0, t1.wzyx; min r0, r0, t2; max r0, r0, t1; min r0, r0, t0.yxwz\n") +
                          pairing.scalar_work + "; max colour, r0, r1.x");
    EXPECT_EQ(test.count(pairing.expected), pairing.count) << test.listing();
  }
}

TEST(Pairing, ALaneIsSplitOffUnlessTheRestReadsIt) {
  const std::string busy = "max r1, t1, t2; min r1, r1, t2.wzyx; max r1, r1, t1.yxwz; min r1, r1, t1\n";
  PlainCompiler test;
  // The two lanes of the product depend on nothing in each other, so one may go into a word beside
  // the chain and leave the other for later.
  test.expect_execution(busy + "mul r0.xy, t0.zw, c0.xy; max colour, r1, r0.xyxy");
  EXPECT_EQ(test.unit().counters.splits, 1) << test.listing();

  // Both lanes read r0.x, and the product writes r0.xy over the value it reads. Split off and
  // issued first, x would overwrite the r0.x that the rest still needs.
  test.expect_execution(busy + "mov r0, t0; mul r0.xy, r0.xx, c0.xy; max colour, r1, r0");
  EXPECT_EQ(test.unit().counters.splits, 0) << test.listing();
}

TEST(Legalisation, WhatNoWordCanHoldIsComputedInSteps) {
  // Only results are compared, not the steps taken. Among the bodies are one constant read under
  // two different modifiers, three constants in one mad, and a fetch whose coordinate is a
  // constant.
  for (const char* body : {
           "mad colour, -|c0|, t0, |c0|",
           "def c9, 3, 5, 7, 9; mad colour, c9, c0, c1",
           "sample(0) colour, c0",
           "sample_sat(0) r0, -t0; add colour, r0, t1",
           "add_x4_sat colour, t0, c0",
           "mov r0, c0; mul r0.y, t0, t1; max colour, r0, t2",
       }) {
    PlainCompiler().expect_execution(body);
  }
}

TEST(Legalisation, ABlockMayNeedMoreCopiesThanAreRemembered) {
  std::string body = "mov r0, t0;";
  // The loop goes through c0 to c35 twice. When c0 returns at i = 36, 35 other constants have been
  // read since, so a copy made for its first use may be forgotten, and the result has to be right
  // all the same.
  for (int i = 0; i < 72; ++i) body += "max r0, -r0.yzwx, -|c" + std::to_string(i % 36) + "|;";
  PlainCompiler().expect_execution(body + "mov colour, r0");
}

TEST(Clauses, UnderPressureTheLevelsThatAreSpareShortenThem) {
  for (const auto& [levels, clauses] : {std::pair{2, 1}, {4, 2}}) {
    PlainCompiler test;
    // The second round of fetches reads the first, so the program needs two levels. A limit of 2
    // leaves none to spare, a limit of 4 leaves two.
    test.target().limits.scheduler_time_limit = levels;
    test.enable(Option::FORCE_PRESSURE_MODE);
    test.expect_execution(R"(
        sample(0) r0, t0; sample(1) r1, t0; fract r4, t2; sample(0) r2, t1; sample(1) r3, t1
        sample(0) r0, r0; sample(1) r1, r1; sample(0) r2, r2; sample(1) r3, r3
        max r0, r0, r1; max r2, r2, r3; mad colour, r0, r2, r4)");
    const auto fetches = instructions_of(test.unit(), Opcode::SAMPLE);
    // Four fetches in successive groups span 3 from first to last, which is the case of one
    // clause. Divided into two clauses they span 4, as one more group comes between them.
    EXPECT_EQ(group_of(*fetches[3]) - group_of(*fetches[0]), 2 + clauses) << test.listing();
  }
}

TEST(Clauses, ADependentFetchWaitsAndIndependentOnesShareAClause) {
  PlainCompiler test;
  test.expect_execution("sample(0) r0, t0; sample(0) r1, r0; sample(1) r2, t1; mad colour, r0, r1, r2");
  // The list is in scheduled order. The fetch from t1 stands third in the program but comes second
  // here, sharing the clause of the first; the fetch that reads r0 moves to the end and opens a
  // new clause.
  const auto fetches = instructions_of(test.unit(), Opcode::SAMPLE);
  ASSERT_EQ(fetches.size(), 3u);
  EXPECT_FALSE(fetches[1]->has(InstructionFlag::CLAUSE_BOUNDARY));
  EXPECT_EQ(fetches[2]->producer(1), fetches[0]);
  EXPECT_TRUE(fetches[2]->has(InstructionFlag::CLAUSE_BOUNDARY));
  // The export allocation has to come after the last fetch, here the dependent one.
  EXPECT_GT(group_of(*test.unit().exports.allocation), group_of(*fetches[2]));
}

TEST(Clauses, ProgramOrderLetsFetchesPassTheAllocation) {
  PlainCompiler test;
  // No order is asserted. The test holds the scheduler to a program that still compiles and gives
  // the right colour when this option is off.
  test.disable(Option::INSTRUCTION_REORDERING);
  test.expect_execution("add r1, t1, c0; sample(0) r0, r1; sample(1) r2, t2; mul colour, r0, r2");
}

TEST(Registers, TwoVersionsOfAValueThatAreReadTogetherPartWays) {
  for (bool reordering : {true, false}) {
    PlainCompiler test;
    if (!reordering) test.disable(Option::PARTIAL_WRITE_REORDERING);
    // After the two moves r0, r1 and r2 hold one value and could share a register. The partial
    // writes then change y in r1 and yz in r2, while the mad still reads all three, so sharing any
    // longer would give it wrong lanes.
    test.expect_execution(R"(
        fract r0, t0; mov r1, r0; mov r2, r0
        add r1.y, t1, t2; mul r2.yz, t1, t2
        mad colour, r0, r1, r2)");
  }
}

// A write whose kept lanes lie in another register turns into a copy of them and the write. Sharing a word with a later
// write that merges into it, the copy overwrote lanes that the later write had already placed in the register.
TEST(Registers, AWriteThatMayTurnIntoACopyComesAWordBeforeTheWriteThatMergesIntoIt) {
  for (bool scheduler_registers : {true, false}) {
    PlainCompiler test;
    if (!scheduler_registers) test.disable(Option::SCHEDULER_REGISTERS);
    // Each if contains two writes to r2 that keep some lanes. In the third body they overlap: x
    // and w end up from t0, y from c9, and z from the move before the if.
    for (const char* body : {
             "mov r2, t0.w; if_lt c10, t0; mov r2.y, t1; sample(0) r2.zw, t0; endif; mov colour, r2",
             "mov r2, t1.zzxx; if_lt c10, t0; mov r2.y, t0; sample(0) r2.zw, t0; endif; mov colour, r2",
             "mov r2, t0.yywz; if_lt c2, c11; mov r2.xyw, c9; mov r2.xw, t0; endif; mov colour, r2",
         }) {
      SCOPED_TRACE(body);
      test.expect_execution(body);
    }
  }
}

TEST(AddressRegister, IsSharedAndFreedAndLoadedAgainAfterAFetch) {
  const auto loads = [](const char* body) {
    PlainCompiler test;
    // A fract is below 1, so the index stays between 0 and 3 and the indexed reads remain close to
    // c2 and c7, well away from c40.
    test.expect_execution(std::string("def c40, 3, 3, 3, 3; fract r5, t0; mul r5, r5, c40; mova a0.xy, r5\n") + body);
    // Counts by category, so an index load of either kind of opcode is included.
    return test.count_if([](const IrInstruction& i) { return i.is(OpcodeCategory::INDEX_LOAD); });
  };
  // One load serves both reads of a0.x. Reading x and y takes two. In the last program the index
  // is the same, but the fetch between its two readers ends the clause, and the second reader
  // needs a new load.
  EXPECT_EQ(loads("mul r0, c2[a0.x], t1; add colour, r0, c7[a0.x]"), 1);
  EXPECT_EQ(loads("mul colour, c2[a0.x], c7[a0.y]"), 2);
  EXPECT_EQ(loads("mul r0, c2[a0.x], t1; sample(0) r1, r0; add colour, r1, c7[a0.x]"), 2);
}

TEST(Limits, AChainOfFetchesBeyondTheTargetsIsRefused) {
  PlainCompiler test;
  test.target().limits.scheduler_time_limit = 3;
  test.expect_execution("sample(0) r0, t0; sample(0) r0, r0; sample(0) colour, r0");
  // This chain also has three fetches, and three were within the limit above. Here an add computes
  // the first coordinate, so even the first fetch has to wait for a result, and that takes the
  // chain past 3. The error itself is wanted, so compile() is called directly.
  EXPECT_EQ(
      test.compile(assemble("ps; dcl_pixel t0; dcl_sampler(0); add r0, t0, c0; sample(0) r0, r0; sample(0) r0, r0;"
                            "sample(0) colour, r0")),
      ErrorCode::SCHEDULER_LIMIT);
}

// A run of like kills waits behind its first: each must still issue, in its turn, among whatever else the block does,
// also where the block gains copies or loads an index while they wait.
TEST(Kills, ARunOfLikeOnesIssuesWhole) {
  const auto repeated = [](const std::string& text, int times) {
    std::string all;
    while (times-- > 0) all += text;
    return all;
  };
  std::string constants;
  // The modifiers on each constant call for a copy, so the block keeps gaining instructions while
  // kills are waiting.
  for (int i = 0; i < 36; ++i) constants += "max r0, -r0.yzwx, -|c" + std::to_string(i) + "|; kill t2;";
  // More values at once than there are registers, so that some are split.
  std::string crowded = "kill t0; kill t0;";
  for (int i = 1; i < 50; ++i) {
    crowded += "fract r" + std::to_string(i) + ", -r" + std::to_string(i - 1) + ".yzwx; kill t0; kill t0;";
  }
  // Reads the values back from r48 down to r0, which keeps each alive until its turn. When the
  // first loop ends, r0 to r49 are all live, 50 values.
  for (int i = 48; i >= 0; --i) crowded += "mad r49, r49, c0, r" + std::to_string(i) + "; kill t0;";
  crowded += "mov r0, r49;";
  // Each body sets runs of kills beside something that may disturb them while they wait: kills of
  // another value, branches, a fetch, index loads, copies for constants, or work that can be
  // split. Each starts from r0 = t0 and leaves its result in r0, so a body of kills alone still
  // has a colour to compare.
  const std::string bodies[] = {
      repeated("kill t0;", 40),
      repeated("kill t0; kill t0; add r0, r0, t1; kill t1;", 12),
      repeated("if_lt t0.x, c0.x; kill t0; endif; if_lt t1.x, c1.x; kill t1; endif;", 10),
      repeated("kill r0; mad r0, r0.yzwx, t1, c1; kill t0; kill t0;", 10),
      repeated("kill t0;", 8) + "sample(0) r1, t0; add r0, r0, r1;" + repeated("kill t0;", 8),
      "def c40, 3, 3, 3, 3; fract r5, t0; mul r5, r5, c40; mova a0.xy, r5;" + repeated("kill t0;", 8) +
          "mul r0, c2[a0.x], r0;" + repeated("kill t0;", 8) + "add r0, r0, c7[a0.y];",
      repeated("kill t2;", 8) + constants,
      repeated("kill t0;", 6) + "mul r2.xy, t0.zw, c0.xy;" + repeated("kill t0;", 6) + "add r0, r0, r2.xyxy;",
      repeated("kill t0;", 6) + "mad r2.x, t0.x, t1.y, c0.z;" + repeated("kill t0;", 6) + "add r0, r0, r2.x;",
      crowded,
  };
  for (bool pressure : {false, true}) {
    for (const std::string& body : bodies) {
      SCOPED_TRACE(body);
      PlainCompiler test;
      if (pressure) test.enable(Option::FORCE_PRESSURE_MODE);
      test.expect_execution("mov r0, t0;" + body + "mov colour, r0");
    }
  }
}

// Velkor's words under every other strategy that a model may choose.
class EagerModel : public CompositeIssueModel {
 public:
  using CompositeIssueModel::CompositeIssueModel;

  // These answers do not depend on the node or the numbers passed in, so each strategy applies
  // wherever the scheduler asks. Other questions go to Velkor's own model.
  bool reclassify(const SchedNode&) const override { return true; }
  bool shares_index_registers() const override { return true; }
  bool block_summary(int, int, int) const override { return true; }
  int position_window() const override { return 3; }
};

// Answers nothing that it need not.
class OneAtATimeModel : public IssueModel {
 public:
  explicit OneAtATimeModel(ShaderCompiler& compiler) : IssueModel(compiler) {}

  void reset() override { taken_ = false; }
  // The instruction is not looked at, so even one that takes no slot has to wait for the next
  // group.
  bool can_accept(const IrInstruction&) const override { return !taken_; }
  void accept(IrInstruction&) override { taken_ = true; }
  bool group_empty() const override { return !taken_; }
  // This model does not derive from CompositeIssueModel, so it has to ask for legalisation itself.
  void begin_program(ShaderUnit& unit) override { legalise_program(unit); }
  // Velkor's vector unit cannot round an index down.
  IrInstruction& make_index_move(IrInstruction* pending, const IrInstruction& move) override {
    return CompositeIssueModel(compiler_).make_index_move(pending, move);
  }

 private:
  bool taken_ = false;
};

// Pairs by looking for partners, and says which unit holds a result.
class SlottedModel : public CompositeIssueModel {
 public:
  using CompositeIssueModel::CompositeIssueModel;

  SchedNode* find_partner(SchedNode& node, const PtrVector<SchedNode>&) override {
    const int clause_start = compiler_.target().group_counter().clause_start();
    // The list of candidates is ignored. The node is returned if the group accepts it as it
    // stands; only if not is pairing tried, reaching back no further than the start of the clause.
    // Null means that it finds no place in this group.
    return can_accept(*node.instruction) || pair_with_group(node, clause_start) ? &node : nullptr;
  }
  void place_in_group(SchedNode& node, CycleGroup& group) const override {
    // Written both ways, so that a node whose class has changed since does not keep an old mark.
    // It is set before the node is placed.
    node.instruction->flags.set(InstructionFlag::IN_SCALAR_SLOT, node.issue_class == IssueClass::SCALAR);
    CompositeIssueModel::place_in_group(node, group);
  }
};

// The name becomes part of a test's name, so it must be unique and made of letters and digits. As
// set_up is a plain function pointer, its lambdas cannot capture anything.
struct Machine {
  const char* name;
  void (*set_up)(ExecutingCompiler&);
};

const Machine MACHINES[] = {
    {"OrderedPartialWrites", [](ExecutingCompiler& test) { test.disable(Option::PARTIAL_WRITE_REORDERING); }},
    {"WholeRegisters", [](ExecutingCompiler& test) { test.target().answers.allows_channel_remap = false; }},
    {"FewFetchLevels", [](ExecutingCompiler& test) { test.target().limits.scheduler_time_limit = 4; }},
    {"OutputsByModel",
     [](ExecutingCompiler& test) {
       test.enable(Option::GROUP_FIXED_WRITES_BY_MODEL);
       test.enable(Option::ORDER_EXPORTS);
     }},
    {"EagerUnderPressure",
     [](ExecutingCompiler& test) {
       test.use_target<TargetWith<EagerModel>>();
       test.enable(Option::FORCE_PRESSURE_MODE);
     }},
    {"OneAtATime", [](ExecutingCompiler& test) { test.use_target<TargetWith<OneAtATimeModel>>(); }},
    {"SlotsWithForwardingRegisters",
     [](ExecutingCompiler& test) {
       test.use_target<TargetWith<SlottedModel>>().flags.set(TargetFlag::SEPARATE_INDEX_LOADS);
       // Taken after use_target, so that these are the registers of the target just put in place.
       RegisterBanks& banks = test.target().registers;
       banks.general_register_count = banks.addressable_register_count = 60;
       banks.second_bank_register_count = banks.fourth_bank_register_count = 2;
       banks.register_class_count = 4;
     }},
    {"RegistersChosenAtDeath",
     [](ExecutingCompiler& test) {
       RegisterBanks& banks = test.target().registers;
       banks.general_register_count = banks.addressable_register_count = 60;
       banks.second_bank_register_count = 4;
       banks.register_class_count = 3;
     }},
};

class OtherMachines : public testing::TestWithParam<Machine> {};

TEST_P(OtherMachines, RunRandomProgramsAsInterpreted) {
  ExecutingCompiler test;
  // The machine is set up before any program is compiled, since it may replace the whole target.
  GetParam().set_up(test);
  ProgramKnobs knobs;
  knobs.features = ALL_FEATURES;
  knobs.statements = 10;
  // The same 16 seeds from 700 on run on each machine, so a failure on one alone points to what
  // that machine changes.
  const std::string complaint = test.check_random_execution({700, 16}, knobs);
  EXPECT_TRUE(complaint.empty()) << complaint;
}

// The empty first argument leaves the suite without a prefix.
INSTANTIATE_TEST_SUITE_P(, OtherMachines, testing::ValuesIn(MACHINES),
                         [](const auto& machine) { return machine.param.name; });

}  // namespace
}  // namespace tessu::test
