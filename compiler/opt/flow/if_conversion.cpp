/*
 * Two passes deal with ifs that choose between values. mark_if_regions traces once where every
 * branch condition comes from and leaves one of two flags on each header that is not a short if.
 * convert_ifs reads the flag that forbids, checks that the arms hold only copies for phis, and
 * flattens the region into the block before the header. There the copies run unconditionally, the
 * condition becomes an ordinary value, and each phi of the footer is rebuilt as a select or a
 * move, so its readers need no change.
 */
#include "compiler/opt/flow/if_conversion.h"

#include <optional>

#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/terms.h"

namespace tessu::compiler {
namespace {

// By instruction id: whether what the instruction reads comes, however indirectly, from a texture fetch and from an
// input. A mark spreads from a value to its readers once, so the unit costs what the uses of its values do, however
// many ifs there are.
class Origins {
 public:
  explicit Origins(ShaderUnit& unit) : marks_(unit.scratch(), unit.instruction_id_count()), work_(unit.scratch()) {
    for_each_instruction(unit, [&](IrInstruction& instruction) { work_.push_back(&instruction); });
    while (!work_.empty()) {
      IrInstruction& instruction = *work_.take_last();
      uint8_t marks = marks_[instruction.id()];
      for (const IrOperand& source : instruction.all_sources()) {
        if (source.producer) marks |= own_marks(*source.producer) | marks_[source.producer->id()];
      }
      // Marks are only ever added, and there are two, so an instruction wakes its users at most
      // twice. That ends the work even where phis close a cycle round a loop.
      if (marks == marks_[instruction.id()]) continue;
      marks_[instruction.id()] = marks;
      for (IrInstruction* user : instruction.users()) work_.push_back(user);
    }
  }

  bool varies_between_pixels(const IrInstruction& branch) const {
    return marks_[branch.id()] == (READS_TEXTURE | READS_INPUT);
  }

 private:
  static constexpr uint8_t READS_TEXTURE = 1;
  static constexpr uint8_t READS_INPUT = 2;

  // An instruction's entry in marks_ leaves out what it is itself, so its readers add this. A
  // fetch with coordinates from an input has READS_INPUT alone; a branch on that fetch gets 1 | 2
  // = 3, which counts as varying.
  static uint8_t own_marks(const IrInstruction& instruction) {
    return (is_texture_fetch(instruction) ? READS_TEXTURE : 0) |
           (instruction.is(OpcodeCategory::INPUT_DECL) ? READS_INPUT : 0);
  }

  Vector<uint8_t> marks_;
  PtrVector<IrInstruction> work_;
};

bool guards_a_fetch(const IfHeaderBlock& header) {
  return header.is_simple_if_else() && (any_of(header.then_block->instructions(), is_texture_fetch) ||
                                        any_of(header.else_block->instructions(), is_texture_fetch));
}

// The arm holds nothing but plain copies that each feed one phi of the footer.
bool only_feeds_phis(const Block& arm) {
  // An empty arm passes too: its phi sources then come from above the if. Since nothing but copies
  // is let through, running both arms costs little and changes nothing else.
  return all_of(arm.instructions(), [&](const IrInstruction& copy) {
    return is_plain_full_move(copy) && !copy.is_root() && copy.has_single_use() && copy.users()[0]->is_phi() &&
           copy.users()[0]->block() == arm.successor();
  });
}

// Only the forbidding flag is looked at, so an if that was never marked may pass. The footer must
// begin with a phi, or there is nothing to select.
bool is_convertible(const IfHeaderBlock& header) {
  if (header.is_short_if() || header.has(BlockFlag::NO_IF_CONVERSION) || !header.is_simple_if_else()) return false;
  if (!header.first_simple_or_entry_predecessor() || !header.footer->start_marker().next()->is_phi()) return false;
  return all_of(header.footer->phis(), writes_temp_register) && only_feeds_phis(*header.then_block) &&
         only_feeds_phis(*header.else_block);
}

// The then arm runs when `value` compares with zero in that way.
struct Condition {
  IrOperand value;
  CompareKind kind;
};

// How each relation is computed as a value, and how a select tests for it. By CompareKind.
struct Relation {
  Opcode compare;
  Opcode select;
  bool swaps_operands;  // of the compare
  bool swaps_values;    // of the select
};

// The rows must stay in the order of CompareKind, whose number is the index. Where no opcode fits,
// the operands or values trade places: a < b is computed as b > a, and v < 0 ? p : q is selected
// as v >= 0 ? q : p.
constexpr Relation RELATIONS[] = {
    {Opcode::SET_EQUAL, Opcode::SELECT_EQUAL, false, false},
    {Opcode::SET_NOT_EQUAL, Opcode::SELECT_EQUAL, false, true},
    {Opcode::SET_GREATER, Opcode::SELECT_GREATER, false, false},
    {Opcode::SET_GREATER_EQUAL, Opcode::SELECT_GREATER_EQUAL, false, false},
    {Opcode::SET_GREATER, Opcode::SELECT_GREATER_EQUAL, true, true},
    {Opcode::SET_GREATER_EQUAL, Opcode::SELECT_GREATER, true, true},
    {Opcode::INT_EQUAL, Opcode::INT_SELECT_EQUAL, false, false},
    {Opcode::INT_NOT_EQUAL, Opcode::INT_SELECT_EQUAL, false, true},
};

Condition create_condition_compare(const IrInstruction& branch, Block& place) {
  const Relation& relation = RELATIONS[number_of(branch.stored_compare)];
  IrInstruction& compare = place.append(
      branch.unit().new_instruction(relation.compare, Lanes("x"), {tested_value(branch, 1), tested_value(branch, 2)}));
  if (relation.swaps_operands) compare.swap_sources(1, 2);
  ++compare.unit().statistics.condition_compares;
  // The compare leaves nonzero in x for true, so whatever the branch tested, the selects now ask
  // whether this value differs from zero.
  return {{compare, Swizzle::replicate(X)}, CompareKind::NOT_EQUAL};
}

void create_phi_select(IrInstruction& phi, const Condition& condition, const IfHeaderBlock& header) {
  const Swizzle own_lanes = Swizzle::identity_on(phi.written_lanes());
  const auto from = [&](Block* arm) {
    // Source 0 is not a value of the phi: the one for predecessor i is source i + 1. The order of
    // the footer's predecessors need not be then before else, so the index is looked up.
    return phi.source(header.footer->predecessors.index_of(arm) + 1).with_swizzle(own_lanes);
  };
  const Relation& relation = RELATIONS[number_of(condition.kind)];
  IrOperand first = from(header.then_block), second = from(header.else_block);
  if (relation.swaps_values) std::swap(first, second);

  const std::optional<LiteralKey> known = source_constant(condition.value, X);
  // A condition known in advance needs no select. With the constant 1 and LESS, the values have
  // been swapped and the test is 1 >= 0, which holds and takes the first, the else value, just as
  // 1 < 0 being false demands. The integer select is left out because the evaluation here is on
  // floats.
  if (known && relation.select != Opcode::INT_SELECT_EQUAL) {
    const bool takes_first =
        evaluate_compare(phi.unit().opcode_info(relation.select).compare_kind, known->as_float(), 0.0f);
    phi.rebuild(Opcode::MOVE, {takes_first ? first : second});
    ++phi.unit().statistics.phi_moves;
  } else {
    phi.rebuild(relation.select, {condition.value.swizzled(own_lanes), first, second});
    ++phi.unit().statistics.phi_selects;
  }
}

// The order of appending matters: header code and copies first, then the compare, then the selects
// that read both. The footer must still have its edges to the arms, for create_phi_select finds
// the sources by them.
void if_convert(IfHeaderBlock& header) {
  Block& place = *header.predecessor();
  const IrInstruction& branch = *header.branch;
  for (Block* block : std::initializer_list<Block*>{&header, header.then_block, header.else_block}) {
    inherit_content_flags(place, *block);
    for (IrInstruction& instruction : block->instructions()) {
      if (&instruction != &branch) place.append(instruction);
    }
  }

  const Condition condition = branch.is(Opcode::BRANCH_COMPARE)
                                  ? create_condition_compare(branch, place)
                                  : Condition{tested_value(branch, 1), branch.stored_compare};
  for (IrInstruction& phi : header.footer->phis()) create_phi_select(place.append(phi), condition, header);
}

}  // namespace

void mark_if_regions(ShaderUnit& unit) {
  std::optional<Origins> origins;
  for (Block& block : unit.blocks()) {
    IfHeaderBlock* header = block.as<IfHeaderBlock>();
    if (!header || header->is_short_if()) continue;
    // The trace covers the whole unit, so it waits for the first if that needs it. Without a fetch
    // no condition can come from a texture, and all these ifs are marked as not to be converted.
    if (!origins && unit.has(UnitFlag::HAS_FETCH)) origins.emplace(unit);
    const bool pays = origins && origins->varies_between_pixels(*header->branch) && !guards_a_fetch(*header);
    header->flags.set(pays ? BlockFlag::IF_CONVERTIBLE : BlockFlag::NO_IF_CONVERSION);
  }
}

void convert_ifs(ShaderUnit& unit) {
  for (Block& block : unit.blocks()) {
    if (IfHeaderBlock* header = block.as<IfHeaderBlock>(); header && is_convertible(*header)) if_convert(*header);
  }
}

}  // namespace tessu::compiler
