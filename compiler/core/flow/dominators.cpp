/*
 * Builds the dominator tree and the frontiers from a single depth-first walk, and answers
 * questions by climbing the finished tree. The builder must run before the frontiers are computed,
 * because they read the immediate dominators and children that it sets. Enclosing headers and
 * subroutine paths are found from the same links, so they too need the tree first.
 */
#include "compiler/core/flow/dominators.h"

#include "compiler/core/flow/block_order.h"

namespace tessu::compiler {
namespace {

// Vertices are positions in the preorder.
class DominatorBuilder {
 public:
  DominatorBuilder(ShaderUnit& unit, const DepthFirstWalk& walk)
      : walk_(walk),
        vertex_of_(unit.scratch(), unit.block_id_count(), NONE),
        vertices_(unit.scratch()),
        path_(unit.scratch()) {
    for (int v = 0; v < walk.preorder.size(); ++v) {
      vertex_of_[walk.preorder[v]->id()] = v;
      vertices_.push_back({v, v});
    }
  }

  void build_dominator_tree() {
    // Going backwards, every vertex after w is already linked to its walk parent, while w and
    // those before it still answer for themselves. Linking w before settling its parent's bucket
    // puts the bucket's vertices on a linked path below that parent.
    for (int w = vertices_.size() - 1; w > 0; --w) {
      find_semidominator(w);
      const int parent = walk_.parent[w];
      vertices_[w].ancestor = parent;
      settle_bucket(parent);
    }
    for (int w = 1; w < vertices_.size(); ++w) {
      Vertex& vertex = vertices_[w];
      // Settling may have named only a vertex that shares this one's dominator. Going forwards,
      // that vertex already has its final answer, and so does the depth read below.
      if (vertex.dominator != vertex.semidominator) vertex.dominator = vertices_[vertex.dominator].dominator;
      Block& block = *walk_.preorder[w];
      Block& dominator = *walk_.preorder[vertex.dominator];
      set_immediate_dominator(block, &dominator);
      block.dominator_depth = dominator.dominator_depth + 1;
    }
  }

 private:
  static constexpr int NONE = -1;

  struct Vertex {
    int semidominator;
    int label;
    int ancestor = NONE;
    int dominator = NONE;
    int bucket = NONE;  // the vertices of which this is the semidominator
    int next_in_bucket = NONE;
  };

  void find_semidominator(int w) {
    Vertex& vertex = vertices_[w];
    // If the walk goes 0, 1, 2 and then 3 from 0, and both 1 and 3 lead to 2, vertex 3 has
    // semidominator 0, so 2 gets 0 and not its walk parent 1. Predecessors that the walk never
    // reached have no vertex and are skipped.
    for (const Block* predecessor : walk_.preorder[w]->predecessors) {
      const int v = vertex_of_[predecessor->id()];
      if (v != NONE) vertex.semidominator = min(vertex.semidominator, vertices_[evaluate(v)].semidominator);
    }
    vertex.next_in_bucket = std::exchange(vertices_[vertex.semidominator].bucket, w);
  }

  void settle_bucket(int owner) {
    for (int v = std::exchange(vertices_[owner].bucket, NONE); v != NONE; v = vertices_[v].next_in_bucket) {
      const int u = evaluate(v);
      vertices_[v].dominator = vertices_[u].semidominator < vertices_[v].semidominator ? u : owner;
    }
  }

  // The vertex with the lowest semidominator on the linked path above v.
  int evaluate(int v) {
    if (vertices_[v].ancestor != NONE) compress_dominator_path(v);
    return vertices_[v].label;
  }

  void compress_dominator_path(int v) {
    for (; vertices_[vertices_[v].ancestor].ancestor != NONE; v = vertices_[v].ancestor) path_.push_back(v);
    // The topmost vertex comes off first, so each one below reads a label and an ancestor that are
    // already up to date. Afterwards the whole path points straight at its root, which keeps later
    // lookups short.
    while (!path_.empty()) {
      Vertex& vertex = vertices_[path_.take_last()];
      const Vertex& above = vertices_[vertex.ancestor];
      if (vertices_[above.label].semidominator < vertices_[vertex.label].semidominator) vertex.label = above.label;
      vertex.ancestor = above.ancestor;
    }
  }

  const DepthFirstWalk& walk_;
  Vector<int> vertex_of_;
  Vector<Vertex> vertices_;
  Vector<int> path_;
};

// DF(x) = the successors of x, and the frontiers of its children, that x does not immediately dominate.
void compute_dominance_frontiers(const DepthFirstWalk& walk) {
  // Children come after their dominator in preorder, so the reverse order completes their
  // frontiers before they are read here. A loop header can land in its own frontier, as it does
  // not immediately dominate itself.
  for (Block* block : walk.preorder.reversed()) {
    const auto add = [&](const PtrVector<Block>& candidates) {
      for (Block* candidate : candidates) {
        if (candidate->immediate_dominator != block) block->dominance_frontier.push_unique(candidate);
      }
    };
    add(block->successors);
    for (const Block* child : block->dominator_children) add(child->dominance_frontier);
  }
}

}  // namespace

void compute_dominators(ShaderUnit& unit) {
  unit.dominator_numbering.invalidate();
  for (Block& block : unit.blocks()) {
    block.immediate_dominator = nullptr;
    block.dominator_children.clear();
    block.dominance_frontier.clear();
    block.dominator_depth = 0;
  }
  const Arena::Mark before = unit.scratch().mark();
  {
    // The walk and the builder end with this scope, before their scratch memory is given back.
    const DepthFirstWalk walk(unit);
    DominatorBuilder(unit, walk).build_dominator_tree();
    compute_dominance_frontiers(walk);
  }
  unit.scratch().release_to(before);
}

EnclosingHeaders::EnclosingHeaders(ShaderUnit& unit)
    : answers_(unit.scratch(), unit.block_id_count()), passed_(unit.scratch()) {}

Block* EnclosingHeaders::of(const Block& block) {
  // A footer lies outside its own region.
  const auto outside = [](const Block& footer) -> const Block& {
    return footer.is_if_footer() || footer.is_post_loop_footer() ? header_of(footer) : footer;
  };
  const Block* const region = block.region;
  Block* header = nullptr;
  passed_.clear();
  for (Block* above = outside(block).immediate_dominator; above && above != region;
       above = outside(*above).immediate_dominator) {
    if (above->is_region_header()) {
      header = above;
      break;
    }
    // A null header is a valid answer, so a flag of its own tells it from a block not yet passed.
    const Answer& known = answers_[above->id()];
    if (known.known && known.region == region) {
      header = known.header;
      break;
    }
    passed_.push_back(above);
  }
  for (const Block* on_the_way : passed_) answers_[on_the_way->id()] = {region, header, true};
  return header;
}

void mark_loop_path(SubrEntryBlock& subroutine) {
  // Whatever dominates the exit lies on every path to it. Without an exit, only the entry is
  // flagged.
  for (Block* block = subroutine.exit; block && block != &subroutine; block = block->immediate_dominator) {
    block->flags.set(BlockFlag::ON_SUBROUTINE_PATH);
  }
  subroutine.flags.set(BlockFlag::ON_SUBROUTINE_PATH);
}

}  // namespace tessu::compiler
