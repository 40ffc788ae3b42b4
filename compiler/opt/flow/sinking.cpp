/*
 * Moves fetches in two independent passes over the main program. hoist_to_first_block lifts a
 * fetch out of conditional code, along with the operands it needs from its own block, into the
 * block after the entry. sink_into_if_arms goes the other way: a fetch that always runs but is
 * used only inside ifs drops to the common dominator of its uses. Its coordinates are then
 * gathered in an ANY block on the edge into that arm, and MIRROR blocks go on the arms not taken.
 * Levels, dominators and the HAS_FETCH flags are kept up along the way.
 */
#include "compiler/opt/flow/sinking.h"

#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/liveness/dead_code.h"

namespace tessu::compiler {
namespace {

bool always_runs(const Block& block) { return block.has(BlockFlag::DOMINATES_EXIT); }
bool in_main_program(const Block& block) { return block.region && block.region->is_entry(); }

// Its value depends on its operands alone, not on where it stands.
bool is_movable(const IrInstruction& instruction) {
  return !has_effect(instruction) && !instruction.is_phi() && !is_declaration_category(instruction) &&
         !is_indexed_operation(instruction) && !is_indexed_write(instruction) && !is_lds_operation(instruction) &&
         !uses_loop_index_register(instruction) && !instruction.is(OpcodeCategory::SUBR_COPY);
}

void note_fetch(Block& block, const IrInstruction& instruction) {
  if (is_memory_or_fetch(instruction)) block.flags.set(BlockFlag::HAS_FETCH);
}

// Hoisting

// Marks the fetch and all that it needs from its own block. False when something that it needs cannot be had in
// `first`.
bool mark_operand_tree(IrInstruction& fetch, const Block& first, int visit) {
  PtrVector<IrInstruction> work(first.unit().scratch(), 1, &fetch);
  fetch.mark = visit;
  while (!work.empty()) {
    const IrInstruction& instruction = *work.take_last();
    if (!is_movable(instruction)) return false;
    for (const IrOperand& source : instruction.all_sources()) {
      // A value whose block dominates `first` is there already and ends the search. Any other must
      // come from the fetch's own block, since hoist moves instructions out of that block alone.
      if (!source.producer || dominates(*source.producer->block(), first)) continue;
      if (source.producer->block() != fetch.block()) return false;
      if (std::exchange(source.producer->mark, visit) != visit) work.push_back(source.producer);
    }
  }
  return true;
}

void hoist(IrInstruction& fetch, Block& first) {
  Block& home = *fetch.block();
  // A fresh number for each attempt, so the marks that a failed one leaves behind mean nothing to
  // the next.
  const int visit = first.unit().new_visit();
  if (!mark_operand_tree(fetch, first, visit)) return;

  // A value that goes round a loop would hold a register all through it.
  const bool fetch_stays =
      home.level > 0 && any_of(fetch.users(), [](const IrInstruction* user) { return user->is_phi(); });
  // Walking the block in its own order puts operands into `first` ahead of their users. When the
  // fetch stays, its operands still move.
  for (IrInstruction& instruction : home.instructions()) {
    if (instruction.mark == visit && !(fetch_stays && &instruction == &fetch))
      note_fetch(first, first.append(instruction));
  }
}

// Sinking

bool inside_if_region(const Block& block, EnclosingIfs& ifs) {
  return block.level == 0 && in_main_program(block) && ifs.of(block).header;
}

// Where the user needs its source k to be ready.
Block& block_of_use(const IrInstruction& user, int k) {
  // A phi reads its source k at the end of predecessor k - 1, not in its own block. A use in an if
  // header counts for the block before it, as nothing should be placed in the header.
  Block& block = *user.block();
  if (!user.is_phi() || block.is_subroutine_entry()) return block.is_if_header() ? *block.predecessor() : block;
  Block& edge = *block.predecessor(k - 1);
  return is_loop_exit_block(edge) ? *edge.predecessor() : edge;
}

// The latest block that comes before every use; null when that is no gain.
Block* users_common_block(const IrInstruction& value, EnclosingIfs& ifs) {
  Block* common = nullptr;
  for (const IrInstruction* user : value.users()) {
    for (int k : user->all_source_indices()) {
      if (user->producer(k) != &value) continue;
      Block& use = block_of_use(*user, k);
      // One use in code that always runs is enough to make sinking pointless.
      if (always_runs(use) || !in_main_program(use)) return nullptr;
      common = common ? common_dominator(*common, use) : &use;
    }
  }
  // Uses in both arms of an if meet in its header, so the value goes to a plain block before it.
  // If that block lies in no outer if, the result is null and the fetch stays.
  if (common && common->is_region_header()) common = common->first_simple_or_entry_predecessor();
  return common && common != value.block() && inside_if_region(*common, ifs) ? common : nullptr;
}

bool sink(IrInstruction& fetch, EnclosingIfs& ifs) {
  if (!is_placement_restricted(fetch) || !is_movable(fetch) || fetch.block()->level != 0 ||
      !always_runs(*fetch.block()))
    return false;
  Block* const place = users_common_block(fetch, ifs);
  // An if meant for conversion may hold only copies in its arms, so a fetch put there would block
  // convert_ifs.
  if (!place || ifs.of(*place).header->has(BlockFlag::IF_CONVERTIBLE)) return false;
  note_fetch(*place, place->insert_after_phis(fetch));
  return true;
}

void put_on_edge(Block& middle, Block& from, Block& to) {
  middle.level = from.level;
  insert_block_on_edge(from, to, middle);
  set_immediate_dominator(middle, &from);
  // Holds for an arm, which is entered from its header alone. A footer that both arms reach has
  // the header as its dominator, not the arm, and keeps it.
  if (to.immediate_dominator == &from) set_immediate_dominator(to, &middle);
}

// Climbs from the innermost if outwards. For an ANY block in the then arm of an if that is itself
// in an outer else arm, one mirror ends the inner else arm and one the outer then arm. An arm that
// never reaches its footer gets none.
void mirror_in_other_arms(AnyBlock& any, EnclosingIfs& ifs) {
  ShaderUnit& unit = any.unit();
  for (EnclosingIf around = ifs.of(any); around.header; around = ifs.of(*around.header)) {
    IfHeaderBlock& header = *around.header;
    Block& last = find_region_body_end(around.in_then_arm ? *header.else_block : *header.then_block);
    if (last.successor() != header.footer) continue;
    auto& mirror = unit.new_block<MirrorBlock>(&any);
    unit.insert_block_after(last, mirror);
    put_on_edge(mirror, last, *header.footer);
  }
}

AnyBlock& any_block_above(const Block& block, EnclosingIfs& ifs) {
  const EnclosingIf around = ifs.of(block);
  // A reference to the header's own field, so that the assignment below makes the new block the
  // arm's head. Later fetches in the same arm find it there and share it.
  Block*& arm = around.in_then_arm ? around.header->then_block : around.header->else_block;
  if (arm->is_any()) return arm->to<AnyBlock>();

  auto& any = block.unit().new_block<AnyBlock>();
  block.unit().insert_block_before(*arm, any);
  put_on_edge(any, *around.header, *arm);
  arm = &any;
  mirror_in_other_arms(any, ifs);
  return any;
}

void pull_coordinates(const IrInstruction& fetch, EnclosingIfs& ifs) {
  const Block& home = *fetch.block();
  AnyBlock& any = any_block_above(home, ifs);
  const auto at_home = [&](const IrInstruction* user) { return user->block() == &home; };

  PtrVector<IrInstruction> work(any.unit().scratch(), 1, fetch.producer(1));
  while (!work.empty()) {
    IrInstruction* const value = work.take_last();
    if (!value || value->block() == &any) continue;
    const bool follows =
        is_movable(*value) && !value->block()->is_entry() && value->block()->level == 0 &&
        all_of(value->users(), [&](const IrInstruction* user) { return user->block() == &any || at_home(user); });
    // What cannot follow stays where it is and is recorded as an input of the block.
    if (!follows) {
      if (writes_temp_register(*value)) any.add_input(*value);
      continue;
    }
    // The walk goes from users to operands, so each value goes in front of those already pulled.
    // One refused earlier, because a user still stood elsewhere, may pass once that user has
    // moved; it then stops being an input.
    note_fetch(any, any.prepend(*value));
    any.inputs.remove(value);
    if (writes_temp_register(*value) && any_of(value->users(), at_home)) any.add_output(*value);
    for (const IrOperand& source : value->all_sources()) work.push_back(source.producer);
  }
}

}  // namespace

void hoist_to_first_block(ShaderUnit& unit) {
  Block& first = *unit.entry().successor();
  for (Block& block : unit.blocks()) {
    if (always_runs(block) || &block == &first || !in_main_program(block)) continue;
    for (IrInstruction& instruction : block.instructions()) {
      if (instruction.info().has(OpcodeInfo::PLACEMENT_RESTRICTED)) hoist(instruction, first);
    }
  }
}

void sink_into_if_arms(ShaderUnit& unit) {
  if (!unit.has(UnitFlag::HAS_FETCH)) return;
  PtrVector<IrInstruction> sunk(unit.scratch());
  // The blocks that take what is pulled out of an arm stand on the edges into and out of arms.
  EnclosingIfs ifs(unit);
  for (Block& block : unit.blocks()) {
    if (!inside_if_region(block, ifs)) continue;
    for (IrInstruction& instruction : block.instructions()) {
      for (const IrOperand& source : instruction.all_sources()) {
        if (source.producer && sink(*source.producer, ifs)) sunk.push_back(source.producer);
      }
    }
  }
  // Only after the walk, as this adds blocks to the list. It also needs all fetches in place: a
  // coordinate shared by two fetches of one arm can follow only when both are there.
  for (const IrInstruction* fetch : sunk) pull_coordinates(*fetch, ifs);
}

}  // namespace tessu::compiler
