// Which rules each opcode has, in which order they are tried, and what the combiner is told when one applies.
#include "compiler/core/rewrite/peephole.h"

#include "compiler/backend/regalloc/arrays/memory_pairing.h"
#include "compiler/core/rules/add_rules.h"
#include "compiler/core/rules/address_rules.h"
#include "compiler/core/rules/algebra.h"
#include "compiler/core/rules/branch_rules.h"
#include "compiler/core/rules/chain_rules.h"
#include "compiler/core/rules/compare_rules.h"
#include "compiler/core/rules/dot_rules.h"
#include "compiler/core/rules/integer_rules.h"
#include "compiler/core/rules/multiply_rules.h"
#include "compiler/core/rules/power_rules.h"
#include "compiler/core/rules/select_rules.h"

namespace tessu::compiler {
namespace {

// DONE carries no flag. It does not mean that nothing changed: several functions below return it
// after a rule has applied.
constexpr SimplifyResult DONE;
constexpr SimplifyResult AGAIN(SimplifyFlag::AGAIN);
constexpr SimplifyResult CHANGED(SimplifyFlag::CHANGED);
constexpr SimplifyResult NOT_HANDLED(SimplifyFlag::NOT_HANDLED);

SimplifyResult again_if(bool applied) { return applied ? AGAIN : DONE; }

// An instruction, as the walk has reached it.
struct Site {
  // Null when there is no reader to consider, so it must be tested before use.
  const IrInstruction* user;
  int source;
  IrInstruction& instruction;

  bool enabled(Option option) const { return instruction.unit().option_enabled(option); }
  // The option is tested first, so a rule that is switched off never touches the instruction.
  bool applies(Option option, bool (&rule)(IrInstruction&)) const { return enabled(option) && rule(instruction); }

  // Despite its name, this option gates nearly all the rules of the float add, multiply and
  // multiply-add, not only those that move a scale.
  bool may_rewrite_arithmetic() const { return enabled(Option::OUTPUT_SCALE_PROPAGATION) && !instruction.is_pinned(); }
  // Regrouping changes float rounding: in single precision (1e8 + -1e8) + 1 is 1, but 1e8 + (-1e8
  // + 1) is 0. The integer rules do not ask this.
  bool may_reassociate() const { return !instruction.unit().compiler().target_strict_mode(); }
  bool is_read_as_operand() const { return source <= instruction.source_count(); }

  // An inner link waits for the root of its chain.
  template <typename... Opcodes>
  bool combines_chain(Opcodes... kindred) const {
    // A reader with the same opcode, or with one of the kindred, makes this an inner link. In (x +
    // 1) + 2 the inner add is passed over when reached from the outer one, which then gathers 1
    // and 2. Without a reader the instruction counts as a root.
    return is_read_as_operand() && !(user && user->is(instruction.opcode(), kindred...)) &&
           combine_chain_constants(instruction);
  }

  void hoist_constants() const {
    // The answers are dropped because the caller goes on with its other rules either way.
    for (int k : {1, 2}) hoist_constant_into_link(instruction, k);
  }
};

SimplifyResult simplify_add(const Site& site) {
  IrInstruction& add = site.instruction;
  // Stands before the gate, so it is tried even for a pinned add or with the arithmetic rules
  // switched off.
  if (merge_scaled_compare_sum(add)) return AGAIN;
  if (!site.may_rewrite_arithmetic()) return DONE;
  if (site.may_reassociate()) {
    if (site.combines_chain()) return AGAIN;
    site.hoist_constants();
  }
  // The first rule that applies ends the search, since the ones after it expect the add as it was.
  if (fuse_add_multiply(add) || site.applies(Option::FUSE_ADD_MULTIPLY, fuse_add_multiply_simple) ||
      site.applies(Option::SUM_COMPONENTS_TO_DOT, sum_components_to_dot) || fuse_scaled_move_into_mad(add)) {
    return DONE;
  }
  // The change is reported in either case, but a repeat is asked for only when the add is not a
  // partial write.
  if (site.applies(Option::REASSOCIATE_MAD_CHAIN, reassociate_mad_chain))
    return CHANGED | again_if(!add.is_partial_write());
  site.applies(Option::FUSE_ADD_INTO_DOT, fuse_add_into_dot);
  return DONE;
}

SimplifyResult simplify_multiply(const Site& site) {
  if (!site.may_rewrite_arithmetic()) return DONE;
  if (site.may_reassociate()) {
    // A product read by a multiply-add is left alone here, because combine_mad_product_chain
    // gathers it from that root.
    if (site.combines_chain(Opcode::MAD)) return DONE;
    site.hoist_constants();
  }
  return again_if(site.applies(Option::EXPAND_MULTIPLY_OF_OFFSET, expand_multiply_of_offset) ||
                  site.applies(Option::FOLD_MULTIPLY_OF_COMPONENT_SUM, fold_multiply_of_component_sum) ||
                  site.applies(Option::MERGE_EXP2_PRODUCT, merge_exp2_product));
}

SimplifyResult simplify_multiply_add(const Site& site) {
  IrInstruction& mad = site.instruction;
  if (!site.may_rewrite_arithmetic()) return DONE;
  if (site.may_reassociate() && site.is_read_as_operand()) {
    // Goes first because it removes the constant factor altogether. It also alters what computes
    // x, so the answer carries CHANGED besides AGAIN.
    if (push_power_of_two_multiplier(mad)) return CHANGED | AGAIN;
    // The product chain is tried only when the second factor is not itself a constant.
    if (!constant_of(term_of(mad, 2)) && combine_mad_product_chain(mad)) return AGAIN;
    site.hoist_constants();
  }
  // These do not depend on strict mode. A DOT2_ADD made here has no rules in rules_of; it is
  // picked up from the multiply-add that reads it.
  return again_if(fold_mad_of_half_sum(mad) || fold_mad_by_one(mad) ||
                  site.applies(Option::FUSE_MADS_TO_DOT, fuse_mads_to_dot2) ||
                  site.applies(Option::FUSE_MADS_TO_DOT, fuse_mad_dot2_to_dot3));
}

SimplifyResult simplify_dot(const Site& site) {
  // Only the pin is tested here, so the dot rules run even when may_rewrite_arithmetic would
  // refuse.
  if (site.instruction.is_pinned()) return DONE;
  return again_if(
      site.applies(Option::FACTOR_SCALAR_OUT_OF_DOT, factor_scalar_out_of_dot) ||
      (site.instruction.is(Opcode::DOT3) && site.applies(Option::FOLD_LENGTH_PATTERN, fold_length_pattern)));
}

SimplifyResult simplify_exp2(const Site& site) {
  if (site.instruction.is_pinned() || !site.enabled(Option::POWER_RULES)) return DONE;
  if (rewrite_power_of_log(site.instruction)) return AGAIN;
  // Reached only when the power was not rewritten, so the recorded instruction is still the EXP2.
  record_power_constant(site.instruction);
  return DONE;
}

SimplifyResult simplify_by_chain(const Site& site) { return again_if(site.combines_chain()); }

SimplifyResult simplify_int_add(const Site& site) {
  // The negation goes before the chain, so that the chain is searched only once the add has none
  // left to fold.
  return fold_add_of_negation(site.instruction) ? CHANGED | AGAIN : simplify_by_chain(site);
}

SimplifyResult simplify_int_subtract(const Site& site) {
  IrInstruction& subtract = site.instruction;
  // The order matters because 0 - (0 - y) fits all three rules. The first gives a plain move of y,
  // while the others would leave 0 + y or y - 0.
  if (fold_double_negation(subtract) || fold_subtract_of_negation(subtract) || fold_negated_difference(subtract)) {
    return CHANGED | AGAIN;
  }
  // A subtraction read by an integer add belongs to the chain of that add and waits for it.
  return again_if(site.combines_chain(Opcode::INT_ADD));
}

SimplifyResult fold_and_then_chain(const Site& site) {
  return again_if(fold_and_of_compare(site.instruction) || site.combines_chain());
}

SimplifyResult simplify_min_max(const Site& site) {
  // The rule for absolute values depends on the reader, so it needs one that is present and reads
  // this value through an ordinary operand.
  const bool is_operand_of_user = site.user && site.source <= site.user->source_count();
  return again_if(site.combines_chain() || site.applies(Option::FOLD_MIN_MAX_TO_SATURATE, fold_min_max_to_saturate) ||
                  (is_operand_of_user && site.applies(Option::FOLD_MIN_MAX_TO_ABS, fold_min_max_to_abs)));
}

// The other selects take the form of >= for the sake of its rules.
SimplifyResult simplify_select(const Site& site) {
  // Either of the last two options is enough to convert the select. AGAIN then lets
  // simplify_select_ge handle the new opcode, where each option enables its own rule.
  return again_if(site.applies(Option::FOLD_KNOWN_SELECT, fold_select_with_known_condition) ||
                  site.applies(Option::FOLD_SELECT_OF_HALF_OFFSET, turn_into_select_ge) ||
                  site.applies(Option::FOLD_SELECT_OF_SELECT, turn_into_select_ge));
}

SimplifyResult simplify_select_ge(const Site& site) {
  if (site.applies(Option::FOLD_KNOWN_SELECT, fold_select_with_known_condition) ||
      site.applies(Option::FOLD_SELECT_TO_ABS, fold_select_to_abs) ||
      site.applies(Option::FOLD_SELECT_OF_HALF_OFFSET, fold_select_of_half_offset)) {
    return AGAIN;
  }
  // One fold can expose another select, so the rule repeats. It must stop once the instruction has
  // another opcode, whose own rules then apply after AGAIN.
  while (site.applies(Option::FOLD_SELECT_OF_SELECT, fold_select_of_select)) {
    if (!site.instruction.is(Opcode::SELECT_GREATER_EQUAL)) return AGAIN;
  }
  return DONE;
}

SimplifyResult simplify_branch(const Site& site) {
  // Both options have a say: the fold runs only with KEEP_BRANCH_PRODUCERS off and
  // FOLD_BRANCH_PRODUCERS on.
  return again_if(!site.enabled(Option::KEEP_BRANCH_PRODUCERS) &&
                  site.applies(Option::FOLD_BRANCH_PRODUCERS, fold_compare_into_branch));
}

SimplifyResult simplify_branch_compare(const Site& site) {
  // The rule does all the work in the condition. It has to make progress whenever it answers true,
  // or the loop would not end.
  while (site.applies(Option::FOLD_BRANCH_COMPARE_OF_SELECT, fold_branch_compare_of_select)) {
  }
  // Two separate variables make sure that both rules run; joined in one || expression, the second
  // would be skipped whenever the first applied.
  const bool moved = site.applies(Option::CANONICALISE_BRANCH_COMPARE, canonicalise_branch_compare);
  const bool subtracted = site.applies(Option::CANONICALISE_BRANCH_COMPARE, move_branch_compare_difference);
  return moved || subtracted ? CHANGED : DONE;
}

SimplifyResult simplify_fetch_variant(const Site& site) {
  drop_zero_fetch_component(site.instruction);
  return DONE;
}

SimplifyResult simplify_lds_write(const Site& site) {
  site.applies(Option::PAIR_MEMORY_ACCESSES, pair_memory_accesses);
  return DONE;
}

template <Option OPTION, bool (&RULE)(IrInstruction&)>
SimplifyResult one_rule(const Site& site) {
  // Option and rule are template arguments, so each pair is a function of its own and fits the
  // plain pointer that rules_of returns. For the same reason the lambdas there capture nothing.
  return again_if(site.applies(OPTION, RULE));
}

using Rules = SimplifyResult (*)(const Site&);

Rules rules_of(Opcode opcode) {
  switch (opcode) {
    case Opcode::ADD:
    case Opcode::SCALAR_ADD: return simplify_add;
    case Opcode::MUL: return simplify_multiply;
    case Opcode::MAD: return simplify_multiply_add;
    case Opcode::DOT3:
    case Opcode::DOT4: return simplify_dot;
    case Opcode::EXP2: return simplify_exp2;

    case Opcode::INT_ADD: return simplify_int_add;
    case Opcode::INT_SUBTRACT: return simplify_int_subtract;
    case Opcode::AND: return fold_and_then_chain;
    case Opcode::OR:
    case Opcode::XOR:
    case Opcode::INT_MUL:
    case Opcode::UINT_MUL:
    case Opcode::SIGNED_MAX:
    case Opcode::SIGNED_MIN:
    case Opcode::UNSIGNED_MAX:
    case Opcode::UNSIGNED_MIN:
    case Opcode::MAX_IEEE:
    case Opcode::MIN_IEEE: return simplify_by_chain;
    // The high half of a product is not associative.
    case Opcode::INT_MUL_HIGH:
    // Answers DONE rather than falling to the default, so simplify reports these opcodes as
    // handled although no rule exists for them.
    case Opcode::UINT_MUL_HIGH: return [](const Site&) { return DONE; };

    case Opcode::MAX:
    case Opcode::MIN: return simplify_min_max;
    case Opcode::SELECT_EQUAL:
    case Opcode::SELECT_GREATER: return simplify_select;
    case Opcode::SELECT_GREATER_EQUAL: return simplify_select_ge;

    case Opcode::SET_EQUAL:
    case Opcode::SET_GREATER:
    case Opcode::SET_GREATER_EQUAL:
    case Opcode::SET_NOT_EQUAL:
    case Opcode::SCALAR_SET_EQUAL:
    case Opcode::SCALAR_SET_GREATER:
    case Opcode::SCALAR_SET_GREATER_EQUAL:
    case Opcode::SCALAR_SET_NOT_EQUAL: return one_rule<Option::LOWER_COMPARE_TO_SELECT, lower_compare_to_select>;
    case Opcode::INT_EQUAL:
      return [](const Site& site) { return again_if(fold_compare_with_all_ones(site.instruction)); };

    case Opcode::KILL_GREATER:
    case Opcode::KILL_GREATER_EQUAL:
    case Opcode::KILL_NOT_EQUAL:
    case Opcode::INT_KILL_EQUAL: return one_rule<Option::FOLD_PREDICATES, fold_predicate_of_sum>;
    // The two kill rules can follow each other: kill(test(x + y > 0) != 0) first becomes kill(x +
    // y > 0), and as a KILL_GREATER that can become kill(x > -y).
    case Opcode::INT_KILL_NOT_EQUAL: return one_rule<Option::FOLD_PREDICATES, fold_predicate_of_compare>;
    case Opcode::BRANCH: return simplify_branch;
    case Opcode::BRANCH_COMPARE: return simplify_branch_compare;

    case Opcode::SAMPLE_LEVEL:
    case Opcode::FETCH_LEVEL:
    case Opcode::SHIFTED_FETCH_LEVEL:
    case Opcode::FETCH1_LEVEL:
    case Opcode::SHIFTED_FETCH1_LEVEL:
    case Opcode::FETCH2_LEVEL:
    case Opcode::SHIFTED_FETCH2_LEVEL: return simplify_fetch_variant;
    case Opcode::INDEXED_READ:
    case Opcode::INDEXED_WRITE: return one_rule<Option::SIMPLIFY_INDEX_OPERANDS, split_index_offset>;
    case Opcode::LDS_WRITE: return simplify_lds_write;
    default: return nullptr;
  }
}

}  // namespace

SimplifyResult simplify(IrInstruction* user, int source, IrInstruction& instruction) {
  const Rules rules = rules_of(instruction.opcode());
  // An opcode without rules is reported before the operands are looked at, so NOT_HANDLED depends
  // on the opcode alone.
  if (!rules) return NOT_HANDLED;
  // The rules follow operands to their producers and work on written lanes, so an instruction that
  // lacks either gets DONE without a rule being tried.
  const bool is_complete =
      !instruction.dest.mask.computed_lanes().empty() &&
      all_of(instruction.sources(), [](const IrOperand& operand) { return operand.producer != nullptr; });
  return is_complete ? rules({user, source, instruction}) : DONE;
}

void rewrite_operands(IrInstruction& instruction) {
  // Tests the same option as the split_index_offset rule, so both treatments of an index are
  // switched together.
  if (instruction.is(Opcode::INDEXED_READ, Opcode::INDEXED_WRITE) &&
      instruction.unit().option_enabled(Option::SIMPLIFY_INDEX_OPERANDS)) {
    rewrite_index_operand(instruction);
  }
}

}  // namespace tessu::compiler
