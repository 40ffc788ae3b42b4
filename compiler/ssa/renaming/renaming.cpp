/*
 * Walks the dominator tree from the entry block with an explicit stack and settles each
 * instruction before the next: its operands are linked to the definitions on top, it is folded,
 * simplified and numbered, and it or its replacement becomes the new definition of its register.
 * Once a block's instructions are done, the phis of its successors take the definitions of that
 * moment. Leaving a block pops its definitions and closes it to value reuse, so that blocks
 * outside its subtree see nothing of it. The numbers of exported values are looked up last, from
 * the states the walk has recorded.
 */
#include "compiler/ssa/renaming/renaming.h"

#include "compiler/backend/exports/interface_packing.h"
#include "compiler/core/flow/block_order.h"
#include "compiler/core/flow/dead_blocks.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/ssa/renaming/copies.h"
#include "compiler/ssa/renaming/gradient_fetches.h"
#include "compiler/ssa/renaming/loop_constants.h"
#include "compiler/ssa/renaming/subroutines.h"
#include "compiler/ssa/renaming/value_reuse.h"
#include "compiler/ssa/simplify/expansions.h"
#include "compiler/ssa/simplify/simplifier.h"

namespace tessu::compiler {
namespace {

// Has to run before number_destination, which may overwrite the file in the operand. The flags are
// only ever set here, so a block keeps one even if the instruction that earned it is folded away.
void note_in_block(const IrInstruction& instruction) {
  Flags<BlockFlag>& flags = instruction.block()->flags;
  if (is_memory_or_fetch(instruction)) flags.set(BlockFlag::HAS_FETCH);
  if (instruction.dest.file == RegisterFile::G) flags.set(BlockFlag::WRITES_G);
  if (instruction.dest.file == RegisterFile::KN) flags.set(BlockFlag::WRITES_KN);
  if (instruction.dest.file == RegisterFile::TXK) flags.set(BlockFlag::WRITES_TXK);
}

// A pixel program may use its colour inputs as temporaries.
bool overwrites_colour_input(const IrInstruction& instruction, const Register& reg) {
  return is_one_of(reg.file, RegisterFile::INC0, RegisterFile::INC1) && !is_declaration_category(instruction) &&
         !is_export_instruction(instruction);
}

// Runs again after simplification, which may have changed the instruction. It decides by the file
// of the register, not that of the operand, so a first run that turned the operand into an R does
// not mislead the second.
void number_destination(IrInstruction& instruction) {
  const Register* const reg = instruction.has_destination ? instruction.dest.value : nullptr;
  if (reg && regfile_is_varying(reg->file)) {
    if (reg->fixed) {
      instruction.dest.file = RegisterFile::R;
      instruction.dest.number = reg->hardware_number;
      instruction.flags.set(InstructionFlag::FIXED_DESTINATION);
    } else if (reg->needs_renaming() || overwrites_colour_input(instruction, *reg)) {
      instruction.number_by_id();
    }
  }
  if (writes_free_temporary(instruction)) {
    instruction.dest.number = instruction.id();
  }
}

// Of two sources that commute, the one with the lower number goes first, so that a + b and b + a have one key.
bool has_sources_out_of_order(const ValueState& state) {
  const IrInstruction& instruction = state.instruction;
  if (!instruction.info().is_commutative() || instruction.sources().size() < 2 ||
      instruction.is(Opcode::INDEXED_READ, Opcode::INDEXED_WRITE)) {
    return false;
  }
  // A scalar operation takes each source from a lane of its own.
  const SourceKey& first = state.source(1);
  const SourceKey& second = state.source(2);
  if (first.lanes != second.lanes) return false;
  // The first lane that differs decides: with numbers 5, 9 against 5, 7 the second lane has 9 > 7,
  // so the sources are swapped. Equal sources are never swapped, and constants, whose numbers are
  // negative, come before computed values.
  for (int lane : first.lanes) {
    if (first.numbers[lane] != second.numbers[lane]) return first.numbers[lane] > second.numbers[lane];
  }
  return false;
}

bool kills_nothing(const IrInstruction& instruction) {
  return instruction.is(Opcode::KILL_NEGATIVE) && instruction.written_lanes().empty();
}

class Renamer {
 public:
  explicit Renamer(ShaderUnit& unit)
      : unit_(unit),
        numbers_values_(unit.option_enabled(Option::VALUE_NUMBERING)),
        simplifies_(numbers_values_ && unit.option_enabled(Option::SIMPLIFIER)),
        numbering_(unit),
        definitions_(numbering_.definitions),
        reuse_(numbering_),
        steps_(unit.scratch()),
        positions_(block_list_positions(unit)),
        next_call_site_(unit.scratch(), unit.block_id_count()) {}

  void run() {
    steps_.push_back({&unit_.entry(), Step::ENTER});
    while (!steps_.empty()) {
      const Step step = steps_.take_last();
      if (step.definition_depth != Step::ENTER) {
        // The depth was taken before the block defined anything, so this uncovers exactly the
        // definitions that reached it.
        definitions_.pop_to(step.definition_depth);
        numbering_.close_block(*step.block);
      } else if (step.block->is_entry() || (step.block->is_linked() && step.block->predecessor())) {
        // A block that has lost its last predecessor to a folded branch is passed over, and so is
        // all that it dominates, since children are only scheduled from enter.
        enter(*step.block);
      }
    }
  }

  Vector<ExportedValues> exported_values() {
    Vector<ExportedValues> exports(unit_.scratch());
    for_each_instruction(unit_, [&](IrInstruction& instruction) {
      if (!is_export_instruction(instruction)) return;
      ChannelNumbers& numbers = exports.push_back({&instruction, {}}).numbers;
      const SourceKey& source = numbering_.state_of(instruction).source(1);
      for (int lane : instruction.dest.mask.computed_lanes()) {
        // A lane changed by a modifier is no longer the value its source number stands for. It
        // gets a number of its own, so that it cannot be taken for equal to another lane.
        const bool as_read = source.is_plain(lane) && !instruction.has_result_modifier();
        numbers[lane] = as_read ? source.numbers[lane] : numbering_.tables.new_value_number();
      }
    });
    return exports;
  }

 private:
  // A block to enter, or one to leave by going back to the definitions that reached it.
  struct Step {
    static constexpr int ENTER = -1;

    Block* block;
    int definition_depth;
  };

  void enter(Block& block) {
    // Pushed before the children, so it is taken only when the whole subtree below the block is
    // done.
    steps_.push_back({&block, definitions_.depth()});
    numbering_.open_block(block);
    for (IrInstruction& instruction : block.instructions()) rename(instruction);

    // Cleared as it is read, or the decision would still be there when the next header is reached.
    const std::optional<bool> takes_then_arm = std::exchange(numbering_.takes_then_arm, std::nullopt);
    if (takes_then_arm && block.is_if_header()) {
      // The walk goes on with the block that the folding hands back, in place of the usual
      // children. The step that leaves the header still lies beneath it, so the header's
      // definitions stay visible there.
      steps_.push_back({&fold_constant_if_region(block.to<IfHeaderBlock>(), *takes_then_arm), Step::ENTER});
      return;
    }

    pass_on_definitions(block);
    schedule_children(block);
  }

  // In the order of the block list, so that a join comes after all its arms.
  void schedule_children(Block& block) {
    block.dominator_children.sort([&](Block* a, Block* b) { return positions_[a->id()] < positions_[b->id()]; });
    // The stack hands back the last step first: children at positions 3, 5 and 8 are pushed as 8,
    // 5, 3 and entered as 3, 5, 8.
    for (Block* child : block.dominator_children.reversed()) steps_.push_back({child, Step::ENTER});
  }

  // The edges that chain the subroutines together carry no values: calls and returns do.
  void pass_on_definitions(Block& block) {
    for (Block* successor : block.successors) {
      if (!successor->is_subroutine_entry()) fill_phis(*successor, successor->predecessors.index_of(&block));
    }
    if (CallBlock* call = block.as<CallBlock>()) fill_phis(*call->callee, call_site_of(*call));
    // The definitions that the callers are to receive are on top only now, before the exit is
    // left.
    if (const SubrExitBlock* exit = block.as<SubrExitBlock>()) link_returned_values(*exit, definitions_);
  }

  // The calls are mostly entered in the order of their sites, so the search for each starts where the last one ended,
  // and a subroutine called from many places costs a step for each call rather than a walk over all the sites.
  int call_site_of(const CallBlock& call) {
    const PtrVector<CallBlock>& sites = call.callee->call_sites;
    int& next = next_call_site_[call.callee->id()];
    for (int step = 0; step < sites.size(); ++step) {
      // With three sites entered in order, each is found at the first step. After the last one
      // next is 3, which wraps round to site 0.
      const int site = (next + step) % sites.size();
      if (sites[site] != &call) continue;
      next = site + 1;
      return site;
    }
    return -1;
  }

  // Edges count from 0 and sources from 1, so edge 0 fills source 1. The back edge of a loop is
  // filled after its header has been walked, so the header's phis are numbered before that source
  // is known.
  void fill_phis(Block& join, int edge) {
    const bool spells_constants = join.is_loop_header() && simplifies_;
    for (IrInstruction& phi : join.phis()) {
      IrInstruction& value = definitions_.reaching_definition(*phi.dest.value);
      phi.set_source(edge + 1,
                     spells_constants ? with_constants_spelt_out(numbering_, value, *join.predecessor(edge)) : value);
    }
  }

  void rename(IrInstruction& instruction) {
    note_in_block(instruction);
    number_destination(instruction);
    // Already numbered, it needs no more work, but the blocks below still have to find its
    // definition on the stack.
    if (numbering_.is_numbered(instruction)) return define(instruction, instruction);

    definitions_.collect_operand_defs(instruction);
    // Either one succeeds by way of replace, which has pushed the definition and erased the
    // instruction.
    if (instruction.is_phi() ? remove_trivial_phi(instruction) : fold_plain_move(instruction)) return;
    if (!instruction.is_phi()) propagate_copies(instruction);
    if (instruction.is(OpcodeCategory::FETCH_WIDE)) simplify_gradient_fetch(numbering_, instruction);

    if (instruction.is_live()) value_number_instruction(instruction);
    // If numbering has erased the instruction, any replacement is already defined. Another push
    // would put the erased one on top of it.
    if (!instruction.is_live()) return;
    number_destination(instruction);
    define(instruction, instruction);
  }

  void value_number_instruction(IrInstruction& instruction) {
    if (numbers_values_) {
      split_w_when_needed(instruction);
      expand_dot_product(instruction);
    }
    ValueState& state = numbering_.begin_value_state(instruction);
    // The state is finished even when nothing will be matched, because later look-ups, such as the
    // one for exports, ask for it.
    if (!numbers_values_ || (instruction.is_phi() && !may_replace_phi())) return numbering_.finish_value_state(state);

    canonicalise_commutative_sources(state);
    if (simplifies_ && !instruction.is_phi()) {
      run_value_simplifier(numbering_, state);
      if (fold_plain_move(instruction)) return;
      // The simplifier may have put other sources in place, so their order has to be settled again
      // before the key is final.
      canonicalise_commutative_sources(state);
    }
    if (kills_nothing(instruction)) return instruction.erase();
    // The look-ups below compare result numbers, so the state must be finished first.
    numbering_.finish_value_state(state);
    if (simplifies_) record_value_classes(numbering_, state);

    if (IrInstruction* equivalent = reuse_.find_equivalent(state)) {
      ++unit_.statistics.replaced_instructions;
      return replace(instruction, *equivalent);
    }
    // A move that cannot be folded stays in the program, and is then listed as a holder like any
    // other result.
    if (reuse_.rewrite_as_move(state) && fold_plain_move(instruction)) return;
    reuse_.add_holder(state);
  }

  void canonicalise_commutative_sources(ValueState& state) {
    if (!has_sources_out_of_order(state)) return;
    state.instruction.swap_sources(1, 2);
    // The state was numbered with the sources in their old order.
    numbering_.renumber_value_state(state);
  }

  bool may_replace_phi() const {
    return numbers_values_ && unit_.counters.phi_replacements < unit_.compiler().limits.phi_replacement_limit;
  }

  bool remove_trivial_phi(IrInstruction& phi) {
    // The phis at a subroutine's entry are not removed here even if all sources agree, for the
    // body must not read a caller's value directly.
    if (!may_replace_phi() || phi.block()->is_subroutine_entry() || !phi_sources_identical(phi)) return false;
    replace(phi, *phi.producer(1));
    return true;
  }

  bool fold_plain_move(IrInstruction& move) {
    if (!is_foldable_move(move)) return false;
    ++unit_.counters.folded_moves;
    replace(move, *move.producer(1));
    return true;
  }

  // Whoever goes on to read the instruction's register reads the replacement.
  void replace(IrInstruction& instruction, IrInstruction& replacement) {
    if (instruction.is_phi()) ++unit_.counters.phi_replacements;
    if (instruction.is_pinned()) unit_.pin(replacement);
    if (is_indexed_read(instruction)) replacement.flags.set(InstructionFlag::STANDS_FOR_MEMORY_ACCESS);
    if (!instruction.is_unused()) instruction.replace_all_uses_with(replacement);
    // The register is the instruction's and the value is the replacement: when r1 = r0 is folded
    // and instruction 12 defines r0, 12 becomes the definition of r1 too. This comes before the
    // erase, as it still reads the destination.
    define(instruction, replacement);
    instruction.erase();
  }

  void define(const IrInstruction& writer, IrInstruction& value) {
    if (writer.has_destination && writer.dest.value) definitions_.push_definition(*writer.dest.value, value);
  }

  ShaderUnit& unit_;
  const bool numbers_values_;
  const bool simplifies_;
  // Declared ahead of definitions_ and reuse_, which are both initialised from it.
  ValueNumbering numbering_;
  Definitions& definitions_;
  ValueReuse reuse_;
  Vector<Step> steps_;
  Vector<int> positions_;       // in the block list, by block id
  Vector<int> next_call_site_;  // by the subroutine entry's block id
};

}  // namespace

void rename_and_number_values(ShaderUnit& unit) {
  if (unit.option_enabled(Option::VALUE_NUMBERING)) {
    unit.target().value_numbering_begin();
    unit.target().value_numbering_end();
  }

  Renamer renamer(unit);
  // Must be complete before exported_values is called, which reads the states it leaves in the
  // renamer.
  renamer.run();
  unit.flags.set({UnitFlag::SSA, UnitFlag::LINKED});
  if (unit.target().traits.collects_interface_declarations)
    pack_interface_declarations(unit, renamer.exported_values());
}

}  // namespace tessu::compiler
