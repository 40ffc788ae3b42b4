#include "compiler/backend/regalloc/values/liveness.h"

#include <array>

#include "compiler/backend/regalloc/values/any_block_sets.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/support/sparse_set.h"

namespace tessu::compiler {
namespace {

enum class Returns : uint8_t { IGNORED, FOLLOWED };

// What subroutine a block belongs to, by the id of its entry, and who writes a channel of a value: that subroutine,
// or one of these.
inline constexpr int MAIN_PROGRAM = -1;
inline constexpr int NO_WRITER = -2;
inline constexpr int SEVERAL_WRITERS = -3;

// Some channels of a value in one block: read there before they are written, written there, or live at its end.
struct ChannelFact {
  const Block* block = nullptr;
  int value = NO_VALUE;
  Lanes lanes;
};

// Facts grouped by a number below a bound, each group in the order of the facts: group k runs from facts[first[k]] up
// to facts[first[k + 1]].
struct GroupedFacts {
  Span<const ChannelFact> group(int key) const { return {facts.begin() + first[key], first[key + 1] - first[key]}; }

  Vector<int> first;
  Vector<ChannelFact> facts;
};

template <typename Key>
GroupedFacts group_facts(Arena& arena, const Vector<ChannelFact>& facts, int key_count, Key key_of) {
  GroupedFacts grouped{Vector<int>(arena, key_count + 1, 0), Vector<ChannelFact>(arena, facts.size())};
  for (const ChannelFact& fact : facts) ++grouped.first[key_of(fact) + 1];
  for (int key = 0; key < key_count; ++key) grouped.first[key + 1] += grouped.first[key];
  Vector<int> next(arena, grouped.first);
  for (const ChannelFact& fact : facts) grouped.facts[next[key_of(fact)]++] = fact;
  return grouped;
}

class LivenessSolver {
  static constexpr int NO_RUN = -2;  // so that no position follows it
  // A value that reaches fewer than one block in so many has its blocks sorted rather than all blocks looked at.
  static constexpr int SPARSE_REACH = 16;

 public:
  explicit LivenessSolver(AllocatorState& state)
      : state_(state),
        unit_(state.unit),
        arena_(unit_.scratch()),
        reads_(arena_),
        definitions_(arena_),
        block_live_(arena_, state.value_count()),
        block_defined_(arena_, state.value_count()),
        named_(arena_, state.value_count()),
        subroutine_by_block_id_(arena_, unit_.block_id_count(), MAIN_PROGRAM),
        liveness_(arena_, unit_),
        at_(arena_, liveness_.block_count()),
        reached_(arena_),
        work_(arena_),
        first_reader_(arena_, liveness_.block_count() + 1, 0),
        readers_(arena_) {}

  Liveness run() {
    for (const Block& block : unit_.blocks()) summarise(block);
    for (const Block& block : unit_.blocks()) {
      if (const MirrorBlock* mirror = block.as<MirrorBlock>()) add_mirror_liveness(*mirror);
    }
    has_calls_ = any_of(unit_.blocks(), [](const Block& block) { return block.is_call_block(); });
    if (has_calls_) number_subroutines();
    list_readers();

    const auto value_of = [](const ChannelFact& fact) { return fact.value; };
    const GroupedFacts reads = group_facts(arena_, reads_, state_.value_count(), value_of);
    const GroupedFacts definitions = group_facts(arena_, definitions_, state_.value_count(), value_of);
    for (int value = 0; value < state_.value_count(); ++value) {
      solve(value, reads.group(value), definitions.group(value));
    }
    liveness_.finish(state_.value_count());
    return std::move(liveness_);
  }

 private:
  // What is known of the value being solved in one block, side by side, as spreading asks for all of it at once. A
  // block is reached once it has any: each fact is added to a block as it is reached, and none is ever empty.
  struct BlockFacts {
    bool is_reached() const { return !(live_in | live_out | defined).empty(); }

    Lanes live_in;
    Lanes live_out;
    Lanes defined;
  };

  // Channels of the value being spread that a block's live-in has newly taken.
  struct Gain {
    int position = 0;
    Lanes lanes;
  };

  // A block whose live-out gathers another's live-in, by position: spreading visits millions of these where values live
  // across most blocks, and should not have to visit the blocks themselves.
  struct Reader {
    static constexpr int NO_CALLEE = -1;

    int position = 0;
    int callee = NO_CALLEE;     // the id of a call's subroutine, which withholds the channels that it alone writes
    bool returns_only = false;  // the exit of a call's subroutine, which reads only when returns are followed
    bool is_subroutine_entry = false;
  };

  // Notes what the block reads before it writes it, and what it writes, going backwards over it in one set that
  // serves every block: the values that it names are the only ones that the block can have changed.
  void summarise(const Block& block) {
    for_each_issue_group_reversed(block, [&](IssueGroup group) {
      for (const IrInstruction& member : group) {
        const ChannelWrite write = channels_written(state_, member);
        if (!write) continue;
        block_defined_.add(write.value, write.defined());
        block_live_.remove(write.value, write.defined());
        named_.insert(write.value);
      }
      add_uses(state_, group, block_live_);
      for (const IrInstruction& member : group) {
        for (const IrOperand& source : member.all_sources()) {
          if (const int value = state_.value_of(source.producer); value != NO_VALUE) named_.insert(value);
        }
      }
    });
    for (int value : named_) {
      add_fact(reads_, block, value, block_live_.of(value));
      add_fact(definitions_, block, value, block_defined_.of(value));
      block_live_.remove(value, ALL_LANES);
      block_defined_.remove(value, ALL_LANES);
    }
    named_.clear();
  }

  static void add_fact(Vector<ChannelFact>& facts, const Block& block, int value, Lanes lanes) {
    if (!lanes.empty()) facts.push_back({&block, value, lanes});
  }

  // An ANY block also runs for the threads that took the other arm, so that arm must leave its registers alone.
  void add_mirror_liveness(const MirrorBlock& mirror) {
    AnyBlock& any = *mirror.mirrored;
    prune_any_block_sets(any);
    add_results(any.inputs, mirror, reads_);
    add_results(any.outputs, mirror, reads_);
    if (const IfHeaderBlock* header = find_enclosing_if(mirror).header) add_results(any.outputs, *header, definitions_);
  }

  void add_results(const PtrVector<IrInstruction>& instructions, const Block& block, Vector<ChannelFact>& facts) {
    for (const IrInstruction* instruction : instructions) {
      const int value = state_.value_of(instruction);
      if (value != NO_VALUE && !is_mix_or_group(*instruction))
        add_fact(facts, block, value, instruction->written_lanes());
    }
  }

  // A subroutine runs from its entry to the next entry in the order of the blocks.
  void number_subroutines() {
    int subroutine = MAIN_PROGRAM;
    for (const Block& block : unit_.blocks()) {
      if (block.is_subroutine_entry()) subroutine = block.id();
      subroutine_by_block_id_[block.id()] = subroutine;
    }
  }

  // Spreads each channel that a block reads to the blocks that gather its live-in, and on from those whose live-in
  // grows, so the work follows what is live: sweeping the blocks until nothing changes would take a sweep for each
  // level of nested loops.
  void solve(int value, Span<const ChannelFact> reads, Span<const ChannelFact> definitions) {
    for (const ChannelFact& definition : definitions) {
      const int position = liveness_.position_of(*definition.block);
      reach(position);
      at_[position].defined |= definition.lanes;
    }
    if (has_calls_) find_writers(value, definitions);
    for (const ChannelFact& read : reads) {
      const int position = liveness_.position_of(*read.block);
      reach(position);
      at_[position].live_in |= read.lanes;
    }
    for (const ChannelFact& read : reads) spread(liveness_.position_of(*read.block), read.lanes, Returns::IGNORED);
    if (has_calls_) {
      // Not a range: the spreading reaches more blocks as it goes.
      for (int i = 0; i < reached_.size(); ++i) {
        const int position = reached_[i];
        if (const Lanes lanes = at_[position].live_in; !lanes.empty()) spread(position, lanes, Returns::FOLLOWED);
      }
    }
    if (reached_.size() * SPARSE_REACH < liveness_.block_count()) {
      add_sparse_runs(value);
    } else {
      add_dense_runs(value);
    }
    reached_.clear();
  }

  // A value that reaches few blocks has them put in order, and one that reaches many has every block looked at.
  void add_sparse_runs(int value) {
    reached_.sort([](int a, int b) { return a < b; });
    RunMaker runs(value, liveness_);
    for (const int position : reached_) {
      runs.add(position, at_[position].live_out);
      at_[position] = {};
    }
  }

  void add_dense_runs(int value) {
    RunMaker runs(value, liveness_);
    for (int position = 0; position < liveness_.block_count(); ++position) {
      runs.add(position, at_[position].live_out);
      at_[position] = {};
    }
  }

  // Joins the blocks where a value is live out, given in the order of the program, into runs.
  class RunMaker {
   public:
    RunMaker(int value, Liveness& liveness)
        : liveness_(liveness), run_{NO_RUN, NO_RUN, static_cast<uint16_t>(value), {}} {}
    ~RunMaker() {
      if (run_.first != NO_RUN) liveness_.add(run_);
    }
    RunMaker(const RunMaker&) = delete;
    RunMaker& operator=(const RunMaker&) = delete;

    void add(int position, Lanes lanes) {
      if (lanes.empty()) return;
      if (position == run_.last + 1 && lanes == run_.lanes) {
        run_.last = position;
        return;
      }
      if (run_.first != NO_RUN) liveness_.add(run_);
      run_ = {position, position, run_.value, lanes};
    }

   private:
    Liveness& liveness_;
    Liveness::Run run_;
  };

  void reach(int position) {
    if (at_[position].is_reached()) return;
    reached_.push_back(position);
  }

  // A fixed register may hold an input, which no block writes.
  void find_writers(int value, Span<const ChannelFact> definitions) {
    writers_.fill(state_.is_fixed(value) ? SEVERAL_WRITERS : NO_WRITER);
    for (const ChannelFact& definition : definitions) {
      const int subroutine = subroutine_by_block_id_[definition.block->id()];
      for (int lane : definition.lanes) {
        int& writer = writers_[lane];
        writer = writer == NO_WRITER || writer == subroutine ? subroutine : SEVERAL_WRITERS;
      }
    }
  }

  // A call ends the life, going backwards, of the channels that only its subroutine writes. Any other channel may be
  // written on some paths through the subroutine and survive on the rest.
  Lanes private_channels(int callee) const {
    return Lanes::where([&](int lane) { return writers_[lane] == callee; });
  }

  void spread(int start, Lanes lanes, Returns returns) {
    work_.push_back({start, lanes});
    while (!work_.empty()) {
      const Gain gain = work_.take_last();
      for (int i = first_reader_[gain.position]; i < first_reader_[gain.position + 1]; ++i) {
        const Reader& reader = readers_[i];
        if (reader.returns_only && returns == Returns::IGNORED) continue;
        const Lanes withheld = reader.callee == Reader::NO_CALLEE ? Lanes() : private_channels(reader.callee);
        const int id = reader.position;
        BlockFacts& facts = at_[id];
        const Lanes out = gain.lanes - withheld - facts.live_out;
        if (out.empty()) continue;
        reach(id);
        facts.live_out |= out;
        // What merely survives one call must not seem to be read by all the others.
        if (reader.is_subroutine_entry && returns == Returns::FOLLOWED) continue;
        const Lanes in = out - facts.defined - facts.live_in;
        if (in.empty()) continue;
        facts.live_in |= in;
        work_.push_back({id, in});
      }
    }
  }

  // The blocks whose live-out gathers each block's live-in, but for the channels that a call's subroutine alone
  // writes, grouped by the id of the block.
  void list_readers() {
    for (const Block& block : unit_.blocks()) first_reader_[liveness_.position_of(block) + 1] = count_readers(block);
    for (int position = 0; position < liveness_.block_count(); ++position) {
      first_reader_[position + 1] += first_reader_[position];
    }
    readers_.resize(first_reader_[liveness_.block_count()]);
    Vector<int> next(arena_, first_reader_);
    for (const Block& block : unit_.blocks()) {
      for_each_reader(block, [&](const Block& reader, int callee, bool returns_only) {
        readers_[next[liveness_.position_of(block)]++] = {liveness_.position_of(reader), callee, returns_only,
                                                          reader.is_subroutine_entry()};
      });
    }
  }

  int count_readers(const Block& block) const {
    int count = 0;
    for_each_reader(block, [&](const Block&, int, bool) { ++count; });
    return count;
  }

  template <typename Visitor>
  static void for_each_reader(const Block& block, Visitor visit) {
    for (const Block* before : block.predecessors) {
      if (const CallBlock* call = before->as<CallBlock>()) {
        visit(*call, call->callee->id(), false);
        if (call->callee->exit) visit(*call->callee->exit, Reader::NO_CALLEE, true);
      } else if (!before->as<SubrExitBlock>() && !before->is_exit()) {
        visit(*before, Reader::NO_CALLEE, false);
      }
    }
    if (const SubrEntryBlock* entry = block.as<SubrEntryBlock>()) {
      for (const CallBlock* site : entry->call_sites) visit(*site, Reader::NO_CALLEE, false);
    }
  }

  AllocatorState& state_;
  ShaderUnit& unit_;
  Arena& arena_;
  bool has_calls_ = false;

  Vector<ChannelFact> reads_;
  Vector<ChannelFact> definitions_;
  ChannelSet block_live_;
  ChannelSet block_defined_;
  SparseSet named_;  // the values that the block being summarised names

  Vector<int> subroutine_by_block_id_;
  Liveness liveness_;
  // By the position of a block, and the blocks reached.
  Vector<BlockFacts> at_;
  Vector<int> reached_;
  std::array<int, LANE_COUNT> writers_{};  // of each channel of the value being solved
  Vector<Gain> work_;

  Vector<int> first_reader_;  // by the position of a block, and after the last where they end
  Vector<Reader> readers_;
};

}  // namespace

// Counts the runs of each group and sorts them into place, keeping their order within the group.
template <typename Position>
void Liveness::group_by_position(Vector<int>& runs, Vector<int>& first, Position position_of_run) {
  first.resize(block_count_ + 1, 0);
  for (const Run& run : runs_) ++first[position_of_run(run) + 1];
  for (int position = 0; position < block_count_; ++position) first[position + 1] += first[position];
  runs.resize(runs_.size());
  Vector<int> next(*arena_, first);
  for (int index = 0; index < runs_.size(); ++index) runs[next[position_of_run(runs_[index])]++] = index;
}

void Liveness::finish(int value_count) {
  first_run_.resize(value_count + 1, 0);
  for (const Run& run : runs_) ++first_run_[run.value + 1];
  for (int value = 0; value < value_count; ++value) first_run_[value + 1] += first_run_[value];
  group_by_position(starting_, first_starting_, [](const Run& run) { return run.first; });
  group_by_position(ending_, first_ending_, [](const Run& run) { return run.last; });
}

Liveness compute_component_liveness(AllocatorState& state) { return LivenessSolver(state).run(); }

}  // namespace tessu::compiler
