#include "compiler/opt/combine/pairs/sharing.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/reader_pairs.h"
#include "compiler/opt/combine/operand_transfer.h"
#include "compiler/opt/combine/pairs/placement.h"

namespace tessu::compiler {
namespace {

bool computes_the_same(const IrInstruction& a, const IrInstruction& b) {
  const auto same_sources = [&](int first, int second) {
    return a.source(1).same_as(b.source(first)) && a.source(2).same_as(b.source(second));
  };
  return b.is(a.opcode()) && a.dest.mask == b.dest.mask && a.saturate == b.saturate &&
         a.output_scale == b.output_scale && a.merge_producer() == b.merge_producer() &&
         (same_sources(1, 2) || same_sources(2, 1));
}

// What a loop header produces has one value within the loop and another after it.
bool on_the_same_side_of_loops(const IrInstruction& a, const IrInstruction& b) {
  return all_of(a.sources(), [&](const IrOperand& source) {
    const LoopHeaderBlock* loop = source.producer->block()->as<LoopHeaderBlock>();
    return !loop || dominates(*loop->post_footer, *a.block()) == dominates(*loop->post_footer, *b.block());
  });
}

// A phi that is left choosing between one value and itself follows, and so on.
void replace_and_dissolve_phis(IrInstruction& duplicate, IrInstruction& survivor) {
  PtrVector<IrInstruction> phis(survivor.unit().scratch());
  const auto replace = [&](IrInstruction& old, IrInstruction& replacement) {
    old.replace_all_uses_with(replacement, &phis);
    old.erase();
  };

  replace(duplicate, survivor);
  while (!phis.empty()) {
    IrInstruction& phi = *phis.take_last();
    if (phi.is_live() && sole_source_producer(phi) == &survivor && available_at(survivor, phi)) replace(phi, survivor);
  }
}

void merge_pair(IrInstruction& pair, IrInstruction& duplicate) {
  if (!on_the_same_side_of_loops(pair, duplicate) || !can_read_sources_of(pair, duplicate)) return;
  IrInstruction& place = earliest_place(pair);
  if (!available_at(place, duplicate)) return;

  insert_after(place, pair);
  inherit_pin(pair, duplicate);
  if (pair.is_partial_write()) carry_lanes(pair, carried_lanes(pair) | carried_lanes(duplicate));
  replace_and_dissolve_phis(duplicate, pair);
}

}  // namespace

bool is_movable_pair(const IrInstruction& instruction) {
  return instruction.is(Opcode::ADD, Opcode::MUL) && is_ordinary_value(instruction) && all_sources_defined(instruction);
}

void share_add_mul_pairs(IrInstruction& pair) {
  if (!is_movable_pair(pair) || pair.producer(1)->has_single_use() || pair.producer(2)->has_single_use()) return;

  // A duplicate reads both sources, and they are merged in the order in which a walk back over the users of the source
  // with fewer would meet them. Where both are much read, the index finds the few that read both.
  const IrInstruction& fewer_users =
      *pair.producer(pair.producer(2)->use_count() < pair.producer(1)->use_count() ? 2 : 1);
  const auto is_duplicate = [&](const IrInstruction* other) {
    return other != &pair && computes_the_same(pair, *other) && is_movable_pair(*other);
  };
  PtrVector<IrInstruction> duplicates(pair.unit().scratch());
  if (ReaderPairs::is_much_read(fewer_users)) {
    ReaderPairs& index = *pair.unit().reader_pairs;
    PtrVector<IrInstruction>& found = index.both(*pair.producer(1), *pair.producer(2));
    found.remove_if([&](const IrInstruction* other) { return !is_duplicate(other); });
    index.order_as_users(fewer_users, found, ReaderPairs::Entry::LAST);
    for (IrInstruction* other : found.reversed()) duplicates.push_back(other);
  } else {
    for (IrInstruction* other : fewer_users.users().reversed()) {
      if (is_duplicate(other)) duplicates.push_unique(other);
    }
  }
  for (IrInstruction* duplicate : duplicates) merge_pair(pair, *duplicate);
}

}  // namespace tessu::compiler
