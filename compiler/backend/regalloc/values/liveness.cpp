#include "compiler/backend/regalloc/values/liveness.h"

#include "compiler/backend/regalloc/values/any_block_sets.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

enum class Returns : uint8_t { IGNORED, FOLLOWED };

class LivenessSolver {
 public:
  LivenessSolver(AllocatorState& state, Liveness& sets)
      : state_(state),
        unit_(state.unit),
        sets_(sets),
        private_channels_(unit_.scratch()),
        latest_first_(unit_.scratch()),
        place_(unit_.scratch(), unit_.block_id_count()) {}

  void run() {
    for (const Block& block : unit_.blocks()) {
      sets_.by_block_id.at(block.id()) = &unit_.scratch().make<BlockLiveness>(unit_.scratch(), state_.value_count());
      summarise(block);
    }
    for (const Block& block : unit_.blocks()) {
      if (const MirrorBlock* mirror = block.as<MirrorBlock>()) add_mirror_liveness(*mirror);
    }
    for (const Block& block : unit_.blocks().reversed()) {
      place_.at(block.id()) = latest_first_.size();
      latest_first_.push_back(&block);
    }

    const bool has_calls = any_of(unit_.blocks(), [](const Block& block) { return block.is_call_block(); });
    if (has_calls) find_private_channels();
    solve(Returns::IGNORED);
    if (has_calls) solve(Returns::FOLLOWED);
  }

 private:
  void summarise(const Block& block) {
    BlockLiveness& sets = sets_[block];
    for_each_issue_group_reversed(block, [&](IssueGroup group) {
      for (const IrInstruction& member : group) {
        const ChannelWrite write = channels_written(state_, member);
        if (!write) continue;
        sets.defined.add(write.value, write.defined());
        sets.live_in.remove(write.value, write.defined());
      }
      add_uses(state_, group, sets.live_in);
    });
  }

  // An ANY block also runs for the threads that took the other arm, so that arm must leave its registers alone.
  void add_mirror_liveness(const MirrorBlock& mirror) {
    AnyBlock& any = *mirror.mirrored;
    prune_any_block_sets(any);
    add_results(any.inputs, sets_[mirror].live_in);
    add_results(any.outputs, sets_[mirror].live_in);
    if (const IfHeaderBlock* header = find_enclosing_if(mirror).header)
      add_results(any.outputs, sets_[*header].defined);
  }

  void add_results(const PtrVector<IrInstruction>& instructions, ChannelSet& set) {
    for (const IrInstruction* instruction : instructions) {
      const int value = state_.value_of(instruction);
      if (value != NO_VALUE && !is_mix_or_group(*instruction)) set.add(value, instruction->written_lanes());
    }
  }

  // A call ends the life, going backwards, of the channels that only its subroutine writes. Any other channel may be
  // written on some paths through the subroutine and survive on the rest.
  void find_private_channels() {
    for (const Block& entry : unit_.blocks()) {
      if (!entry.is_subroutine_entry()) continue;
      ChannelSet& inside = unit_.scratch().make<ChannelSet>(unit_.scratch(), state_.value_count());
      ChannelSet outside(unit_.scratch(), state_.value_count());
      // A fixed register may hold an input, which no block writes.
      for (int value = 0; value < state_.fixed_count(); ++value) outside.add(value, ALL_LANES);

      bool in_subroutine = false;
      for (const Block& block : unit_.blocks()) {
        if (block.is_subroutine_entry()) in_subroutine = &block == &entry;
        (in_subroutine ? inside : outside).bits.unite(sets_[block].defined.bits);
      }
      inside.bits.subtract(outside.bits);
      private_channels_.at(entry.id()) = &inside;
    }
  }

  // Sweeps the blocks latest first, each time over those only whose live-out may have grown. Sweeping them all until
  // nothing changes would take as many sweeps as loops nest, each over the whole program.
  void solve(Returns returns) {
    BitSet pending(unit_.scratch(), latest_first_.size());
    pending.set_all();
    for (int place = pending.next_set(0); place >= 0; place = pending.next_set(0)) {
      for (; place >= 0; place = pending.next_set(place + 1)) {
        pending.reset(place);
        const Block& block = *latest_first_[place];
        if (update(block, returns)) mark_readers(block, pending);
      }
    }
  }

  // The blocks that gather this one's live-in into their live-out.
  void mark_readers(const Block& block, BitSet& pending) const {
    for (const Block* before : block.predecessors) {
      pending.set(place_[before->id()]);
      const CallBlock* call = before->as<CallBlock>();
      if (call && call->callee->exit) pending.set(place_[call->callee->exit->id()]);
    }
    if (const SubrEntryBlock* entry = block.as<SubrEntryBlock>()) {
      for (const CallBlock* site : entry->call_sites) pending.set(place_[site->id()]);
    }
  }

  bool update(const Block& block, Returns returns) {
    BlockLiveness& sets = sets_[block];
    gather_live_out(block, returns, sets.live_out.bits);
    // What merely survives one call must not seem to be read by all the others.
    if (block.is_subroutine_entry() && returns == Returns::FOLLOWED) return false;
    return sets.live_in.bits.unite_difference(sets.live_out.bits, sets.defined.bits);
  }

  void gather_live_out(const Block& block, Returns returns, BitSet& live_out) const {
    if (const CallBlock* call = block.as<CallBlock>()) {
      const BitSet& made_by_callee = private_channels_[call->callee->id()]->bits;
      for (const Block* next : block.successors) live_out.unite_difference(sets_[*next].live_in.bits, made_by_callee);
      live_out.unite(sets_[*call->callee].live_in.bits);
    } else if (const SubrExitBlock* exit = block.as<SubrExitBlock>()) {
      if (returns == Returns::IGNORED) return;
      for (const CallBlock* site : exit->entry->call_sites) unite_successors(*site, live_out);
    } else if (!block.is_exit()) {
      unite_successors(block, live_out);
    }
  }

  void unite_successors(const Block& block, BitSet& live) const {
    for (const Block* next : block.successors) live.unite(sets_[*next].live_in.bits);
  }

  AllocatorState& state_;
  ShaderUnit& unit_;
  Liveness& sets_;
  PtrVector<ChannelSet> private_channels_;  // by the id of a subroutine's entry
  PtrVector<const Block> latest_first_;     // the blocks, the last of the program first
  Vector<int> place_;                       // of each block in that order, by its id
};

}  // namespace

Liveness compute_component_liveness(AllocatorState& state) {
  Liveness liveness{PtrVector<BlockLiveness>(state.unit.scratch(), state.unit.block_id_count())};
  LivenessSolver(state, liveness).run();
  return liveness;
}

}  // namespace tessu::compiler
