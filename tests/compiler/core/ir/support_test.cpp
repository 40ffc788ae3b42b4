#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "compiler/backend/regalloc/values/interference_graph.h"
#include "compiler/core/support/bit_set.h"
#include "compiler/core/support/hash_set.h"
#include "compiler/core/support/list.h"
#include "compiler/core/support/nibble_table.h"
#include "compiler/core/support/pair_map.h"
#include "compiler/core/support/sparse_set.h"
#include "tests/models/compiler/test_compiler.h"
#include "tests/models/values/random.h"

namespace tessu::test {
namespace {

using namespace compiler;

struct SupportTest : testing::Test, TestCompiler {
  Arena& arena = shader_compiler().scratch_arena;
};

TEST_F(SupportTest, AnArenaGivesZeroedAlignedMemoryAndTakesOnlyItsLatestBlockBack) {
  const int blocks_before = host.live_blocks();
  arena.zero_on_free = true;
  void* first = arena.alloc(3);
  auto* second = static_cast<char*>(arena.alloc(5));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % alignof(double), 0u);

  std::memset(second, 0xff, 5);
  arena.free(first);
  arena.free(second);
  EXPECT_EQ(arena.alloc(5), second);
  EXPECT_EQ(second[4], 0);

  std::memset(arena.alloc(100000), 1, 100000);
  EXPECT_EQ(host.live_blocks(), blocks_before + 2);
  EXPECT_EQ(run([&] { arena.reserve<double>(~size_t{0} / 4); }), ErrorCode::OUT_OF_MEMORY);
  arena.release();
  EXPECT_EQ(host.live_blocks(), blocks_before);
}

// Work done again and again from one mark: each round fills what it takes, and some rounds take more than a chunk.
TEST_F(SupportTest, AnArenaGivesBackAllThatCameAfterAMarkAndHandsItOutAgainZeroed) {
  constexpr size_t SMALL = 200, LARGE = 40000;
  const int blocks_before = host.live_blocks();
  std::memset(arena.alloc(SMALL), 1, SMALL);
  const Arena::Mark mark = arena.mark();
  const int blocks_at_mark = host.live_blocks();
  for (const size_t size : {SMALL, SMALL, LARGE, SMALL, LARGE, LARGE, SMALL}) {
    auto* const taken = static_cast<unsigned char*>(arena.alloc(size));
    auto* const more = static_cast<unsigned char*>(arena.alloc(size));
    EXPECT_TRUE(std::all_of(taken, taken + size, [](unsigned char c) { return c == 0; })) << size;
    EXPECT_TRUE(std::all_of(more, more + size, [](unsigned char c) { return c == 0; })) << size;
    std::memset(taken, 0xff, size);
    std::memset(more, 0xff, size);
    arena.release_to(mark);
    EXPECT_EQ(host.live_blocks(), blocks_at_mark) << size;
  }
  arena.release();
  EXPECT_EQ(host.live_blocks(), blocks_before);
}

// A mark made before anything is allocated comes back to an empty arena; one for repeated work leaves its room.
TEST_F(SupportTest, AnArenaComesBackToAMarkMadeWhileItWasEmpty) {
  constexpr size_t SIZE = 200;
  const int blocks_before = host.live_blocks();
  const Arena::Mark empty = arena.mark();
  std::memset(arena.alloc(SIZE), 1, SIZE);
  arena.release_to(empty);
  EXPECT_EQ(host.live_blocks(), blocks_before);

  const Arena::Mark roomy = arena.mark_for_repeated_work();
  const int blocks_at_mark = host.live_blocks();
  EXPECT_EQ(blocks_at_mark, blocks_before + 1);
  for (int round = 0; round < 3; ++round) {
    auto* const taken = static_cast<unsigned char*>(arena.alloc(SIZE));
    EXPECT_TRUE(std::all_of(taken, taken + SIZE, [](unsigned char c) { return c == 0; })) << round;
    std::memset(taken, 0xff, SIZE);
    arena.release_to(roomy);
    EXPECT_EQ(host.live_blocks(), blocks_at_mark) << round;
  }
  arena.release();
}

TEST_F(SupportTest, TheSetsAgreeWithAStandardSet) {
  constexpr int UNIVERSE = 200;
  std::set<int> model;
  BitSet bits(arena, UNIVERSE);
  SparseSet sparse(arena, UNIVERSE);
  HashSet<int> hashed(arena);
  Random random(1);
  for (int step = 0; step < 2000; ++step) {
    const int v = random.below(UNIVERSE);
    const auto is_v = [&](int element) { return element == v; };
    const bool member = model.count(v) != 0;
    ASSERT_EQ(sparse.contains(v), member);
    ASSERT_EQ(hashed.find(v % 50, is_v) != nullptr, member);
    if (member) {
      model.erase(v), bits.reset(v), sparse.remove(v), hashed.remove(v % 50, is_v);
    } else {
      model.insert(v), bits.set(v), sparse.insert(v), hashed.insert(v % 50, arena.make<int>(v));
    }
  }
  std::set<int> walked;
  for (int v : bits) walked.insert(v);
  EXPECT_EQ(walked, model);

  Vector<int> sorted(arena);
  for (int v : sparse) sorted.push_back(v);
  sorted.sort(std::less<>());
  EXPECT_TRUE(std::equal(sorted.begin(), sorted.end(), model.begin(), model.end()));

  BitSet shorter(arena, 40);
  shorter.set_all();
  bits.copy_from(shorter);
  EXPECT_EQ(shorter.count(), 40);
  EXPECT_EQ(shorter.next_clear(0), -1);
}

// Equals leave from either end and from between, and the vectors then grow again side by side in one arena, so that
// a vector that gave up its front and still took its old room would write over its neighbour. Which of the equals go
// is the vector's choice; the others keep their order.
TEST_F(SupportTest, EqualsThatLeaveAVectorLeaveTheRestInOrder) {
  constexpr int VALUES = 6, STEPS = 3000;
  Vector<int> vectors[] = {Vector<int>(arena), Vector<int>(arena)};
  std::vector<int> models[2];
  const auto contents = [](const Vector<int>& vector) { return std::vector<int>(vector.begin(), vector.end()); };
  const auto without = [](std::vector<int> values, int value) {
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
    return values;
  };
  Random random(3);
  for (int step = 0; step < STEPS; ++step) {
    const int which = random.below(2);
    Vector<int>& vector = vectors[which];
    std::vector<int>& model = models[which];
    ASSERT_EQ(contents(vector), model) << "step " << step;
    const int value = random.below(VALUES);
    const int present = static_cast<int>(std::count(model.begin(), model.end(), value));
    if (random.below(3) == 0 || present == 0) {
      vector.push_back(value);
      model.push_back(value);
      continue;
    }
    const int times = random.below(3) == 0 ? 1 + random.below(present) : 1;
    vector.remove_equals(value, times);
    const std::vector<int> left = contents(vector);
    ASSERT_EQ(without(left, value), without(model, value)) << "step " << step;
    ASSERT_EQ(std::count(left.begin(), left.end(), value), present - times) << "step " << step;
    model = left;
  }
  for (int which : {0, 1}) EXPECT_EQ(contents(vectors[which]), models[which]);
}

TEST_F(SupportTest, TheNewestValueOfAKeyShadowsTheOthersAcrossGrowth) {
  HashMap<int> map(arena);
  for (int i = 0; i < 300; ++i) map.insert(i % 100, i);
  for (int key = 0; key < 100; ++key) EXPECT_EQ(*map.find(key), key + 200);
  EXPECT_EQ(map.find(100), nullptr);
}

TEST_F(SupportTest, APairMapAgreesWithAStandardMapAcrossGrowth) {
  constexpr int FIRSTS = 3000, SECONDS = 8;
  std::map<std::pair<int, int>, int> model;
  PairMap<uint8_t> map(arena);
  Random random(2);
  for (int step = 0; step < 4000; ++step) {
    // Either number may be the larger, so that a pair and its reverse are both met.
    int first = random.below(FIRSTS), second = random.below(SECONDS);
    if (random.below(2) != 0) std::swap(first, second);
    ASSERT_EQ(map.get(first, second), (model[{first, second}]));
    const int lane = 1 << random.below(4);
    map.at(first, second) |= lane;
    model[{first, second}] |= lane;
  }
  EXPECT_EQ(map.size(), static_cast<int>(model.size()));
  for (const auto& [pair, value] : model) EXPECT_EQ(map.get(pair.first, pair.second), value);
  EXPECT_EQ(map.get(FIRSTS, FIRSTS), 0);
}

// Rows of a few pairs and rows of many, whose pairs gain their bits one at a time and all at once.
TEST_F(SupportTest, ANibbleTableAgreesWithAStandardMapAsItsRowsFill) {
  constexpr int ROWS = 40, COLUMNS = 100000, OFTEN = 64, ALL_BITS = 0xf;
  std::map<std::pair<int, int>, unsigned> model;
  NibbleTable table(arena, ROWS, COLUMNS);
  Random random(3);
  for (int step = 0; step < 40000; ++step) {
    // The lower rows take most of the pairs, and a few columns come again and again.
    const int row = random.below(1 + random.below(ROWS));
    const int column = random.below(COLUMNS / (random.below(2) != 0 ? 1 : COLUMNS / OFTEN));
    const unsigned bits = random.below(2) != 0 ? ALL_BITS : 1u << random.below(4);
    unsigned& modelled = model[{row, column}];
    ASSERT_EQ(table.get(row, column), modelled);
    ASSERT_EQ(table.unite(row, column, bits), bits & ~modelled);
    modelled |= bits;
  }
  for (const auto& [pair, bits] : model) EXPECT_EQ(table.get(pair.first, pair.second), bits);
  EXPECT_EQ(table.unite(ROWS - 1, COLUMNS - 1, 0), 0u);
}

// Halves added from either side, dense near the corners of the tiles of 32 and sparse elsewhere, in a matrix whose last
// tile is cut short; the fixed values at the start interfere with each other without any bit.
TEST_F(SupportTest, AGraphBuiltByHalvesIsTheGraphBuiltByEdges) {
  constexpr int VALUES = 77, FIXED = 3, STEPS = 3000;
  InterferenceGraph halves(arena), edges(arena);
  halves.reset(VALUES, FIXED);
  edges.reset(VALUES, FIXED);
  Random random(4);
  for (int step = 0; step < STEPS; ++step) {
    const auto pick = [&] {
      return random.below(2) != 0 ? random.below(VALUES) : 31 * random.below(3) + random.below(3);
    };
    const int a = pick(), b = pick();
    halves.add_half(a, b);
    edges.add_interference(a, b);
  }
  halves.make_symmetric();
  for (int a = 0; a < VALUES; ++a) {
    EXPECT_EQ(halves.degree(a), edges.degree(a)) << a;
    for (int b = 0; b < VALUES; ++b) ASSERT_EQ(halves.interferes(a, b), edges.interferes(a, b)) << a << ", " << b;
  }
}

// Merges of values that interfere and that do not, fixed or not, against a set of the edges that the merges move.
TEST_F(SupportTest, AMergedValueTakesOverTheEdgesOfTheOther) {
  constexpr int VALUES = 70, FIXED = 4, EDGES = 400, MERGES = 40;
  std::set<std::pair<int, int>> model;
  const auto edge = [](int a, int b) { return std::pair(std::min(a, b), std::max(a, b)); };
  const auto add = [&](int a, int b) {
    if (a != b && std::max(a, b) >= FIXED) model.insert(edge(a, b));
  };
  InterferenceGraph graph(arena);
  graph.reset(VALUES, FIXED);
  Random random(5);
  for (int step = 0; step < EDGES; ++step) {
    const int a = random.below(VALUES), b = random.below(VALUES);
    graph.add_interference(a, b);
    add(a, b);
  }
  for (int step = 0; step < MERGES; ++step) {
    const int a = random.below(VALUES), b = random.below(VALUES);
    const int survivor = std::min(a, b), other = std::max(a, b);
    if (survivor == other) continue;
    graph.merge(survivor, other);
    std::vector<int> neighbours;
    for (const auto& [first, second] : model) {
      if (first == other || second == other) neighbours.push_back(first == other ? second : first);
    }
    for (int neighbour : neighbours) model.erase(edge(other, neighbour));
    for (int neighbour : neighbours) add(survivor, neighbour);
  }
  for (int a = 0; a < VALUES; ++a) {
    int degree = 0;
    for (int b = 0; b < VALUES; ++b) {
      const bool modelled = a != b && (std::max(a, b) < FIXED || model.count(edge(a, b)) != 0);
      ASSERT_EQ(graph.interferes(a, b), modelled) << a << ", " << b;
      degree += modelled;
    }
    EXPECT_EQ(graph.degree(a), degree) << a;
  }
}

TEST(CursorTest, SurvivesDeletingAndMovingAndSeesInsertions) {
  struct Node : ListNode<Node> {};
  Node nodes[7];
  List<Node> list, elsewhere;
  for (int i = 0; i < 6; ++i) list.append(nodes[i]);

  std::vector<int> visited;
  for (Node& node : list) {
    const int i = visited.emplace_back(&node - nodes);
    if (i == 0) list.unlink(nodes[0]), list.unlink(nodes[1]);
    if (i == 2) list.unlink(nodes[2]), elsewhere.append(nodes[2]);
    if (i == 3) list.unlink(nodes[4]), list.insert_after(nodes[3], nodes[6]);
  }
  EXPECT_EQ(visited, (std::vector{0, 2, 3, 6, 5}));
}

static_assert(Swizzle("wzyx").then(Swizzle("zy1_")) == Swizzle("yz1_"));
static_assert(Swizzle("_y_y").replicated_selector() == Y && SWIZZLE_NONE.replicated_selector() == -1);
static_assert(Swizzle("x0w_").components() == Lanes("xw") && Swizzle("_z_x").filled_with_first() == Swizzle("zzzx"));

}  // namespace
}  // namespace tessu::test
