/*
 * Rebuilds instructions for the peephole rules and tidies up after them. A rule looks at the
 * producer of an operand through an expression, may ask the target whether new terms would be
 * legal, and then has the instruction rebuilt or a new one put in front of it. Both ways of
 * building end by settling the sources. A rebuild first erases what has lost its last reader,
 * because settling depends on use counts.
 */
#include "compiler/core/rules/algebra.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/combine/operand_matching.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

// Turns the terms that the instruction has just been given into sources.
void settle_sources(IrInstruction& instruction) {
  for (int k : instruction.source_indices()) {
    if (instruction.info().runs_on_scalar_unit()) instruction.set_source(k, spread(instruction.source(k)));
    narrow_source_swizzle(instruction, k);

    // Fetched again, since the steps above may have changed the swizzle. A group that has no other
    // reader stays as it is.
    const IrOperand source = instruction.source(k);
    if (!is_group(*source.producer) || !source.producer->has_single_use()) {
      instruction.rebind_source(k, operand_for(instruction, source));
    }
  }
}

void push_producers(PtrVector<IrInstruction>& list, const IrInstruction& instruction) {
  for (const IrOperand& source : instruction.all_sources()) {
    if (source.producer && is_alu_operation(*source.producer)) list.push_back(source.producer);
  }
}

// Dead readers would hide from later rules that a value has a single use.
void erase_dead(PtrVector<IrInstruction>& candidates) {
  while (!candidates.empty()) {
    IrInstruction& candidate = *candidates.take_last();
    candidate.erase_if_unused();
    if (candidate.is_live()) continue;
    // An erased instruction still lists its sources, and through them the walk reaches producers
    // that have just lost their last reader.
    for (const IrOperand& source : candidate.all_sources()) {
      IrInstruction* const producer = source.producer;
      if (producer && is_alu_operation(*producer) && producer->erase_if_unused()) candidates.push_back(producer);
    }
  }
}

}  // namespace

bool same_term(const IrOperand& a, const IrOperand& b) {
  return a.has_modifiers_of(b) && same_apart_from_modifiers(a, b);
}

bool same_apart_from_modifiers(const IrOperand& a, const IrOperand& b) {
  return a.swizzle == b.swizzle && instructions_equal(*a.producer, *b.producer);
}

Expression::Expression(const IrInstruction& reader, const IrOperand& term) : term_(term) {
  IrInstruction& producer = *term.producer;
  // On each early return the expression stays empty, but the term is kept and can still be asked
  // for.
  if (!is_alu_operation(producer) && !is_group(producer)) return;
  if (!is_computed_by_producer(term) || updates_special_register_in_place(producer)) return;
  if (can_read_sources_of(reader, producer)) instruction_ = &producer;
}

float Expression::seen_as(float result) const {
  // The result's own modifiers come first, then the reader's: a 2 that is saturated and read
  // negated is seen as -1. The expression must not be empty.
  return float_of(term_.apply_modifiers(apply_result_modifiers(*instruction_, bits_of(result))));
}

bool replace_with(IrInstruction& instruction, Opcode opcode, Sources terms) {
  PtrVector<IrInstruction> formers(instruction.unit().scratch());
  // Noted before the rebuild, which drops the old sources. Erasing waits until after it, so that
  // whatever the new terms read has a reader by then.
  push_producers(formers, instruction);
  instruction.rebuild(opcode, terms);
  erase_dead(formers);
  settle_sources(instruction);
  return true;
}

bool accepts_terms(IrInstruction& instruction, Opcode opcode, Sources terms) {
  // The target is asked about a real instruction, so this one stands in under the new opcode.
  const Opcode own = instruction.opcode();
  assert(instruction.unit().opcode_info(opcode).source_count >= instruction.source_count());
  instruction.change_opcode(opcode);
  int k = 0;
  // Sources count from 1, and the first refusal ends the questions. The old opcode is put back
  // either way.
  const bool accepted = all_of(terms, [&](const IrOperand& term) {
    return instruction.unit().target().check_operand_legality(instruction, ++k, *term.producer, term.absolute,
                                                              term.negate);
  });
  instruction.change_opcode(own);
  return accepted;
}

IrInstruction& compute_before(IrInstruction& position, Opcode opcode, Lanes lanes, Sources terms) {
  IrInstruction& computed = insert_before(position, position.unit().new_instruction(opcode, lanes, terms));
  computed.live_lanes = lanes;
  settle_sources(computed);
  return computed;
}

}  // namespace tessu::compiler
