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
      : state_(state), unit_(state.unit), sets_(sets), private_channels_(unit_.scratch()), work_(unit_.scratch()) {}

  void run() {
    for (const Block& block : unit_.blocks()) {
      sets_.by_block_id.at(block.id()) = &unit_.scratch().make<BlockLiveness>(unit_.scratch(), state_.value_count());
      summarise(block);
    }
    for (const Block& block : unit_.blocks()) {
      if (const MirrorBlock* mirror = block.as<MirrorBlock>()) add_mirror_liveness(*mirror);
    }

    const bool has_calls = any_of(unit_.blocks(), [](const Block& block) { return block.is_call_block(); });
    if (has_calls) find_private_channels();
    solve(Returns::IGNORED);
    if (has_calls) solve(Returns::FOLLOWED);
  }

 private:
  // Channels of the value being spread that a block's live-in has newly taken.
  struct Gain {
    const Block* block = nullptr;
    Lanes lanes;
  };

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

  // Spreads each channel that a block reads to the blocks that gather its live-in, and on from those whose live-in
  // grows, one value at a time. So the work follows what is live: sweeping the blocks until nothing changes would
  // take a sweep for each level of nested loops, and each step of it would go over every value.
  void solve(Returns returns) {
    for (const Block& block : unit_.blocks()) {
      sets_[block].live_in.for_each([&](int value, Lanes lanes) { spread(block, value, lanes, returns); });
    }
  }

  void spread(const Block& start, int value, Lanes lanes, Returns returns) {
    work_.push_back({&start, lanes});
    while (!work_.empty()) {
      const Gain gain = work_.take_last();
      for_each_reader(*gain.block, returns, [&](const Block& reader, const ChannelSet* withheld) {
        BlockLiveness& sets = sets_[reader];
        const Lanes out = gain.lanes - (withheld ? withheld->of(value) : Lanes()) - sets.live_out.of(value);
        if (out.empty()) return;
        sets.live_out.add(value, out);
        // What merely survives one call must not seem to be read by all the others.
        if (reader.is_subroutine_entry() && returns == Returns::FOLLOWED) return;
        const Lanes in = out - sets.defined.of(value) - sets.live_in.of(value);
        if (in.empty()) return;
        sets.live_in.add(value, in);
        work_.push_back({&reader, in});
      });
    }
  }

  // Calls visit(reader, withheld) for each block whose live-out gathers this one's live-in, but for the channels
  // withheld, which a call's subroutine alone writes.
  template <typename Visitor>
  void for_each_reader(const Block& block, Returns returns, Visitor visit) const {
    for (const Block* before : block.predecessors) {
      if (const CallBlock* call = before->as<CallBlock>()) {
        visit(*call, private_channels_[call->callee->id()]);
        if (returns == Returns::FOLLOWED && call->callee->exit) visit(*call->callee->exit, nullptr);
      } else if (!before->as<SubrExitBlock>() && !before->is_exit()) {
        visit(*before, nullptr);
      }
    }
    if (const SubrEntryBlock* entry = block.as<SubrEntryBlock>()) {
      for (const CallBlock* site : entry->call_sites) visit(*site, nullptr);
    }
  }

  AllocatorState& state_;
  ShaderUnit& unit_;
  Liveness& sets_;
  PtrVector<ChannelSet> private_channels_;  // by the id of a subroutine's entry
  Vector<Gain> work_;
};

}  // namespace

Liveness compute_component_liveness(AllocatorState& state) {
  Liveness liveness{PtrVector<BlockLiveness>(state.unit.scratch(), state.unit.block_id_count())};
  LivenessSolver(state, liveness).run();
  return liveness;
}

}  // namespace tessu::compiler
