/*
 * Swaps the arms of an if and negates its branch, so that the same code runs as before.
 */
#include "compiler/opt/flow/if_inversion.h"

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

// A predicate cannot test for "less", so:  a < b  ->  b > a,  and  a < 0  ->  -a > 0.
void invert_branch(IrInstruction& branch) {
  branch.stored_compare = inverse(branch.stored_compare);
  if (IrInstruction* tested = branch.producer(1); tested && tested->has(InstructionFlag::PREDICATE_SOURCE)) {
    tested->stored_compare = branch.stored_compare;
  }
  if (!is_one_of(branch.stored_compare, CompareKind::LESS, CompareKind::LESS_EQUAL)) return;

  branch.stored_compare = mirrored(branch.stored_compare);
  if (branch.is(Opcode::BRANCH_COMPARE)) {
    branch.swap_sources(1, 2);
  } else {
    branch.set_source(1, -branch.source(1));
  }
}

}  // namespace

// Blocks of the then arm go one by one to just before the footer, which keeps their order: H T1 T2
// E F becomes H T2 E T1 F, then H E T1 T2 F. The else arm must follow the then arm in the list, or
// the loop finds no end.
void invert_if_region(IfHeaderBlock& header) {
  while (header.next() != header.else_block) header.unit().insert_block_before(*header.footer, *header.next());
  std::swap(header.then_block, header.else_block);
  std::swap(header.successors[0], header.successors[1]);
  invert_branch(*header.branch);
}

}  // namespace tessu::compiler
