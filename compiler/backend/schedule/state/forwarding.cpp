/*
 * Decides when an add or a multiply may join the group whose result it reads, and marks the pair.
 * can_forward judges one edge by opcode, lane and operand, whatever the cycle. needs_forwarding
 * asks the same only of producers issued in the current cycle, and try_forwarding also wants
 * exactly one such edge and the model's consent.
 */
#include "compiler/backend/schedule/state/forwarding.h"

namespace tessu::compiler {
namespace {

bool is_multiply(const IrInstruction& i) { return i.is(Opcode::MUL, Opcode::MUL_IEEE); }
bool is_multiply_add(const IrInstruction& i) { return i.is(Opcode::MAD, Opcode::MAD_IEEE); }

bool is_forwarded(const SchedulerState& state, const SchedEdge& edge) {
  return edge.is_data() && edge.from->issue_cycle == state.cycle && can_forward(state, edge);
}

// The one edge from a result of this cycle; null when there are two.
const SchedEdge* single_pair_producer(const SchedulerState& state, const SchedNode& node) {
  const SchedEdge* single = nullptr;
  for (const SchedEdge* edge : node.in_edges) {
    // The exchange yields the edge stored before, so a second forwarded edge finds the first and
    // gives up.
    if (is_forwarded(state, *edge) && std::exchange(single, edge)) return nullptr;
  }
  return single;
}

}  // namespace

bool can_forward(const SchedulerState& state, const SchedEdge& edge) {
  if (!state.option_enabled(Option::RESULT_FORWARDING) || !edge.is_data()) return false;
  const IrInstruction& producer = *edge.from->instruction;
  const IrInstruction& consumer = *edge.to->instruction;
  const int operand = edge.reading.operand;
  // Refusing results that start below lane z also keeps the lane index in try_forwarding from
  // going negative: z gives 0 and w gives 1.
  if (edge.from->issue_class != IssueClass::VECTOR || producer.has_result_modifier() ||
      producer.has(InstructionFlag::IN_SCALAR_SLOT) || producer.written_lanes().first() < Z || operand == 0 ||
      consumer.source(operand).has_modifier()) {
    return false;
  }
  // A multiply-add takes the result only as its addend, and a multiply only from another multiply;
  // an add takes it from any producer that passed the tests above.
  if (is_multiply_add(consumer)) return operand == 3;
  return operand <= 2 && (consumer.is(Opcode::ADD) || (is_multiply(consumer) && is_multiply(producer)));
}

bool needs_forwarding(const SchedulerState& state, const SchedNode& node) {
  return state.option_enabled(Option::RESULT_FORWARDING) &&
         any_of(node.in_edges, [&](const SchedEdge* edge) { return is_forwarded(state, *edge); });
}

bool try_forwarding(SchedulerState& state, SchedNode& node) {
  const SchedEdge* edge = single_pair_producer(state, node);
  // The model is asked before any flag or counter changes, so a refused node stays as it was.
  if (!edge || !state.model.accept_forwarded(node, edge->from->written_lanes().first() - Z)) return false;

  ++state.unit.counters.paired_issues;
  IrInstruction& consumer = *node.instruction;
  const bool both = is_multiply_add(consumer);
  consumer.flags.set(InstructionFlag::FORWARDED_TO_FIRST, both || edge->reading.operand == 1);
  consumer.flags.set(InstructionFlag::FORWARDED_TO_SECOND, both || edge->reading.operand != 1);
  IrInstruction& producer = *edge->from->instruction;
  if (producer.is(OpcodeCategory::COPY)) producer.flags.set(InstructionFlag::KEEP_MOVE);
  return true;
}

}  // namespace tessu::compiler
