#include "compiler/backend/schedule/graph/build_graph.h"

#include "compiler/backend/schedule/graph/orderings.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// An edge from each partial write that supplies one of the lanes. Answers the newest of those writes.
IrInstruction* add_edges_from_writers(DependenceGraph& graph, SchedNode& node, IrInstruction& value, Reading reading,
                                      Lanes lanes) {
  SchedNode* suppliers[LANE_COUNT] = {};
  int count = 0;
  for (IrInstruction* writer = &value; writer && !lanes.empty(); writer = writer->merge_producer()) {
    if (writer != &value && writer->is(OpcodeCategory::UNDEFINED)) break;
    const Lanes supplied = lanes & writer->written_lanes();
    if (supplied.empty()) continue;
    lanes -= supplied;

    SchedNode& supplier = graph.node_of(*writer);
    graph.add_sched_edge(supplier, node, reading, supplied);
    for (SchedNode* newer : Span<SchedNode*>{suppliers, count}) {
      if (newer->written_lanes().overlaps(supplier.written_lanes())) {
        graph.add_order_edge(supplier, *newer, EdgeKind::OVERLAP);
      }
    }
    suppliers[count++] = &supplier;
  }
  if (count > 0) return suppliers[0]->instruction;

  // It reads nothing that was ever written, but what it names must not vanish.
  graph.add_sched_edge(graph.node_of(value), node, reading, Lanes());
  return &value;
}

// Where the scheduler gives a value its register, the partial writes meet there in any order. Any other partial write
// may turn into a copy of the lanes that it keeps and then the write, so the write that merges into it comes a word
// later: within one word, that copy may land on lanes that the later write has already placed in the register.
void add_merge_dependence(DependenceGraph& graph, SchedNode& node) {
  const IrInstruction& instruction = *node.instruction;
  const ShaderUnit& unit = graph.unit();
  const bool meets_in_register = unit.option_enabled(Option::SCHEDULER_REGISTERS) &&
                                 writes_temp_register(instruction) && !instruction.has(InstructionFlag::GLOBAL);
  if (meets_in_register && unit.option_enabled(Option::PARTIAL_WRITE_REORDERING)) return;
  graph.add_order_edge(graph.node_of(*instruction.merge_producer()), node, EdgeKind::OVERLAP,
                       meets_in_register ? 0 : NEXT_CYCLE);
}

// A mix or a group computes nothing: its reader reads their sources.
void add_dependences_through(DependenceGraph& graph, SchedNode& node, int i) {
  const IrOperand& outer = node.instruction->source(i);
  Lanes lanes = outer.swizzle.components();
  const IrInstruction* wrapper = outer.producer;
  const auto add_sources = [&](int first) {
    for (int j : from_to(first, wrapper->sources().size())) {
      const IrOperand& inner = wrapper->source(j);
      const Lanes read = inner.swizzle.components(lanes);
      if (inner.producer && !read.empty()) add_edges_from_writers(graph, node, *inner.producer, {i, j}, read);
    }
  };

  if (wrapper->is(OpcodeCategory::MIX) && wrapper->producer(1) && is_group(*wrapper->producer(1))) {
    add_sources(2);
    lanes = wrapper->source(1).swizzle.components(lanes);
    wrapper = wrapper->producer(1);
  }
  add_sources(1);
}

void add_source_dependences(DependenceGraph& graph, SchedNode& node, int i) {
  IrInstruction& instruction = *node.instruction;
  IrInstruction& producer = *instruction.producer(i);
  if (instruction.is_partial_write() && i == instruction.total_sources()) return add_merge_dependence(graph, node);

  if (i > instruction.source_count()) {
    graph.add_sched_edge(graph.node_of(producer), node, {i, 0}, producer.written_lanes()).carries_fetch = false;
    return;
  }
  const Lanes lanes = instruction.source(i).swizzle.components();
  instruction.set_producer(i, add_edges_from_writers(graph, node, producer, {i, 0}, lanes));
  if (is_mix_or_group(producer)) add_dependences_through(graph, node, i);
}

}  // namespace

void build_dependence_graph(DependenceGraph& graph, Block& block) {
  for (IrInstruction& instruction : block.instructions()) {
    instruction.flags.clear({InstructionFlag::CLAUSE_BOUNDARY, InstructionFlag::GROUPED});
    if (is_unscheduled_instruction(instruction)) continue;

    // Its node was made when something earlier read it.
    if (graph.find_node(instruction)) graph.unit().abort(ErrorCode::MALFORMED_PROGRAM);
    SchedNode& node = graph.add_node(instruction);
    for (int i : instruction.all_source_indices()) {
      if (instruction.producer(i)) add_source_dependences(graph, node, i);
    }
  }
  add_orderings(graph);
}

}  // namespace tessu::compiler
