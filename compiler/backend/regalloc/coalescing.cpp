#include "compiler/backend/regalloc/coalescing.h"

#include "compiler/backend/regalloc/joined_lists.h"
#include "compiler/backend/regalloc/values/channel_effects.h"
#include "compiler/backend/regalloc/values/interference.h"
#include "compiler/core/flow/block_order.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

using Flag = InstructionFlag;

void split_fixed_partial_write(IrInstruction& write, Lanes kept) {
  const IssueGroup group = issue_group_of(write);
  IrInstruction& move =
      write.unit().new_instruction(Opcode::MOVE, kept, {{*write.merge_producer(), Swizzle::identity_on(kept)}});
  move.number_by_id(write.dest.file == RegisterFile::RT ? RegisterFile::RT : RegisterFile::R);
  move.flags.set(Flag::KEEP_MOVE);
  move.flags.set(Flag::CLAUSE_BOUNDARY,
                 any_of(group, [](const IrInstruction& member) { return member.has(Flag::CLAUSE_BOUNDARY); }));
  insert_before(*group.first, move);
  write.set_merge_source(move);
}

// A write as the graph builder sees it, where it may meet what is live.
struct GroupedWrite {
  const IrInstruction* write = nullptr;
  IrInstruction* group_start = nullptr;
  int copied = NO_VALUE;  // what the write copies, when it is a copy alone in its group
};

struct ValueWrite {
  int value;
  GroupedWrite write;
};

// What a value's writes are, in sum: how many, and whether every one copies the same value.
struct Writes {
  int count = 0;
  int copied = NO_VALUE;  // NO_VALUE when some write copies nothing or something else
};

class Coalescer {
 public:
  Coalescer(AllocatorState& state, const Liveness& liveness)
      : state_(state),
        liveness_(liveness),
        counters_(state.unit.counters),
        limits_(state.unit.compiler().limits),
        writes_(state.unit.scratch()),
        write_lists_(state.unit.scratch()),
        members_(state.unit.scratch()),
        later_members_(state.unit.scratch()),
        group_writes_(state.unit.scratch()),
        waiting_(state.unit.scratch()),
        copiers_(state.unit.scratch()),
        unwritten_(state.unit.scratch()),
        candidates_(state.unit.scratch()),
        listed_(state.unit.scratch(), state.value_count()),
        freed_(state.unit.scratch()),
        doomed_(state.unit.scratch()),
        woken_(state.unit.scratch()) {
    list_writes();
  }

  // Answers whether anything changed.
  bool run_round(const PtrVector<Block>& order) {
    changed_ = false;
    waiting_.reset(state_.value_count());
    for (const Block* block : order) {
      for (const IrInstruction& instruction : block->instructions()) {
        if (state_.value_of(&instruction) == NO_VALUE || state_.is_removed(instruction)) continue;
        if (instruction.is_partial_write()) {
          coalesce_partial_write(instruction);
        } else if (is_plain_move(instruction) && !instruction.has(Flag::KEEP_MOVE)) {
          coalesce_copy(instruction);
        }
        while (!woken_.empty()) retry_copy(*woken_.take_last());
      }
    }
    ++counters_.copy_passes;
    return changed_;
  }

 private:
  // Most steps that the search for an edge that has gone may take, so that a value with many writes costs no more.
  static constexpr int MAX_SEARCH_STEPS = 1024;
  // Members of a merged value whose liveness out of a block is asked one by one before the rest are asked together.
  static constexpr int MEMBERS_ASKED_ALONE = 8;

  void coalesce_partial_write(const IrInstruction& write) {
    const int value = state_.value_of(&write);
    const int earlier = state_.value_of(write.merge_producer());
    if (earlier == NO_VALUE || earlier == value || !can_merge(value, earlier)) return;
    merge(value, earlier);
    changed_ = true;
  }

  void coalesce_copy(const IrInstruction& copy) {
    const int value = state_.value_of(&copy);
    const int source = state_.value_of(copy.producer(1));
    if (source == NO_VALUE || remove_copy(copy, value, source)) return;
    if (!state_.is_fixed(value) && same_class(value, source)) state_.nodes[value].partners.push_unique(source);
    if (may_remove(copy) && same_class(value, source)) {
      waiting_.add(value, &copy);
      waiting_.add(source, &copy);
    }
  }

  // A refused copy whose values have lost an edge since, which the next round would take.
  void retry_copy(const IrInstruction& copy) {
    if (!state_.is_removed(copy)) remove_copy(copy, state_.value_of(&copy), state_.value_of(copy.producer(1)));
  }

  bool remove_copy(const IrInstruction& copy, int value, int source) {
    if (!may_remove(copy) || (value != source && !can_merge(value, source))) return false;
    if (channels_written(state_, copy)) forget_write(value);
    state_.remove_copy(copy);
    find_freed_neighbours(value, source);
    merge(value, source);
    const int merged = state_.find(value);
    for (int neighbour : freed_) {
      state_.graph.remove_interference(merged, neighbour);
      wake_copies_between(merged, neighbour);
    }
    for (const IrInstruction* doomed : doomed_) remove_copy_within(*doomed);
    ++counters_.removed_copies;
    changed_ = true;
    return true;
  }

  // The graph's rows are those of the values as merged at the start of the round, merged since by uniting them. That is
  // true of every edge but those that a removed copy took away. Copies of one value interfere with each other, and with
  // the value's own earlier copies, while they are apart, for each is written while the other is live, and the graph
  // builder excuses only the very value copied. Once they are merged, the union keeps such edges, though a new graph
  // would not: the removed copy's write has gone, and the other writes now copy the merged value.
  //
  // An edge joins a write of one end to a time when the other is live, or two writes of one issue group. So an edge of
  // the merged value goes when the neighbour's every write copies the merged value, and each of the two values that
  // had the edge has no write left that can meet the neighbour. Without this, each round frees one more copy of such a
  // set, and a chain of them takes a round, and a new graph, for each of its links.
  //
  // Only a value that copies nothing else can lose an edge so, and the neighbours of the two are asked in the order of
  // their numbers, first those of the value and then those of the source alone.
  void find_freed_neighbours(int value, int source) {
    freed_.clear();
    doomed_.clear();
    if (value == source || state_.is_fixed(value) || state_.is_fixed(source)) return;
    list_candidates(value, source);
    const InterferenceGraph& graph = state_.graph;
    for (int neighbour : candidates_) {
      if (neighbour != source && graph.interferes(value, neighbour) && is_freed(neighbour, value, source)) {
        freed_.push_back(neighbour);
      }
    }
    for (int neighbour : candidates_) {
      const bool seen = graph.interferes(value, neighbour);
      if (neighbour != value && graph.interferes(source, neighbour) && !seen && is_freed(neighbour, value, source)) {
        freed_.push_back(neighbour);
      }
    }
  }

  // The values that pass only_copies(candidate, value, source), by increasing number. An entry leaves its list once
  // its value is listed through another entry or no longer fits: then another entry of its value waits where it fits.
  void list_candidates(int value, int source) {
    candidates_.clear();
    const auto spent = [&](int entry, bool written) {
      const int candidate = state_.find(entry);
      if (state_.is_fixed(candidate) || listed_.test(candidate) || (writes_[candidate].count > 0) != written ||
          !only_copies(candidate, value, source)) {
        return true;
      }
      listed_.set(candidate);
      candidates_.push_back(candidate);
      return false;
    };
    for (const int copied : {value, source}) {
      copiers_.all_of_dropping(
          copied, [&](int entry) { return spent(entry, true); }, [](int) { return true; });
    }
    unwritten_.remove_if([&](int entry) { return spent(entry, false); });
    for (const int candidate : candidates_) listed_.reset(candidate);
    candidates_.sort([](int a, int b) { return a < b; });
  }

  // A copy within the merged value, which would otherwise wait for its turn in the round. The freed edges may have
  // counted on its going.
  void remove_copy_within(const IrInstruction& copy) {
    if (state_.is_removed(copy)) return;
    if (channels_written(state_, copy)) forget_write(state_.value_of(&copy));
    state_.remove_copy(copy);
    ++counters_.removed_copies;
  }

  bool is_freed(int neighbour, int value, int source) {
    const auto gives_no_edge = [&](int end) {
      return !state_.graph.interferes(end, neighbour) || only_copies(end, neighbour, neighbour) ||
             meets_no_write(end, neighbour, value, source);
    };
    return !state_.is_fixed(neighbour) && only_copies(neighbour, value, source) && gives_no_edge(value) &&
           gives_no_edge(source);
  }

  // Whether each write of the value is alone in its group and copies the one or the other.
  bool only_copies(int value, int one, int other) {
    const Writes& writes = writes_[value];
    if (writes.count == 0) return true;
    if (writes.copied == NO_VALUE) return false;
    const int copied = state_.find(writes.copied);
    return copied == one || copied == other;
  }

  // Whether no write of the value can meet the other live: each copies it, or goes with the merge of the two values
  // as a copy of one into the other, or the other is not read after it in its block before being written over, nor
  // is live out of the block. A read in the write's own group counts.
  bool meets_no_write(int value, int other, int merging, int into) {
    int steps = MAX_SEARCH_STEPS;
    const auto removed = [&](const GroupedWrite& write) { return state_.is_removed(*write.write); };
    return write_lists_.all_of_dropping(value, removed, [&](const GroupedWrite& write) {
      const int copied = write.copied == NO_VALUE ? NO_VALUE : state_.find(write.copied);
      if (copied == other) return true;
      if ((copied == merging || copied == into) && goes_too(*write.write)) return true;
      return !may_be_live_after(write, other, steps);
    });
  }

  bool goes_too(const IrInstruction& copy) {
    if (copy.has(Flag::KEEP_MOVE) || !may_remove(copy, doomed_.size() + 1)) return false;
    doomed_.push_back(&copy);
    return true;
  }

  bool may_be_live_after(const GroupedWrite& write, int value, int& steps) {
    const Block& block = *write.write->block();
    Lanes open = ALL_LANES;  // those that no write after the write's has yet given a new value
    for (IrInstruction* start = write.group_start; start != &block.end_marker();) {
      const IssueGroup group = issue_group_of(*start);
      for (const IrInstruction& member : group) {
        if (--steps < 0 || reads(member, value)) return true;
      }
      // The write's own group writes at the same time as the write, and hides nothing from it.
      for (const IrInstruction& member : group) {
        const ChannelWrite later = channels_written(state_, member);
        if (later.value == value && start != write.group_start) open = open - later.defined();
      }
      if (open.empty()) return false;
      start = group.last->next();
    }
    // A step for each member, as though each were looked up alone. The first few are, for one of them is most often
    // live; the rest are asked together once the steps allow them all.
    list_members();
    int asked = 0;
    later_members_.clear();
    const bool first_not_live = members_.all_of(value, [&](int member) {
      if (asked == MEMBERS_ASKED_ALONE) {
        later_members_.push_back(member);
        return true;
      }
      ++asked;
      return asked <= steps && !liveness_.live_out_of(block, member).overlaps(open);
    });
    if (!first_not_live || members_.count(value) > steps) return true;
    steps -= members_.count(value);
    if (later_members_.empty()) return false;
    return liveness_.any_live_out(block, later_members_, open);
  }

  bool reads(const IrInstruction& reader, int value) {
    return any_of(reader.all_sources(),
                  [&](const IrOperand& source) { return state_.value_of(source.producer) == value; });
  }

  // The lists follow the merges from then on. The members are listed when first needed.
  void list_writes() {
    writes_.resize(state_.value_count());
    write_lists_.reset(state_.value_count());
    for (const Block& block : state_.unit.blocks()) {
      for_each_issue_group(block, [&](IssueGroup group) { list_writes(group); });
    }
    list_copiers();
  }

  void list_writes(IssueGroup group) {
    group_writes_.clear();
    for (const IrInstruction& member : group) {
      if (const ChannelWrite write = channels_written(state_, member)) {
        group_writes_.push_back({write.value, {&member, group.first, NO_VALUE}});
      }
    }
    for (auto& [value, write] : group_writes_) {
      if (group_writes_.size() == 1 && is_plain_full_move(*write.write)) {
        write.copied = state_.value_of(write.write->producer(1));
      }
      write_lists_.add(value, write);
      writes_[value] = combined(writes_[value], {1, write.copied});
    }
  }

  void list_copiers() {
    copiers_.reset(state_.value_count());
    for (int value = 0; value < state_.value_count(); ++value) {
      const Writes& writes = writes_[value];
      if (writes.count == 0) {
        unwritten_.push_back(value);
      } else if (writes.copied != NO_VALUE) {
        copiers_.add(state_.find(writes.copied), value);
      }
    }
  }

  void list_members() {
    if (members_listed_) return;
    members_.reset(state_.value_count());
    for (int value = 0; value < state_.value_count(); ++value) members_.add(state_.find(value), value);
    members_listed_ = true;
  }

  // The removed copy is no longer one of the value's writes. What the others copy stays true.
  void forget_write(int value) {
    Writes& writes = writes_[value];
    if (--writes.count > 0) return;
    writes.copied = NO_VALUE;
    unwritten_.push_back(value);
  }

  void merge(int a, int b) {
    if (a == b) return;
    const Writes both = combined(writes_[a], writes_[b]);
    state_.merge(a, b);
    const int survivor = state_.find(a);
    const int other = survivor == a ? b : a;
    writes_[survivor] = both;
    write_lists_.join(survivor, other);
    copiers_.join(survivor, other);
    if (members_listed_) members_.join(survivor, other);
    waiting_.join(survivor, other);
  }

  Writes combined(const Writes& a, const Writes& b) {
    if (a.count == 0) return b;
    if (b.count == 0) return a;
    const bool same = a.copied != NO_VALUE && b.copied != NO_VALUE && state_.find(a.copied) == state_.find(b.copied);
    return {a.count + b.count, same ? a.copied : NO_VALUE};
  }

  void wake_copies_between(int a, int b) {
    const int fewer = waiting_.count(a) < waiting_.count(b) ? a : b;
    const int other = fewer == a ? b : a;
    waiting_.all_of(fewer, [&](const IrInstruction* copy) {
      if (state_.is_removed(*copy)) return true;
      const int value = state_.value_of(copy);
      const int source = state_.value_of(copy->producer(1));
      if ((value == fewer && source == other) || (value == other && source == fewer)) woken_.push_back(copy);
      return true;
    });
  }

  // With so many others removed first.
  bool may_remove(const IrInstruction& copy, int before = 0) const {
    return limits_.copy_pass_limit >= 1 && counters_.removed_copies + before < limits_.removed_copy_limit &&
           !feeds_previous_scalar(copy);
  }

  bool can_merge(int a, int b) const {
    return same_class(a, b) && !state_.graph.interferes(a, b) && !is_set_aside(min(a, b)) &&
           !(is_placed(a) && is_placed(b)) && (!state_.is_retry || briggs_test(a, b));
  }

  bool same_class(int a, int b) const { return state_.nodes[a].register_class == state_.nodes[b].register_class; }

  // Such a register is also written through an index, of which liveness knows nothing.
  bool is_set_aside(int value) const {
    return state_.is_fixed(value) && !state_.unit.physical.is_allocatable(state_.nodes[value].value_register);
  }

  bool is_placed(int value) const { return state_.is_fixed(value) || state_.nodes[value].in_group; }

  // Once registers have run out, a merge must leave a node that is sure to find one.
  bool briggs_test(int a, int b) const {
    return state_.graph.degree(a) + state_.graph.degree(b) < state_.unit.target().registers.general_register_count;
  }

  AllocatorState& state_;
  const Liveness& liveness_;
  RewriteCounters& counters_;
  const CompilerLimits& limits_;
  Vector<Writes> writes_;  // by value, for the values that nothing has been merged into; so are the lists
  JoinedLists<GroupedWrite> write_lists_;
  JoinedLists<int> members_;
  Vector<int> later_members_;
  bool members_listed_ = false;
  Vector<ValueWrite> group_writes_;
  JoinedLists<const IrInstruction*> waiting_;  // the copies that the round has refused, under each of their values
  // The values that may lose an edge when a copy goes, as in only_copies: under each value those whose every write
  // copied it when they were listed, and those with no write. Entries are checked again as they are read.
  JoinedLists<int> copiers_;
  Vector<int> unwritten_;
  Vector<int> candidates_;
  BitSet listed_;
  Vector<int> freed_;
  PtrVector<const IrInstruction> doomed_;  // copies that the freed edges count on removing
  PtrVector<const IrInstruction> woken_;
  bool changed_ = false;
};

// The wait for earlier fetches passes to the rest of the copy's group, or else to whatever is encoded next.
void hand_on_clause_mark(IrInstruction& copy) {
  Block& block = *copy.block();
  for (IrInstruction* heir = issue_group_of(copy).first; heir != &block.end_marker(); heir = heir->next()) {
    if (heir != &copy && !heir->has(Flag::NOT_ENCODED)) return heir->flags.set(Flag::CLAUSE_BOUNDARY);
  }
  if (const CallBlock* call = block.as<CallBlock>()) call->callee->flags.set(BlockFlag::BEGINS_CLAUSE);
  for (Block* next : block.successors) next->flags.set(BlockFlag::BEGINS_CLAUSE);
}

}  // namespace

void split_fixed_partial_writes(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& write) {
    const IrInstruction* const earlier = write.merge_producer();
    if (!earlier || !writes_fixed_temporary(*earlier) || !writes_fixed_temporary(write)) return;
    if (earlier->dest.number == write.dest.number || is_local_source(write, write.total_sources())) return;
    if (const Lanes kept = kept_channels(write); !kept.empty()) split_fixed_partial_write(write, kept);
  });
}

void coalesce_copies(AllocatorState& state, const Liveness& liveness) {
  ShaderUnit& unit = state.unit;
  const PtrVector<Block> order = sort_blocks_by_weight(unit);
  Coalescer coalescer(state, liveness);

  build_interference_graph(state, liveness);
  while (coalescer.run_round(order)) {
    build_interference_graph(state, liveness);
    if (unit.counters.copy_passes >= unit.compiler().limits.copy_pass_limit) return;
  }
}

void erase_removed_copies(const AllocatorState& state) {
  for_each_instruction(state.unit, [&](IrInstruction& copy) {
    if (!state.is_removed(copy)) return;
    if (copy.has(Flag::CLAUSE_BOUNDARY)) hand_on_clause_mark(copy);
    copy.replace_all_uses_with(*copy.producer(1));
    copy.erase();
  });
}

}  // namespace tessu::compiler
