/*
 * Works out what must hold inside an arm of an if whose branch tests a value against zero, and
 * records it as facts about temporaries. From the tested value it walks back through XOR,
 * INT_NOT_EQUAL and two-way phis to the values that decided it. All facts are tied to the arm
 * where the walk began, however early the values were computed.
 */
#include "compiler/ssa/simplify/rules/branch_facts.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/terms.h"
#include "compiler/ssa/simplify/subject/classification.h"

namespace tessu::compiler {
namespace {

// Or a long chain of flags would be walked again by each of its branches.
constexpr int MAX_DEDUCTIONS = 8;

// One channel known to be zero, or known not to be; the walk goes from one of these to the next.
struct Outcome {
  IrInstruction* value;
  int channel;
  bool is_zero;
};

std::optional<Outcome> outcome_of(const IrOperand& operand, int channel, bool is_zero) {
  if (!operand.producer || !is_channel(channel) || operand.has_modifier()) return {};
  return Outcome{operand.producer, channel, is_zero};
}

std::optional<Outcome> outcome_in_arm(const IrInstruction& branch, bool then_arm) {
  const CompareKind kind = branch.stored_compare;
  const bool then_is_zero = is_one_of(kind, CompareKind::EQUAL, CompareKind::INT_EQUAL);
  const bool else_is_zero = is_one_of(kind, CompareKind::NOT_EQUAL, CompareKind::INT_NOT_EQUAL);
  if (!branch.is(Opcode::BRANCH) || (!then_is_zero && !else_is_zero)) return {};
  // EQUAL makes the value zero in the then arm and not zero in the else arm; NOT_EQUAL swaps the
  // two.
  return outcome_of(branch.source(1), source_components_read(branch, 1).single(), then_arm == then_is_zero);
}

class Deduction {
 public:
  Deduction(ValueNumbering& numbering, const Block& arm) : numbering_(numbering), arm_(arm) {}

  void follow(std::optional<Outcome> outcome) {
    for (int step = 0; outcome && step < MAX_DEDUCTIONS; ++step) {
      const ValueNumber zero = numbering_.tables.constant_number(0);
      record(*outcome->value, outcome->channel, outcome->is_zero ? zero : NO_VALUE_NUMBER);
      outcome = cause_of(*outcome);
    }
  }

 private:
  // That the channel is that constant, or, without one, that it is not zero.
  void record(const IrInstruction& value, int channel, ValueNumber constant) {
    if (!writes_temp_register(value)) return;
    BranchFact fact{&arm_, Lanes::only(channel)};
    fact.numbers[channel] = constant;
    if (constant == NO_VALUE_NUMBER) fact.sign = SignClass::NOT_ZERO;
    numbering_.add_fact(value, fact);
  }

  std::optional<Outcome> cause_of(const Outcome& outcome) {
    IrInstruction* const writer = find_component_writer(*outcome.value, outcome.channel);
    // A scaled or clamped result, or a lane set by the mask, does not show what the operation
    // itself gave.
    if (!writer || writer->has_result_modifier() || writer->dest.mask[outcome.channel] != LaneWrite::RESULT) return {};
    const Subject s(numbering_, numbering_.state_of(*writer));
    if (writer->is_phi()) return through_phi(s, outcome);
    if (!writer->is(outcome.is_zero ? Opcode::XOR : Opcode::INT_NOT_EQUAL)) return {};

    for (int k : {1, 2}) {
      const std::optional<uint32_t> constant = s.constant(k, outcome.channel);
      const IrOperand other = s.operand(other_source(k));
      const std::optional<Outcome> cause = outcome_of(other, other.swizzle[outcome.channel], outcome.is_zero);
      if (!constant || !cause) continue;
      // x ^ 0 == 0 and x != 0 pass the same outcome on to x. x ^ 5 == 0 shows that x is 5, which
      // is recorded without following x further; x != 5 yields nothing.
      if (*constant == 0) return cause;
      if (outcome.is_zero) record(*cause->value, cause->channel, s.number(k, outcome.channel));
    }
    return {};
  }

  std::optional<Outcome> through_phi(const Subject& phi, const Outcome& outcome) {
    Block& join = *phi.instruction.block();
    if (join.is_loop_header() || join.is_subroutine_entry() || phi.instruction.source_count() != 2) return {};

    // -0.0 is zero to some branches and not to others.
    const auto contradicts = [&](int k) {
      // An unknown value is treated like -0.0 and contradicts nothing.
      const uint32_t bits = phi.constant(k, outcome.channel).value_or(SIGN_BIT);
      return bits != SIGN_BIT && (bits == 0) != outcome.is_zero;
    };
    // If a phi of (0, 7) is zero, only edge 2 is contradicted, so control came by edge 1. With
    // both or neither contradicted, the edge stays open.
    if (contradicts(1) == contradicts(2)) return {};
    const int edge = contradicts(1) ? 2 : 1;

    // Knowing the edge also fixes the join's other phis, wherever that edge brings them a
    // constant.
    record_constants_of_edge(join, edge);
    return outcome_on_edge(join, edge);
  }

  void record_constants_of_edge(Block& join, int edge) {
    for (IrInstruction& phi : join.phis()) {
      for (int channel : ALL_LANES) {
        const ValueNumber number = numbering_.state_of(phi).lane_number(edge, channel);
        if (is_constant_number(number)) record(phi, channel, number);
      }
    }
  }

  static std::optional<Outcome> outcome_on_edge(const Block& join, int edge) {
    const IfFooterBlock* const footer = join.as<IfFooterBlock>();
    for (const bool then_arm : {true, false}) {
      const Block* const arm = footer ? footer->header->successor(then_arm ? 0 : 1) : nullptr;
      // The arm that dominates the edge's predecessor was the one taken, so the earlier branch's
      // outcome holds too. Phi sources count from 1 and predecessors from 0, hence edge - 1.
      if (arm && arm != footer && dominates(*arm, *join.predecessor(edge - 1))) {
        return outcome_in_arm(*footer->header->branch, then_arm);
      }
    }
    return {};
  }

  ValueNumbering& numbering_;
  const Block& arm_;
};

}  // namespace

void refine_equality_branch(ValueNumbering& numbering, const IrInstruction& branch) {
  const Block& header = *branch.block();
  if (!header.is_if_header()) return;
  for (const bool then_arm : {true, false}) {
    const Block* const arm = header.successor(then_arm ? 0 : 1);
    // With a second way in, the arm could be reached without the condition holding.
    if (arm && arm->predecessors.size() == 1) Deduction(numbering, *arm).follow(outcome_in_arm(branch, then_arm));
  }
}

}  // namespace tessu::compiler
