/*
 * Adds order edges to a graph whose nodes and data edges are already there, in three walks over
 * the block. The forward walk ties nodes to what comes before them and collects the markers,
 * outputs and kills. The backward walk needs those lists complete; it remembers the nearest later
 * writer of a register and the next node of each clause class, so one edge to the nearest can
 * stand for the chain behind it. The last walk ties loose ends to the branch and depends on the
 * edges of the other two.
 */
#include "compiler/backend/schedule/graph/orderings.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/support/hash_set.h"

namespace tessu::compiler {
namespace {

using File = RegisterFile;

bool is_marker(const IrInstruction& i) { return i.is(OpcodeCategory::EXPORT_MARKER); }
bool writes_output(const IrInstruction& i) { return i.has(InstructionFlag::FIXED_WRITE); }

// Its register is no value of its own, so other instructions may write it too.
bool writes_ordered_register(const IrInstruction& i) {
  return i.has_destination && (is_marker(i) || i.has(InstructionFlag::FIXED_DESTINATION) || writes_sr_or_sbi(i) ||
                               is_one_of(i.dest.file, File::SMB, File::LDS, File::GDS, File::G, File::UAV, File::RBUF,
                                         File::F_T, File::A, File::MFN, File::AR, File::CF_INDEX));
}

// The file sits above the low 16 bits: register 5 of a file numbered 2 gives 0x20005. The mask
// keeps a larger number from spilling into the file's part.
int register_key(const IrInstruction& i) { return (i.dest.number & 0xffff) | number_of(i.dest.file) << 16; }

bool reads(const IrInstruction& reader, const IrInstruction& producer) {
  return any_of(reader.sources(), [&](const IrOperand& source) { return source.producer == &producer; });
}

bool is_shared_register_value(const IrOperand& source) { return source.producer && writes_sr_or_sbi(*source.producer); }

bool reads_shared_register(const IrInstruction& i) { return any_of(i.all_sources(), is_shared_register_value); }

class Orderings {
 public:
  explicit Orderings(DependenceGraph& graph)
      : graph_(graph),
        unit_(graph.unit()),
        counter_(unit_.target().group_counter()),
        markers_(unit_.scratch()),
        outputs_(unit_.scratch()),
        kills_(unit_.scratch()),
        later_writers_(unit_.scratch()) {}

  void add() {
    for (SchedNode* node : graph_.nodes()) order_after_earlier(*node);
    for (SchedNode* node : graph_.nodes().reversed()) order_before_later(*node);
    for (SchedNode* node : graph_.nodes()) {
      if (is_branch(*node->instruction)) hold_until_last(*node);
    }
  }

 private:
  // Only ORDER edges push the second node into a later word; the other kinds have latency 0. A
  // null second node means there is nothing to order against.
  void order(SchedNode& first, SchedNode* second, EdgeKind kind) {
    if (second) graph_.add_order_edge(first, *second, kind, kind == EdgeKind::ORDER ? NEXT_CYCLE : 0);
  }

  void order_after_earlier(SchedNode& node) {
    const IrInstruction& instruction = *node.instruction;
    // Tested before the node itself becomes the last write, so an instruction that both reads and
    // writes a shared register waits for the writer before it and not for itself.
    if (last_shared_write_ && reads_shared_register(instruction)) order(*last_shared_write_, &node, EdgeKind::STATUS);
    if (writes_sr_or_sbi(instruction)) last_shared_write_ = &node;

    if (is_indexed_by_address(regfile_index_kind(instruction.dest.file))) delay_index_of(node);
    if (!unit_.option_enabled(Option::INSTRUCTION_REORDERING)) keep_program_order(node);

    if (is_marker(instruction)) markers_.push_back(&node);
    if (writes_kn_register(instruction)) kills_.push_back(&node);
    if (writes_output(instruction)) add_output(node);
  }

  // Markers and outputs must let the fetches overtake them, so nothing waits for them on account of its place.
  void keep_program_order(SchedNode& node) {
    // For an addition, an export and another addition, in that order, the export and the second
    // addition both wait for the first, but the second does not wait for the export.
    if (last_in_order_) order(*last_in_order_, &node, EdgeKind::ORDER);
    if (!is_marker(*node.instruction) && !writes_output(*node.instruction)) last_in_order_ = &node;
  }

  void add_output(SchedNode& node) {
    // Compares with all earlier outputs, since the overlap may be with one further back than the
    // last. Writes of xy and yz to one register share y and stay in order; xy and zw may swap.
    for (SchedNode* earlier : outputs_) {
      const bool same_register = register_key(*earlier->instruction) == register_key(*node.instruction);
      if (same_register && earlier->written_lanes().overlaps(node.written_lanes()))
        order(*earlier, &node, EdgeKind::ORDER);
    }
    outputs_.push_back(&node);
  }

  // An indexed write would hold the address register for as long as it waits for its other sources.
  void delay_index_of(SchedNode& write) {
    if (write.instruction->is(OpcodeCategory::INDEXED_COPY)) return;
    for (const SchedEdge* index : write.in_edges) {
      // Makes the first index move found wait for the write's other producers. The new edges end
      // at the index move and not at the write, so the list being walked does not change.
      if (!index_move_to_index_file(*index->from->instruction)) continue;
      for (const SchedEdge* other : write.in_edges) {
        if (!index_move_to_index_file(*other->from->instruction))
          order(*other->from, index->from, EdgeKind::INDEX_SETUP);
      }
      return;
    }
  }

  void order_before_later(SchedNode& node) {
    order_register_accesses(node);
    order_clauses(node);
    if (writes_output(*node.instruction)) order_allocations(node);
    order_shared_accesses(node);
    order_kills(node);
  }

  void order_register_accesses(SchedNode& node) {
    const IrInstruction& instruction = *node.instruction;
    for (const IrOperand& source : instruction.all_sources()) {
      // Reads are looked up before the node enters the map, so an instruction that reads and
      // writes the same register is not ordered against itself.
      if (!source.producer || !writes_ordered_register(*source.producer)) continue;
      if (SchedNode** writer = later_writers_.find(register_key(*source.producer)))
        order(node, *writer, EdgeKind::ANTI);
    }
    if (!writes_ordered_register(instruction)) return;
    SchedNode** writer = later_writers_.find(register_key(instruction));
    // A later writer that reads this value already waits for it through its data edge.
    if (writer && !reads(*(*writer)->instruction, instruction)) order(node, *writer, EdgeKind::ORDER);
    later_writers_.insert(register_key(instruction), &node);
  }

  void order_clauses(SchedNode& node) {
    const IrInstruction& instruction = *node.instruction;
    const bool class_a = counter_.is_class_a(instruction);
    const bool class_b = counter_.is_class_b(instruction);
    // One edge to the nearest class A node is enough, because that node is itself tied to the next
    // of its class. The class members are updated after the edges are made, or a node would be
    // ordered before itself.
    if (class_a || (is_alu_operation(instruction) && !writes_output(instruction))) {
      order(node, next_class_a_, EdgeKind::CLAUSE);
    }
    if (class_b || is_memory_or_fetch(instruction)) order(node, next_class_b_, EdgeKind::CLAUSE);
    if (class_a) next_class_a_ = &node;
    if (class_b) next_class_b_ = &node;

    if (!counter_.is_fetch(instruction)) return;
    // Goes over every marker of the block, also those that stood before the fetch, so a fetch
    // written after an export marker is still ordered ahead of it.
    for (SchedNode* marker : markers_) order(node, marker, EdgeKind::CLAUSE);
  }

  // The position leaves before many parameters claim their space; or, by option, after all the other outputs.
  void order_allocations(SchedNode& output) {
    const bool position = unit_.target().issue_model().register_type_test(*output.instruction);
    const IrInstruction* allocation = nullptr;
    if (unit_.option_enabled(Option::ORDER_EXPORTS)) {
      // Writes to memory have their place among the allocations already.
      const bool memory = is_one_of(output.instruction->dest.file, File::ADDR, File::MEM);
      if (!position && !memory) allocation = unit_.exports.position_allocation;
    } else if (position && unit_.exports.allocation &&
               unit_.exports.allocation->immediate >= unit_.target().limits.export_hoist_limit) {
      // With a limit of 4, an allocation of 4 makes the position go first, and one of 3 leaves it
      // free.
      allocation = unit_.exports.allocation;
    }
    // The allocation may have no node in this graph; the lookup then gives null and no edge is
    // made.
    if (allocation) order(output, graph_.find_node(*allocation), EdgeKind::ANTI);
  }

  // A value in the last source is read through its own register, which the anti-dependences keep, so it need not
  // hold back the writes of the others.
  void order_shared_accesses(SchedNode& node) {
    const IrInstruction& instruction = *node.instruction;
    const bool writes = writes_sr_or_sbi(instruction);
    const Span<const IrOperand> sources = instruction.all_sources();
    // Leaves out the last source: of three, the first two are tested. The max keeps an instruction
    // without sources from asking for a span of length -1.
    const bool reads =
        any_of(Span<const IrOperand>{sources.data, max(sources.size() - 1, 0)}, is_shared_register_value);
    // For a write, a read and a second write, the forward walk ties the read to the first write,
    // and this ties both of them to the second.
    if (next_shared_write_ && (writes || reads)) order(node, next_shared_write_, EdgeKind::STATUS);
    if (writes) next_shared_write_ = &node;
  }

  // A pixel that is killed writes nothing, and need fetch no more than decides that.
  void order_kills(SchedNode& node) {
    if (kills_.empty()) return;
    const bool kills = writes_kn_register(*node.instruction);
    if (kills && unit_.target().traits.tracks_cross_block_dependences) {
      for (SchedNode* output : outputs_) order(node, output, EdgeKind::ORDER);
    }
    // The answer spreads backwards through edges of any kind, including those just added for this
    // node, which is why order_before_later handles kills last.
    node.feeds_kill = kills || any_of(node.out_edges, [](const SchedEdge* edge) { return edge->to->feeds_kill; });
    // A fetch that a kill depends on has to be let off here, since an edge from the kill back to
    // it would close a loop.
    if (node.feeds_kill || !counter_.is_fetch(*node.instruction) || is_tied_to_neighbours(node)) return;
    for (SchedNode* kill : kills_) order(*kill, &node, EdgeKind::ANTI);
  }

  // Grouped vertex fetches, and fetches whose state another has set, cannot be moved alone.
  static bool is_tied_to_neighbours(const SchedNode& fetch) {
    return fetch.instruction->has_extra_sources() || fetch.instruction->dest.file == File::MFN;
  }

  // The condition is tested where the block ends, so its register must last until then.
  void hold_until_last(SchedNode& branch) {
    for (SchedNode* node : graph_.nodes()) {
      // Nodes with successors need no edge of their own, because they reach the branch through
      // them.
      if (node->out_edges.empty()) graph_.add_order_edge(*node, branch, EdgeKind::ORDER, NEXT_CYCLE);
    }
  }

  DependenceGraph& graph_;
  ShaderUnit& unit_;
  const GroupCounter& counter_;
  PtrVector<SchedNode> markers_;
  PtrVector<SchedNode> outputs_;
  PtrVector<SchedNode> kills_;

  // These two belong to the forward walk; the map and the pointers after it belong to the backward
  // one.
  SchedNode* last_in_order_ = nullptr;
  SchedNode* last_shared_write_ = nullptr;

  HashMap<SchedNode*> later_writers_;
  SchedNode* next_class_a_ = nullptr;
  SchedNode* next_class_b_ = nullptr;
  SchedNode* next_shared_write_ = nullptr;
};

}  // namespace

void add_orderings(DependenceGraph& graph) { Orderings(graph).add(); }

}  // namespace tessu::compiler
