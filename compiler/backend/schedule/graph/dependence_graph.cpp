/*
 * Keeps the graph of nodes and edges that says what each instruction of a block must wait for, and
 * keeps it consistent while it is edited. Every edge enters through add_edge, which lists it at
 * its consumer and then attaches it to its producer; attaching and detaching keep the use counts
 * and the consumer's count of unsatisfied predecessors in step. Edits bump edits_. Clearing the
 * graph hands nodes and edges to spare lists, from which the next block's are taken.
 */
#include "compiler/backend/schedule/graph/dependence_graph.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

bool is_outstanding(const SchedEdge& edge) { return edge.is_data() && !edge.to->is_issued(); }

// An issued producer bounds the consumer's earliest cycle at once: issued at cycle 5 with latency
// 3, it allows cycle 8 or later, and a bound already at 10 stays. Otherwise the consumer has one
// more predecessor to wait for and must leave the list it is on.
void attach_to_producer(SchedEdge& edge) {
  SchedNode& consumer = *edge.to;
  edge.from->out_edges.push_back(&edge);
  if (is_outstanding(edge)) count_uses(edge, 1);
  edge.satisfied = edge.from->is_issued();
  if (edge.satisfied) {
    consumer.earliest_cycle = max(consumer.earliest_cycle, edge.from->issue_cycle + edge.latency);
  } else {
    ++consumer.unsatisfied_predecessors;
    consumer.leave_list();
  }
}

// Relies on edge.from and edge.satisfied being as attaching left them. The consumer's earliest
// cycle is not lowered again.
void detach_from_producer(SchedEdge& edge) {
  edge.from->out_edges.remove(&edge);
  if (is_outstanding(edge)) count_uses(edge, -1);
  if (!edge.satisfied) --edge.to->unsatisfied_predecessors;
}

}  // namespace

bool is_unscheduled_instruction(const IrInstruction& instruction) {
  if (instruction.is(Opcode::PHI, Opcode::VERTEX_INPUT_DECL)) return true;
  // One that takes no slot but has sources still gets a node, since it has dependences to carry.
  return instruction.has(InstructionFlag::TAKES_NO_SLOT) && instruction.total_sources() == 0 &&
         !instruction.is(OpcodeCategory::EXPORT_MARKER);
}

DependenceGraph::DependenceGraph(ShaderUnit& unit)
    : unit_(unit),
      model_(unit.target().issue_model()),
      counter_(unit.target().group_counter()),
      nodes_(unit.scratch()),
      outside_nodes_(unit.scratch()),
      by_id_(unit.scratch(), unit.instruction_id_count()),
      spare_nodes_(unit.scratch()),
      spare_edges_(unit.scratch()) {}

SchedNode& DependenceGraph::new_node(IrInstruction& instruction) {
  if (spare_nodes_.empty()) return unit_.scratch().make<SchedNode>(unit_.scratch(), instruction);

  SchedNode* const spare = spare_nodes_.take_last();
  // The lists, emptied by clear, are moved out before the node is constructed anew in place, so
  // that their storage is reused.
  PtrVector<SchedEdge> in_edges = std::move(spare->in_edges);
  PtrVector<SchedEdge> out_edges = std::move(spare->out_edges);
  SchedNode& node = *new (spare) SchedNode(unit_.scratch(), instruction);
  node.in_edges = std::move(in_edges);
  node.out_edges = std::move(out_edges);
  return node;
}

SchedNode& DependenceGraph::node_of(IrInstruction& producer) {
  if (SchedNode* node = find_node(producer)) return *node;
  SchedNode& node = new_node(producer);
  // The producer has no node in this block, so it counts as issued at cycle 0, ahead of everything
  // here.
  node.is_outside = true;
  node.issue_cycle = 0;
  node.commit_order = SchedNode::BEFORE_THE_BLOCK;
  by_id_.at(producer.id()) = &node;
  return *outside_nodes_.push_back(&node);
}

SchedNode& DependenceGraph::add_node(IrInstruction& instruction) {
  SchedNode& node = new_node(instruction);
  node.position = nodes_.size();
  node.is_fetch_type = counter_.is_fetch_type(instruction);
  adopt(node);
  return node;
}

void DependenceGraph::adopt(SchedNode& node) {
  ++edits_;
  by_id_.at(node.instruction->id()) = &node;
  nodes_.push_back(&node);
}

SchedNode& DependenceGraph::create_sched_node(IrInstruction& instruction, const SchedNode& model, int earliest_cycle) {
  SchedNode& node = add_node(instruction);
  // Replaces the position that add_node gave, so the new node shares its model's place in the
  // block.
  node.position = model.position;
  node.height = model.height;
  node.fetch_level = model.fetch_level;
  node.near_successors = model.near_successors;
  node.earliest_cycle = earliest_cycle;
  node.issue_class = model_.issue_class(instruction);
  model_.count_node(node);
  return node;
}

void DependenceGraph::clear() {
  for (PtrVector<SchedNode>* nodes : {&nodes_, &outside_nodes_}) {
    for (SchedNode* node : *nodes) {
      by_id_[node->instruction->id()] = nullptr;
      // Each edge is in one in_edges list and one out_edges list; taking both would hand the same
      // edge out twice.
      spare_edges_.append(node->in_edges);
      node->in_edges.clear();
      node->out_edges.clear();
    }
    spare_nodes_.append(*nodes);
    nodes->clear();
  }
}

SchedEdge& DependenceGraph::add_edge(const SchedEdge& edge) {
  SchedEdge& added = spare_edges_.empty() ? unit_.scratch().make<SchedEdge>() : *spare_edges_.take_last();
  added = edge;
  ++edits_;
  added.to->in_edges.push_back(&added);
  attach_to_producer(added);
  return added;
}

SchedEdge& DependenceGraph::add_sched_edge(SchedNode& from, SchedNode& to, Reading reading, Lanes lanes) {
  const IrInstruction& producer = *from.instruction;
  // An indexed copy passes on what its source 1 produced, so the fetch is looked for there.
  const IrInstruction* origin = producer.is(OpcodeCategory::INDEXED_COPY) ? producer.producer(1) : &producer;
  const bool carries_fetch =
      origin && counter_.is_fetch(*origin) && !to.instruction->has(InstructionFlag::TAKES_NO_SLOT);
  const int latency = node_latency(producer, *to.instruction, reading.operand);
  return add_edge({&from, &to, reading, latency, EdgeKind::DATA, lanes, carries_fetch});
}

void DependenceGraph::add_order_edge(SchedNode& from, SchedNode& to, EdgeKind kind, int latency) {
  // A fetch writes its linked copy's register itself, so it is the fetch that must wait, and the copy follows at once.
  const IrInstruction& later = *to.instruction;
  const bool linked = later.is(OpcodeCategory::INDEXED_COPY) && later.source_file(1) == RegisterFile::MFN;
  SchedNode& waiting = linked ? node_of(*later.producer(1)) : to;
  // A fetch must not wait for itself, which an edge to its own linked copy would ask, and what
  // lies outside the block needs no ordering within it.
  if (&from == &waiting || from.is_outside || waiting.is_outside) return;
  add_edge({&from, &waiting, {}, latency, kind});
}

void DependenceGraph::remove_edge(SchedEdge& edge) {
  ++edits_;
  detach_from_producer(edge);
  edge.to->in_edges.remove(&edge);
}

void DependenceGraph::remove_lanes(SchedEdge& edge, Lanes lanes) {
  ++edits_;
  // Uses are taken off with the old lanes and counted again with the new. The edge remains even
  // when no lanes are left.
  if (is_outstanding(edge)) count_uses(edge, -1);
  edge.lanes -= lanes;
  if (is_outstanding(edge)) count_uses(edge, 1);
}

void DependenceGraph::change_producer(SchedEdge& edge, SchedNode& producer) {
  ++edits_;
  // Must come before edge.from changes, as it undoes the entries made at the old producer.
  detach_from_producer(edge);
  edge.from = &producer;
  if (edge.is_data()) edge.latency = node_latency(*producer.instruction, *edge.to->instruction, edge.reading.operand);
  edge.carries_fetch = edge.carries_fetch && producer.is_fetch_type;
  attach_to_producer(edge);
}

int DependenceGraph::node_latency(const IrInstruction& producer, const IrInstruction& consumer, int operand) const {
  // The model's answer wins, even over the same-cycle pairs below.
  if (const auto latency = model_.latency(producer, consumer, operand)) return *latency;
  const bool same_cycle = producer.is(OpcodeCategory::EXPORT_MARKER) || index_move_to_kc(producer) ||
                          consumer.is(OpcodeCategory::MIX) ||
                          (consumer.is(OpcodeCategory::INDEXED_COPY) && !index_move_to_index_file(consumer)) ||
                          (is_group(consumer) && is_memory_or_fetch(producer));
  return same_cycle ? 0 : model_.default_latency();
}

}  // namespace tessu::compiler
