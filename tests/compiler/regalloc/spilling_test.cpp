/*
 * Tests what register allocation does when four registers are not enough. SpillingTarget stands in
 * for a real target: its hook stores spilled values in a scratch array and reloads them, or writes
 * nothing for a chosen number of rounds, and it records what it was asked to do. The tests fill
 * the block with overlapping values, run the allocator and check those records along with the
 * changed code. The fixture installs the target in a member initialiser, so it is in place before
 * SetUp() begins the unit.
 */
#include <algorithm>

#include "compiler/backend/regalloc/values/allocator_state.h"
#include "compiler/core/registers/register_arrays.h"
#include "tests/compiler/regalloc/scheduled_unit.h"

namespace tessu::test {
namespace {

constexpr int REGISTER_COUNT = 4;

// Stores each value that it is given right after its write, and reloads it before each read.
struct SpillingTarget : TestTarget {
  explicit SpillingTarget(ShaderCompiler& compiler) : TestTarget(compiler) {
    flags.set(TargetFlag::SPILLS_REGISTERS);
    registers.general_register_count = REGISTER_COUNT;
  }

  void after_spill_hook(ShaderUnit& unit, AllocatorState& state) override {
    most_spilled = std::max(most_spilled, state.spilled.count());
    // Idle rounds are counted as well: with idle_rounds at 1, round 1 writes nothing and round 2
    // spills. INT_MAX means that no spill code is ever written.
    if (++rounds <= idle_rounds) return;
    for_each_instruction(unit, [&](IrInstruction& value) {
      if (state.spilled.test(state.value_of(&value))) spill(value, *state.spill_data);
    });
  }

  // Gives the value a slot of its own, stores it right behind its write and puts a reload before
  // each reader. Readers are rewired at source 1, so that is where they must read the value.
  void spill(IrInstruction& value, SpillData& data) {
    ShaderUnit& unit = value.unit();
    IrInstruction& array = get_scratch_array(unit);
    IrInstruction& slot = unit.entry().append(unit.new_instruction(Opcode::SPILL_SLOT_DECL));
    slot.index.array = array.index.array;
    slot.index.offset = data.map.next_set(100);
    // Taking the offset out of the map keeps the next slot from getting the same one.
    data.map.reset(slot.index.offset);
    slots.push_back(&slot);
    spilled.push_back(&value);

    // The readers are copied before the store is made. The store becomes a user of the value too,
    // and it must go on reading the value itself instead of a reload.
    const std::vector<IrInstruction*> readers(value.users().begin(), value.users().end());
    IrInstruction& store = insert_after(value, unit.new_instruction(Opcode::INDEXED_WRITE, array.dest, {value, slot}));
    value.flags.set(InstructionFlag::STAYS_IN_REGISTER);
    for (IrInstruction* reader : readers) {
      IrInstruction& reload = unit.new_instruction(Opcode::INDEXED_READ, ALL_LANES, {store, slot});
      reload.flags.set(InstructionFlag::MARKED_INDEXED);
      reader->set_producer(1, &insert_before(*reader, reload));
    }
  }

  int idle_rounds = 0;  // in which it writes no code
  int rounds = 0;
  int most_spilled = 0;  // by one round
  std::vector<IrInstruction*> spilled;
  std::vector<IrInstruction*> slots;
};

class Spilling : public ScheduledUnit {
 protected:
  void SetUp() override {
    enable(Option::SPILLING);
    begin();
  }

  SpillingTarget& spilling = use_target<SpillingTarget>();
};

TEST_F(Spilling, AttemptsGoOnUntilTheValuesFit) {
  // Seven values for four registers, so at least three need a slot. The slots must end up numbered
  // from 0 without gaps, and the array must be just as long.
  crowd(REGISTER_COUNT + 3);
  ASSERT_EQ(try_allocation(), ErrorCode::NONE);

  ASSERT_GE(spilling.slots.size(), 3u);
  for (size_t i = 0; i < spilling.slots.size(); ++i) EXPECT_EQ(spilling.slots[i]->dest.number, static_cast<int>(i));
  EXPECT_EQ(get_scratch_array(unit()).index.size, static_cast<int>(spilling.slots.size()));
  EXPECT_GT(spilling.most_spilled, 0);
  EXPECT_EQ(shader_compiler().largest_spill_count, spilling.most_spilled);
}

TEST_F(Spilling, ARetrySpillsWhatIsCheapToComputeAgain) {
  IrInstruction& base = input(0);
  std::vector<IrInstruction*> values;
  // Value 2 is computed from a literal and the others from the input, so it can be computed again
  // without keeping the input alive. The idle first round leaves the choice to a retry.
  for (int i = 0; i <= REGISTER_COUNT; ++i) values.push_back(i == 2 ? &fresh() : &emit(Opcode::FLOOR, "xyzw", {base}));
  for (IrInstruction* value : values) use(*value);

  spilling.idle_rounds = 1;
  ASSERT_EQ(try_allocation(), ErrorCode::NONE);
  ASSERT_FALSE(spilling.spilled.empty());
  EXPECT_EQ(spilling.spilled[0], values[2]);
}

TEST_F(Spilling, ARetryKeepsACopyWhoseValueHasTooManyNeighbours) {
  spilling.idle_rounds = INT_MAX;
  IrInstruction& lonely = copy(fresh());
  use(lonely);
  IrInstruction& crowded = copy(fresh());
  // These four writes take each register once while crowded is waiting for its reader, but lonely
  // has been read by then. Only the copy of lonely can go.
  for (int number = 0; number < REGISTER_COUNT; ++number) use(fix(fresh(), number));
  use(crowded);

  allocate();
  EXPECT_FALSE(lonely.is_live());
  EXPECT_TRUE(crowded.is_live());
}

TEST_F(Spilling, FixedRegistersAreReleasedWhenTheyFillTheFile) {
  spilling.idle_rounds = INT_MAX;
  IrInstruction& across = fresh();
  for (int number = 0; number < REGISTER_COUNT; ++number) use(fix(fresh(), number));
  use(across);
  allocate();
  // The value lives across writes to all four fixed registers. One round of the hook, which writes
  // no code, has to be enough.
  EXPECT_EQ(spilling.rounds, 1);
}

TEST_F(Spilling, HopelessAttemptsEnd) {
  spilling.idle_rounds = INT_MAX;
  crowd(REGISTER_COUNT + 1);
  EXPECT_EQ(try_allocation(), ErrorCode::OUT_OF_REGISTERS);
  EXPECT_EQ(spilling.rounds, shader_compiler().limits.allocation_attempt_limit);

  // The target and its counter outlive the first unit, so the count is reset by hand. With the
  // option off the hook must not be called at all.
  spilling.rounds = 0;
  disable(Option::SPILLING);
  begin();
  crowd(REGISTER_COUNT + 1);
  EXPECT_EQ(try_allocation(), ErrorCode::OUT_OF_REGISTERS);
  EXPECT_EQ(spilling.rounds, 0);
}

TEST_F(Spilling, AStoreMovesUpToItsValueButNotPastALoadOfItsArray) {
  IrInstruction& array = declare_new_array(unit());
  // The third source names the previous write, or the declaration for the first one, and so chains
  // the writes to the array in order.
  const auto store = [&](IrInstruction& value, IrInstruction& previous) -> IrInstruction& {
    return block->append(
        unit().new_instruction(Opcode::INDEXED_WRITE, array.dest, {value, int_literal(unit(), 0), previous}));
  };
  IrInstruction& first = fresh();
  IrInstruction& second = fresh();
  IrInstruction& moves = store(first, array);
  IrInstruction& load = emit(Opcode::INDEXED_READ, "xyzw", {moves, int_literal(unit(), 0)});
  // Its value is ready before the load, but above the load this store would replace element 0, and
  // the load would read second instead of first.
  IrInstruction& stays = store(second, moves);
  // Nor past the index that it is written at.
  IrInstruction& third = fresh();
  IrInstruction& index = fresh("x");
  IrInstruction& indexed = block->append(
      unit().new_instruction(Opcode::INDEXED_WRITE, array.dest, {third, {index, Swizzle::replicate(X)}, stays}));
  use(load);
  // Five values cannot share four registers, so the allocator is forced to spill.
  crowd(REGISTER_COUNT + 1);
  ASSERT_EQ(try_allocation(), ErrorCode::NONE);
  EXPECT_EQ(first.next(), &moves);
  EXPECT_EQ(load.next(), &stays);
  EXPECT_EQ(index.next(), &indexed);
}

}  // namespace
}  // namespace tessu::test
