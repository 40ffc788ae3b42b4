/*
 * Records a unit as plain steps and replays them on labels. The constructor notes for each
 * instruction the register lanes that it reads, writes and merges; run() walks one seeded path and
 * feeds the steps of its blocks to a Machine; compare_with() replays two recordings and compares
 * what they read. Steps hold ids and register names instead of pointers, so a recording made
 * before allocation survives the changes to the unit. Both replays must walk the same unit with
 * the same seed, or their reads would not line up.
 */
#include "tests/compiler/regalloc/register_flow.h"

#include <random>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/issue_groups.h"
#include "compiler/core/ir/predicates.h"
#include "tests/models/ir/printer.h"

namespace tessu::test {

using namespace compiler;

namespace {

constexpr int NO_NAME = -1;
constexpr int UNDEFINED = 0;
constexpr int PATH_COUNT = 8;
constexpr int LONGEST_PATH = 150;  // in blocks

// Virtual registers get even names and fixed ones odd names, so virtual 3 is 6, fixed 3 is 7, and
// the two cannot be confused.
int register_name(const IrInstruction* writer) {
  if (!writer || !writes_temp_register(*writer)) return NO_NAME;
  return 2 * writer->dest.number + writer->has(InstructionFlag::FIXED_DESTINATION);
}

// Collects the lanes that the write leaves alone and its merge source defines. Lanes without a
// writer, or with an undefined one, are left out, so nothing is demanded of them.
Lanes shown_through(const IrInstruction& write) {
  Lanes lanes;
  for (int lane : ~write.written_lanes()) {
    const IrInstruction* writer =
        write.merge_producer() ? find_component_writer(*write.merge_producer(), lane) : nullptr;
    if (writer && !writer->is(OpcodeCategory::UNDEFINED)) lanes.add(lane);
  }
  return lanes;
}

}  // namespace

class RegisterFlow::Machine {
 public:
  // An input's label names its register.
  void load(const Access& input) {
    // Input labels are negative while results count up from 1, so they cannot meet. Inputs are
    // fixed and have odd names, which also keeps a label from being 0, which is UNDEFINED.
    for (int lane : input.lanes) registers_[input.name][lane] = -(input.name * LANE_COUNT + lane);
  }

  void execute(const Step& step) {
    // Reads come from registers_, not from results_, so a member of a group sees the registers as
    // they were before the group.
    Read read{step.id, {}};
    for (const Access& source : step.reads) {
      for (int lane : source.lanes) read.labels.push_back(registers_[source.name][lane]);
    }
    if (!step.is_copy && !read.labels.empty()) reads.push_back(read);

    for (int lane : step.write.lanes) {
      // New labels are numbered in order of execution. Two replays therefore agree only if the
      // same instructions other than copies run in the same order.
      results_.push_back({step.write.name, lane, step.is_copy ? registers_[step.reads[0].name][lane] : ++last_label_});
    }
    for (int lane : step.merge.lanes) {
      Label label = registers_[step.merge.name][lane];
      for (const Result& earlier : results_) {
        if (step.merges_within_group && earlier.name == step.merge.name && earlier.lane == lane) label = earlier.label;
      }
      // A channel that stays where it is takes no move, and so cannot undo another member's write.
      if (step.merge.name != step.write.name) results_.push_back({step.write.name, lane, label});
    }

    if (!step.ends_group) return;
    for (const Result& result : results_) registers_[result.name][result.lane] = result.label;
    // Sources without a register, such as literals, are looked up under NO_NAME. Erasing it makes
    // them read as UNDEFINED, which compare_with() skips.
    registers_.erase(NO_NAME);
    results_.clear();
  }

  std::vector<Read> reads;

 private:
  struct Result {
    Name name;
    int lane;
    Label label;
  };

  std::map<Name, std::array<Label, LANE_COUNT>> registers_;
  std::vector<Result> results_;  // of the group so far
  Label last_label_ = UNDEFINED;
};

RegisterFlow::RegisterFlow(const ShaderUnit& unit) {
  for_each_instruction(unit, [&](IrInstruction& instruction) {
    Step step{instruction.id(),
              false,
              issue_group_of(instruction).last == &instruction,
              {NO_NAME, {}},
              {NO_NAME, {}},
              false,
              {}};
    const IrInstruction* const source = instruction.producer(1);
    if (is_declaration_category(instruction) && instruction.has(InstructionFlag::FIXED_DESTINATION)) {
      if (writes_temp_register(instruction))
        inputs_.push_back({register_name(&instruction), instruction.written_lanes()});
    } else if (!instruction.is(Opcode::PHI, Opcode::REGISTER_DECL) && !is_mix_or_group(instruction)) {
      const IrInstruction& owner = instruction.fetch().link ? *instruction.fetch().link : instruction;
      // A fetch linked to another instruction is recorded as writing that one's register, and the
      // linked instruction then records no write, so the result gets one label.
      const bool written_by_fetch = source && source->fetch().link == &instruction;
      if (writes_temp_register(owner) && !written_by_fetch) step.write = {register_name(&owner), owner.written_lanes()};
      step.is_copy = is_plain_move(instruction) && register_name(source) != NO_NAME && step.write.name != NO_NAME;
      step.merge = {register_name(instruction.merge_producer()), shown_through(instruction)};
      step.merges_within_group =
          instruction.is_partial_write() && is_local_source(instruction, instruction.total_sources());
      for (const IrOperand& operand : instruction.sources()) {
        step.reads.push_back({register_name(operand.producer), operand.swizzle.components()});
      }
    }
    // Instructions without effect are recorded too, because one of them may end its group and so
    // commit the results.
    steps_[instruction.block()->id()].push_back(step);
  });
}

std::vector<RegisterFlow::Read> RegisterFlow::run(const ShaderUnit& unit, uint64_t seed) const {
  Machine machine;
  for (const Access& input : inputs_) machine.load(input);

  std::minstd_rand random(seed);
  std::vector<const Block*> calls;
  const Block* block = &unit.entry();
  for (int length = 0; length < LONGEST_PATH; ++length) {
    if (const auto steps = steps_.find(block->id()); steps != steps_.end()) {
      for (const Step& step : steps->second) machine.execute(step);
    }

    if (const CallBlock* call = block->as<CallBlock>()) {
      calls.push_back(call);
      block = call->callee;
      continue;
    }
    if (block->is_subroutine_exit()) {
      // Going back to the call block lets the walk continue with a successor of the call.
      block = calls.back();
      calls.pop_back();
    }
    if (block->is_exit() || block->successors.empty()) break;
    block = block->successor(static_cast<int>(random() / 1024 % block->successors.size()));
  }
  return machine.reads;
}

std::string RegisterFlow::compare_with(const ShaderUnit& allocated) const {
  const RegisterFlow after(allocated);
  for (uint64_t seed = 1; seed <= PATH_COUNT; ++seed) {
    // The old steps are found by block id in the unit as it is now. A block that they do not know
    // is walked through without effect.
    const std::vector<Read> expected = run(allocated, seed);
    const std::vector<Read> actual = after.run(allocated, seed);
    if (actual.size() != expected.size()) return "other instructions run\n" + to_string(allocated);

    for (size_t i = 0; i < expected.size(); ++i) {
      for (size_t k = 0; k < expected[i].labels.size(); ++k) {
        if (expected[i].labels[k] == UNDEFINED || expected[i].labels[k] == actual[i].labels.at(k)) continue;
        return "instruction " + std::to_string(expected[i].id) + " reads another value\n" + to_string(allocated);
      }
    }
  }
  return "";
}

}  // namespace tessu::test
