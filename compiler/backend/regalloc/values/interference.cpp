#include "compiler/backend/regalloc/values/interference.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/support/sparse_set.h"

namespace tessu::compiler {
namespace {

// A partial write whose merge source ends up in another register is completed by a move, behind its group.
Lanes footprint(const ChannelWrite& write) { return write.kept.empty() ? write.written : ALL_LANES; }

// These take several steps, and read their source again after they have begun to write.
bool must_not_overwrite_source(const IrInstruction& instruction) {
  return instruction.is(Opcode::LIGHTING, OpcodeCategory::WINDOW_READ);
}

class GraphBuilder {
 public:
  explicit GraphBuilder(AllocatorState& state)
      : state_(state),
        live_(state.unit.scratch(), state.value_count()),
        holders_(state.unit.scratch(), state.value_count()),
        dead_(state.unit.scratch()) {}

  void add_block(const Block& block, const Liveness& liveness) {
    // An edge needs a write: what lives through a block that writes nothing meets nothing there.
    if (!writes_any_value(block)) return;
    for (int value : holders_) live_.remove(value, ALL_LANES);
    holders_.clear();
    liveness.for_each_live_out(block, [&](int value, Lanes lanes) {
      live_.add(state_.find(value), lanes);
      holders_.insert(state_.find(value));
    });
    for_each_issue_group_reversed(block, [&](IssueGroup group) { add_group(group); });
  }

 private:
  bool writes_any_value(const Block& block) {
    return any_of(block.instructions(),
                  [&](const IrInstruction& instruction) { return bool(channels_written(state_, instruction)); });
  }

  void add_group(IssueGroup group) {
    dead_.clear();
    for (const IrInstruction& member : group) {
      const ChannelWrite write = channels_written(state_, member);
      if (!write) continue;
      if (must_not_overwrite_source(member)) add_edge(write.value, state_.value_of(member.producer(1)));
      // Even a lane that nobody reads may have only one writer in a word.
      interfere_within_group(member, group);
      if (live_.of(write.value).empty()) {
        dead_.push_back(&member);
      } else {
        interfere_with_live(member, footprint(write));
      }
    }

    remove_definitions(state_, group, live_);
    release_written(group);
    // Nothing after the group reads these, but they are written all the same.
    for (const IrInstruction* member : dead_) interfere_with_live(*member, ALL_LANES);
    add_uses(state_, group, live_);
    hold_read(group);
  }

  // These two keep holders_ in step with live_.
  void release_written(IssueGroup group) {
    for (const IrInstruction& member : group) {
      const int value = channels_written(state_, member).value;
      if (value != NO_VALUE && live_.of(value).empty()) holders_.remove(value);
    }
  }

  void hold_read(IssueGroup group) {
    for (const IrInstruction& member : group) {
      for (const IrOperand& source : member.all_sources()) {
        const int value = state_.value_of(source.producer);
        if (value != NO_VALUE && !live_.of(value).empty()) holders_.insert(value);
      }
    }
  }

  void interfere_with_live(const IrInstruction& writer, Lanes changed) {
    const ChannelWrite write = channels_written(state_, writer);
    const int copied = is_plain_full_move(writer) ? state_.value_of(writer.producer(1)) : NO_VALUE;
    const int merged = state_.value_of(writer.merge_producer());
    for (int value : holders_) {
      if (value != copied && live_.of(value).overlaps(value == merged ? write.written : changed)) {
        add_edge(write.value, value);
      }
    }
  }

  void interfere_within_group(const IrInstruction& writer, IssueGroup group) {
    const ChannelWrite write = channels_written(state_, writer);
    for (const IrInstruction& member : group) {
      const ChannelWrite other = channels_written(state_, member);
      const bool chained = member.merge_producer() == &writer || writer.merge_producer() == &member;
      if (chained ? write.written.overlaps(other.written) : footprint(write).overlaps(footprint(other))) {
        add_edge(write.value, other.value);
      }
    }
  }

  void add_edge(int value, int other) {
    if (other != NO_VALUE) state_.graph.add_half(value, other);
  }

  AllocatorState& state_;
  ChannelSet live_;
  SparseSet holders_;  // the values that have a channel in live_, so that a write need not look at all the others
  PtrVector<const IrInstruction> dead_;
};

}  // namespace

void build_interference_graph(AllocatorState& state, const Liveness& liveness) {
  state.graph.reset(state.value_count(), state.fixed_count());
  GraphBuilder builder(state);
  for (const Block& block : state.unit.blocks()) builder.add_block(block, liveness);
  state.graph.make_symmetric();
}

}  // namespace tessu::compiler
