// What a source really reads, once mixes and groups are looked through.
#pragma once

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {

// Calls visit(value, channels) for the producer, and for the sources of a mix or a group; a mix may read groups.
template <typename Visitor>
void for_each_value_read(const IrOperand& source, Visitor visit) {
  const auto visit_operand = [&](const IrOperand& operand) {
    if (operand.producer) visit(*operand.producer, operand.swizzle.components());
    return operand.producer && is_mix_or_group(*operand.producer);
  };
  if (!visit_operand(source)) return;
  for (const IrOperand& outer : source.producer->all_sources()) {
    if (!visit_operand(outer)) continue;
    for (const IrOperand& inner : outer.producer->all_sources()) visit_operand(inner);
  }
}

}  // namespace tessu::compiler
