/*
 * Exercises ProgramCache with a minimal program type and limits small enough to reach in a few
 * inserts. Keys are a word and a zero, which hash to the word itself before it is reduced to a
 * bucket, so tests choose their collisions by arithmetic. The fixture's helpers insert and look up
 * by that word, while bucket counts, program counts and live allocations show when the table grows
 * and when a flush frees what it held.
 */
#include "fixedfunction/support/program_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/host/system/probe.h"

namespace tessu::fft {
namespace {

using Key = std::array<uint32_t, 2>;

// The tests fill in the key alone; the sequence they read back is set by the cache on insertion.
struct Program {
  Key key;
  uint32_t sequence;
  MuPtr<Program> next;
};

// As the tests below show, the table starts with 5 buckets and grows by 10 to at most 20, once a
// miss walks past more than 7 programs.
constexpr CacheLimits LIMITS = {5, 10, 7, 20, 100};

class Cache : public testing::Test {
 protected:
  Cache() { EXPECT_EQ(cache.init_program_cache(), FftResult::SUCCESS); }

  void insert(uint32_t word) {
    MuPtr<Program> program = make_mu<Program>();
    program->key = {word, 0};
    cache.insert_program(std::move(program));
  }
  bool holds(uint32_t word) { return cache.lookup_program({word, 0}) != nullptr; }
  // The word must be held, as the lookup's result is dereferenced unchecked.
  uint32_t sequence_of(uint32_t word) { return cache.lookup_program({word, 0})->sequence; }

  // These fall into one bucket at every size that the table takes.
  static uint32_t colliding(uint32_t index) { return index * 60; }

  ProgramCache<Program> cache{LIMITS};
};

TEST(KeyHash, RotatesEachWordByThreeMoreBits) {
  EXPECT_EQ(hash_key_words(Key{}, 7), 0u);
  // Rotated left by three, 0x80000000 wraps round to 4, and the last 1 rotated by six is 64.
  // Together they make 69, which is below the second argument and so comes back whole.
  EXPECT_EQ(hash_key_words(std::array<uint32_t, 3>{1, 0x80000000, 1}, 1000), 1u ^ 4 ^ 64);
}

TEST_F(Cache, GrowsOnAMissThatWalksALongChainUntilItIsAsLargeAsAllowed) {
  for (uint32_t index = 1; index <= 7; ++index) insert(colliding(index));
  EXPECT_FALSE(holds(0));
  EXPECT_EQ(cache.bucket_count(), 5u);

  insert(colliding(8));
  EXPECT_TRUE(holds(colliding(1)));
  EXPECT_EQ(cache.bucket_count(), 5u);

  // The first growth gets no memory, so the table stays at 5 and the lookup is still an ordinary
  // miss. Later misses grow it to 15 and then to 20, not 25.
  host::fail_allocation();
  for (const uint32_t buckets : {5, 15, 20, 20}) {
    EXPECT_FALSE(holds(0));
    EXPECT_EQ(cache.bucket_count(), buckets);
    for (uint32_t index = 1; index <= 8; ++index) EXPECT_TRUE(holds(colliding(index)));
  }
}

TEST_F(Cache, FlushesWhenAnInsertFindsMoreThanItsMaximum) {
  const size_t when_empty = host::live_allocations();
  for (uint32_t word = 0; word <= LIMITS.max_programs; ++word) insert(word);
  for (uint32_t word = 0; word <= LIMITS.max_programs; ++word) EXPECT_TRUE(holds(word));

  // The count is tested before the new program goes in: the 101st insert found 100 and kept them,
  // and this one finds 101 and frees them all.
  insert(1000);
  EXPECT_EQ(cache.program_count(), 1u);
  EXPECT_TRUE(holds(1000));
  EXPECT_FALSE(holds(0));
  EXPECT_EQ(host::live_allocations(), when_empty + 1);
}

TEST_F(Cache, NumbersItsProgramsInTheOrderTheyWentInSinceTheLastFlush) {
  for (uint32_t word = 0; word <= LIMITS.max_programs; ++word) insert(word);
  EXPECT_EQ(sequence_of(0), 1u);
  EXPECT_EQ(sequence_of(LIMITS.max_programs), LIMITS.max_programs + 1);

  insert(1000);
  EXPECT_EQ(sequence_of(1000), 1u);
  insert(1001);
  EXPECT_EQ(sequence_of(1001), 2u);
}

// A program that memory runs out for is made once more, after the programs kept have been freed to make room, if there
// were any. Any other failure, or a second one, leaves the cache as it was.
TEST_F(Cache, MakesAProgramOnceMoreAfterAFlushWhenMemoryRanOutForIt) {
  struct Case {
    const char* name;
    uint32_t kept;
    std::vector<bool> lacks_memory;  // For each failure that the maker gives.
    bool is_made;
  };
  const Case cases[] = {
      {"one lack of memory", 3, {true}, true},
      {"two", 3, {true, true}, false},
      {"another failure", 3, {false}, false},
      {"nothing to flush", 0, {true}, false},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    cache.flush_program_cache();
    const size_t when_empty = host::live_allocations();
    for (uint32_t word = 0; word < tried.kept; ++word) insert(word);

    size_t makes = 0;
    const Program* const found = cache.find_or_make({1000, 0}, [&] {
      MadeProgram<Program> made;
      if (makes < tried.lacks_memory.size()) {
        made.lacked_memory = tried.lacks_memory[makes];
      } else {
        made.program = make_mu<Program>();
        made.program->key = {1000, 0};
      }
      ++makes;
      return made;
    });
    // Only a first failure for lack of memory, with something kept, leads to a flush and a second
    // make. The cases therefore end with 1, 0, 3 and 0 programs.
    const bool flushes = tried.kept != 0 && tried.lacks_memory[0];
    EXPECT_EQ(makes, flushes ? 2u : 1u);
    EXPECT_EQ(found != nullptr, tried.is_made);
    EXPECT_EQ(found != nullptr, holds(1000));
    EXPECT_EQ(holds(0), tried.kept != 0 && !flushes);
    EXPECT_EQ(cache.program_count(), (flushes ? 0 : tried.kept) + (tried.is_made ? 1 : 0));
    EXPECT_EQ(host::live_allocations(), when_empty + cache.program_count());
  }
}

}  // namespace
}  // namespace tessu::fft
