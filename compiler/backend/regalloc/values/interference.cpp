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
  // The live set holds a nibble of channels for each value, the graph's rows a bit.
  static constexpr int VALUES_PER_NIBBLE_WORD = 8;
  static constexpr int ROW_WORD_BITS = 32;
  static constexpr int NIBBLE_WORDS_PER_ROW_WORD = ROW_WORD_BITS / VALUES_PER_NIBBLE_WORD;
  static constexpr uint32_t NIBBLE_ONES = 0x11111111;

 public:
  GraphBuilder(AllocatorState& state, const Liveness& liveness)
      : state_(state),
        liveness_(liveness),
        live_(state.unit.scratch(), state.value_count()),
        holders_(state.unit.scratch(), state.value_count()),
        live_out_counts_(state.unit.scratch(), LANE_COUNT * state.value_count(), 0),
        named_(state.unit.scratch(), state.value_count()),
        dead_(state.unit.scratch()) {}

  // The blocks must come in the order of the program. Between blocks, live_ holds what is live out of the block: the
  // runs of liveness that begin and end there keep it up to date, and the walk backwards over a block that writes
  // puts back what it changed, which is only ever the values that the block names.
  void add_block(const Block& block) {
    const int position = liveness_.position_of(block);
    for (const int run : liveness_.starting_at(position)) begin_run(liveness_.run(run));
    // An edge needs a write: what lives through a block that writes nothing meets nothing there.
    if (writes_any_value(block)) {
      for_each_issue_group_reversed(block, [&](IssueGroup group) { add_group(group); });
      restore_live_out();
    }
    for (const int run : liveness_.ending_at(position)) end_run(liveness_.run(run));
  }

 private:
  // A merged value is live out in a channel while any of its members is.
  void begin_run(const Liveness::Run& run) {
    const int merged = state_.find(run.value);
    for (int lane : run.lanes) {
      if (live_out_counts_[merged * LANE_COUNT + lane]++ == 0) live_.add(merged, Lanes::only(lane));
    }
    holders_.insert(merged);
  }

  void end_run(const Liveness::Run& run) {
    const int merged = state_.find(run.value);
    for (int lane : run.lanes) {
      if (--live_out_counts_[merged * LANE_COUNT + lane] == 0) live_.remove(merged, Lanes::only(lane));
    }
    if (live_.of(merged).empty()) holders_.remove(merged);
  }

  Lanes counted_live_out(int value) const {
    return Lanes::where([&](int lane) { return live_out_counts_[value * LANE_COUNT + lane] > 0; });
  }

  void restore_live_out() {
    for (int value : named_) {
      const Lanes lanes = counted_live_out(value);
      live_.remove(value, ALL_LANES);
      live_.add(value, lanes);
      if (lanes.empty()) {
        holders_.remove(value);
      } else {
        holders_.insert(value);
      }
    }
    named_.clear();
  }

  void name(int value) {
    if (value != NO_VALUE) named_.insert(value);
  }

  bool writes_any_value(const Block& block) {
    return any_of(block.instructions(),
                  [&](const IrInstruction& instruction) { return bool(channels_written(state_, instruction)); });
  }

  void add_group(IssueGroup group) {
    dead_.clear();
    for (const IrInstruction& member : group) {
      for (const IrOperand& source : member.all_sources()) name(state_.value_of(source.producer));
      const ChannelWrite write = channels_written(state_, member);
      if (!write) continue;
      name(write.value);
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
    const auto meets = [&](int value) {
      return value != copied && live_.of(value).overlaps(value == merged ? write.written : changed);
    };
    if ((holders_.end() - holders_.begin()) * VALUES_PER_NIBBLE_WORD < live_.bits.word_count()) {
      for (int value : holders_) {
        if (meets(value)) add_edge(write.value, value);
      }
      return;
    }
    // Where most values are live, a word of the live set at a time: the values live in a changed channel, and then the
    // two whose channels count otherwise.
    const uint32_t changed_in_each = changed.bits() * NIBBLE_ONES;
    for (int row_word = 0; row_word * ROW_WORD_BITS < state_.value_count(); ++row_word) {
      uint32_t values = 0;
      for (int part = 0; part < NIBBLE_WORDS_PER_ROW_WORD; ++part) {
        const int nibble_word = row_word * NIBBLE_WORDS_PER_ROW_WORD + part;
        if (nibble_word == live_.bits.word_count()) break;
        values |= nonzero_nibbles(live_.bits.word(nibble_word) & changed_in_each) << (part * VALUES_PER_NIBBLE_WORD);
      }
      for (int value : {copied, merged}) {
        if (value != NO_VALUE && value / ROW_WORD_BITS == row_word) values &= ~(1u << value % ROW_WORD_BITS);
      }
      state_.graph.add_halves(write.value, row_word, values);
    }
    if (merged != NO_VALUE && meets(merged)) add_edge(write.value, merged);
  }

  // Bit k of the answer for nibble k of the word: whether that nibble has a bit.
  static uint32_t nonzero_nibbles(uint32_t word) {
    word |= word >> 1;
    word |= word >> 2;
    word &= NIBBLE_ONES;
    word = (word | word >> 3) & 0x03030303;
    word = (word | word >> 6) & 0x000f000f;
    return (word | word >> 12) & 0xff;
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
  const Liveness& liveness_;
  ChannelSet live_;
  SparseSet holders_;  // the values that have a channel in live_, so that a write need not look at all the others
  Vector<int> live_out_counts_;  // by value and channel: how many of the value's members are live out in it
  SparseSet named_;              // the values that the walk over the block may have changed in live_
  PtrVector<const IrInstruction> dead_;
};

}  // namespace

void build_interference_graph(AllocatorState& state, const Liveness& liveness) {
  state.graph.reset(state.value_count(), state.fixed_count());
  GraphBuilder builder(state, liveness);
  for (const Block& block : state.unit.blocks()) builder.add_block(block);
  state.graph.make_symmetric();
}

}  // namespace tessu::compiler
