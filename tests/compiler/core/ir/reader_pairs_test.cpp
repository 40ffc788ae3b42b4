/*
 * Compares the answers of ReaderPairs with those of a plain walk over users(), which serves as the
 * reference. The random test builds the index once, after the first sums exist, and keeps it
 * through the whole run, so its answers have to reflect edits made later. The fixture draws
 * operands and edits from one pool of values, and check() goes through the pairs in that pool. A
 * second test lays out the users by hand and checks order, which the first leaves aside.
 */
#include "compiler/core/ir/reader_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "compiler/core/ir/shader_unit.h"
#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

using Readers = std::set<int>;

// Drops order and repeats, so check() compares membership alone.
template <typename List>
Readers ids_of(const List& readers) {
  Readers ids;
  for (const IrInstruction* reader : readers) ids.insert(reader->id());
  return ids;
}

// Sums of a few inputs that many read, edited at random in every way that moves a first or second source, with the
// index asked after each edit what passing over the readers finds.
class ReaderPairsTest : public testing::Test, public HandBuiltUnit {
 protected:
  static constexpr int INPUTS = 4;
  static constexpr int FIRST_SUMS = 48;
  static constexpr int EDITS = 400;

  // Entries of values_ are not removed when they die, so the draw repeats until it meets a live
  // one. At least one must exist or the loop does not end.
  IrInstruction& any_value() {
    std::uniform_int_distribution<size_t> pick(0, values_.size() - 1);
    for (;;) {
      IrInstruction* value = values_[pick(random_)];
      if (value->is_live()) return *value;
    }
  }
  IrInstruction& any_sum() {
    for (;;) {
      IrInstruction& value = any_value();
      if (value.is(Opcode::ADD)) return value;
    }
  }
  IrInstruction& new_sum() {
    // Most sums read an input, so that the inputs are much read.
    IrInstruction& first = random_() % 3 == 0 ? any_value() : *values_[random_() % INPUTS];
    IrInstruction& sum = add(Opcode::ADD, ALL_LANES, {first, any_value()});
    // Joins the pool after both sources are drawn, so a new sum cannot read itself.
    values_.push_back(&sum);
    return sum;
  }

  void edit() {
    IrInstruction& sum = any_sum();
    switch (random_() % 6) {
      case 0: sum.set_source(1 + random_() % 2, any_value()); break;
      case 1: sum.rebind_source(1 + random_() % 2, any_value()); break;
      case 2: sum.swap_sources(1, 2); break;
      case 3: {
        IrInstruction& replacement = any_value();
        // The draw can return the sum itself; that step then changes nothing, but is still
        // checked.
        if (&replacement != &sum) sum.replace_all_uses_with(replacement);
        break;
      }
      case 4: output(new_sum()); break;
      default: sum.rebuild(Opcode::ADD, {any_value(), any_value()}); break;
    }
  }

  // What a walk over the users of the much-read value finds.
  std::vector<IrInstruction*> readers_of_both(const IrInstruction& a, const IrInstruction& b) const {
    std::vector<IrInstruction*> found;
    for (IrInstruction* user : a.users()) {
      // Either order counts. If a and b are the same value, both sources must read it.
      const bool reads =
          (user->producer(1) == &a && user->producer(2) == &b) || (user->producer(1) == &b && user->producer(2) == &a);
      if (reads && std::find(found.begin(), found.end(), user) == found.end()) found.push_back(user);
    }
    return found;
  }
  // Looks for direct + inner, in either order, where inner itself reads below: with inner = below
  // + c, the sum inner + direct is found at k = 2.
  std::vector<IrInstruction*> readers_through(const IrInstruction& direct, const IrInstruction& below) const {
    std::vector<IrInstruction*> found;
    for (IrInstruction* user : direct.users()) {
      for (int k : {1, 2}) {
        // 3 - k is the other source: 2 for 1, and 1 for 2. It may have no producer, hence the null
        // test.
        const IrInstruction* inner = user->producer(3 - k);
        if (user->producer(k) != &direct || !inner || (inner->producer(1) != &below && inner->producer(2) != &below))
          continue;
        if (std::find(found.begin(), found.end(), user) == found.end()) found.push_back(user);
      }
    }
    return found;
  }

  // Returns an empty string on agreement, otherwise a text naming the first pair that differs,
  // which the assertion then prints.
  std::string check(ReaderPairs& index) const {
    for (IrInstruction* a : values_) {
      if (!a->is_live() || !ReaderPairs::is_much_read(*a)) continue;
      for (IrInstruction* b : values_) {
        if (!b->is_live()) continue;
        const std::vector<IrInstruction*> through = readers_through(*a, *b);
        const IrInstruction* const below[] = {b};
        const Readers got = ids_of(index.through(*a, {below, 1})), want = ids_of(through);
        if (got != want) {
          std::string text = "through " + std::to_string(a->id()) + ", " + std::to_string(b->id()) + " got";
          for (int id : got) text += " " + std::to_string(id);
          text += " want";
          for (int id : want) text += " " + std::to_string(id);
          return text;
        }
        // through() is asked with just its first value much read, while both() is asked when the
        // two of them are.
        if (!ReaderPairs::is_much_read(*b)) continue;
        const std::vector<IrInstruction*> both = readers_of_both(*a, *b);
        if (ids_of(index.both(*a, *b)) != ids_of(both))
          return "both " + std::to_string(a->id()) + ", " + std::to_string(b->id());
      }
    }
    return "";
  }

  // The fixed seed repeats the same draws, so a failure reported after some edit can be
  // reproduced.
  std::mt19937 random_{24};
  // The first INPUTS entries must be the inputs, as new_sum() picks them by position.
  std::vector<IrInstruction*> values_;
};

TEST_F(ReaderPairsTest, FindsWhatAWalkOverTheReadersFindsThroughEveryEdit) {
  for (int i = 0; i < INPUTS; ++i) values_.push_back(&input(i));
  for (int i = 0; i < FIRST_SUMS; ++i) output(new_sum());
  ReaderPairs index(unit());
  ASSERT_EQ(check(index), "");
  for (int i = 0; i < EDITS; ++i) {
    edit();
    ASSERT_EQ(check(index), "") << "after edit " << i;
  }
  index.detach();
  EXPECT_EQ(unit().reader_pairs, nullptr);
}

// Reassociation tries its candidates in the order of a walk over the users, forwards from some point or backwards.
TEST_F(ReaderPairsTest, OrdersReadersAsAWalkOverTheUsersMeetsThem) {
  IrInstruction &value = input(0), &other = input(1);
  std::vector<IrInstruction*> sums;
  for (int i = 0; i < 3 * ReaderPairs::MUCH_READ; ++i) {
    sums.push_back(&add(Opcode::ADD, ALL_LANES, {i % 3 == 0 ? value : other, value}));
    output(*sums.back());
  }
  // The first of these reads the value twice, once near the front of its users and once near the end.
  sums[0]->set_source(1, other);
  // Taking the source away and giving it back moves that use behind the others, while the use
  // through source 2 stays in front.
  sums[0]->set_source(1, value);
  ReaderPairs index(unit());

  const std::vector<IrInstruction*> chosen = {sums[0], sums[5], sums[6], sums[13], sums[22]};
  // Positions count uses, not readers. sums[0] is now at 0 and at the end, sums[3] takes 3 and 4,
  // sums[5] is at 6 and sums[6] at 7 and 8. Starting from 7 therefore drops sums[0] and sums[5].
  const struct {
    ReaderPairs::Entry entry;
    int from;
    std::vector<IrInstruction*> expected;
  } cases[] = {
      {ReaderPairs::Entry::FIRST, 0, {sums[0], sums[5], sums[6], sums[13], sums[22]}},
      {ReaderPairs::Entry::LAST, 0, {sums[5], sums[6], sums[13], sums[22], sums[0]}},
      {ReaderPairs::Entry::FIRST, 7, {sums[6], sums[13], sums[22]}},
  };
  for (const auto& [entry, from, expected] : cases) {
    PtrVector<IrInstruction> readers(unit().scratch());
    for (IrInstruction* reader : chosen) readers.push_back(reader);
    // Handed over backwards, so that leaving the list untouched would not pass.
    std::reverse(readers.begin(), readers.end());
    index.order_as_users(value, readers, entry, from);
    EXPECT_EQ(std::vector<IrInstruction*>(readers.begin(), readers.end()), expected) << from;
  }
  index.detach();
}

}  // namespace
}  // namespace tessu::test
