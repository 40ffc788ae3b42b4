/*
 * Merges pairs of channelwise instructions of the same shape into one instruction that does the
 * work of both. Candidates are collected once; then each round applies the one with the best score
 * and remakes the rest, since a merge changes instructions, lanes and maps that they refer to.
 * Where the halves read different producers, a candidate holds indices into a shared pool of
 * LaneMaps, whose reference counts feed the score. Those indices are stale from the end of
 * apply_pack until renew_candidates has run.
 */
#include "compiler/opt/packing/pack_vectors.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/opt/combine/operand_transfer.h"
#include "compiler/opt/combine/pairs/placement.h"
#include "compiler/opt/packing/lane_assignment.h"
#include "compiler/opt/packing/lane_map.h"

namespace tessu::compiler {
namespace {

// Bounds on the work: pairs are tried in quadratic number, and 46 vectors already make 1035 of
// them.
constexpr int MOST_PAIRS_EXAMINED = 1024;
constexpr int MOST_CANDIDATES_SCORED = 128;
constexpr int MOST_MERGES = 24;

// A merge that needs one new gather breaks even at 8 sharers: 1000 + 8 * 250 - 3000 = 0, which is
// still above REFUSED. With 7 the score is -250 and the pair is left alone.
constexpr int SCORE_OF_A_MERGE = 1000;
constexpr int COST_OF_A_GATHER = 3000;
constexpr int SCORE_PER_SHARER = 250;
constexpr int REFUSED = -1;

constexpr int MOST_SOURCES = 5;
constexpr int MERGE_SOURCE = 0;
constexpr int NO_MAP = -1;

struct Half {
  IrInstruction* instruction;
  LaneRemap remap;

  IrInstruction* operator->() const { return instruction; }
};

struct PackCandidate {
  Half first;
  Half second;
  bool first_survives = true;
  // By source, with the merge source in place of source 0: an index into the pool.
  int16_t maps[MOST_SOURCES + 1] = {NO_MAP, NO_MAP, NO_MAP, NO_MAP, NO_MAP, NO_MAP};

  const Half& survivor() const { return first_survives ? first : second; }
  const Half& removed() const { return first_survives ? second : first; }
};

bool is_packable(const IrInstruction& i) {
  return !i.is(OpcodeCategory::COPY) && is_ordinary_value(i) && i.source_count() <= MOST_SOURCES &&
         all_sources_defined(i);
}

// Saturation, scale, immediate and source modifiers belong to the whole instruction and not to a
// lane, so two halves that differ in one of them cannot share it.
bool have_same_shape(const IrInstruction& a, const IrInstruction& b) {
  return b.is(a.opcode()) && is_packable(a) && is_packable(b) && a.saturate == b.saturate &&
         a.output_scale == b.output_scale && a.immediate == b.immediate &&
         (!is_placement_restricted(a) || a.block() == b.block()) &&
         all_of(a.source_indices(), [&](int k) { return a.source(k).has_modifiers_of(b.source(k)); });
}

bool reads(const IrInstruction& reader, const IrInstruction& value) {
  return any_of(reader.sources(), [&](const IrOperand& source) { return source.producer == &value; });
}

// The other's work can be done at the host's place.
bool can_absorb(const IrInstruction& host, const IrInstruction& other) {
  if (reads(other, host) || reads(host, other) || !can_read_sources_of(host, other)) return false;
  // If the host comes first, the other's work moves up, and its sources must be ready there; its
  // users still come later. If the host comes second, the work moves down, and it is the users
  // that must not come before the host. When neither dominates the other, the answer is false.
  if (instruction_dominates(host, other)) {
    return all_of(other.all_sources(),
                  [&](const IrOperand& source) { return instruction_dominates(*source.producer, host); });
  }
  return instruction_dominates(other, host) &&
         all_of(other.users(), [&](const IrInstruction* user) { return instruction_dominates(host, *user); });
}

bool has_merge_user(const IrInstruction& value, const IrInstruction& partner) {
  return any_of(value.users(), [&](const IrInstruction* user) {
    return user->is_phi() || (user != &partner && user->merge_producer() == &value);
  });
}

// Gathering adds a float zero, through a mix that stands wherever the two values do. A mix is no instruction of the
// machine but a part of its reader's operand, so the target must be able to name the zero there.
bool can_gather(const IrInstruction& reader, const IrInstruction& value, Lanes channels) {
  // The value passes through a float add, which need not keep the bits of an integer, so readers
  // that handle integers are turned away.
  return reader.unit().target().accepts_enc_constant(bits_of(0.0f)) && !handles_integers(reader) && !channels.empty() &&
         !is_mix_or_group(value) && regfile_index_kind(value.dest.file) == IndexKind::NONE;
}

class VectorPacker {
 public:
  explicit VectorPacker(ShaderUnit& unit) : unit_(unit), pool_(unit.scratch()), candidates_(unit.scratch()) {}

  void run() {
    collect_candidates();
    for (int merges = 0; merges < MOST_MERGES; ++merges) {
      const std::optional<int> best = choose_best();
      if (!best) return;
      // Copied, because drop_candidate puts another candidate in its slot.
      const PackCandidate chosen = candidates_[*best];
      drop_candidate(*best);
      apply_pack(chosen);
      renew_candidates(*chosen.survivor().instruction, *chosen.removed().instruction);
    }
  }

 private:
  void collect_candidates() {
    PtrVector<IrInstruction> vectors(unit_.scratch());
    for_each_instruction(unit_, [&](IrInstruction& instruction) {
      if (instruction.info().is_channelwise()) vectors.push_back(&instruction);
    });
    int examined = 0;
    for (int i = 0; i < vectors.size(); ++i) {
      for (int k = i + 1; k < vectors.size(); ++k) {
        if (++examined > MOST_PAIRS_EXAMINED) return;
        if (const auto candidate = make_candidate(*vectors[i], *vectors[k])) candidates_.push_back(*candidate);
      }
    }
  }

  std::optional<PackCandidate> make_candidate(IrInstruction& a, IrInstruction& b) {
    const std::optional<LaneAssignment> lanes = &a != &b && have_same_shape(a, b) ? assign_lanes(a, b) : std::nullopt;
    if (!lanes) return std::nullopt;
    // The first instruction is preferred as host; the second is tried only when the first cannot
    // take over the work.
    PackCandidate candidate{{&a, lanes->first}, {&b, lanes->second}, can_absorb(a, b)};
    if (!candidate.first_survives && !can_absorb(b, a)) return std::nullopt;

    std::optional<LaneMap> maps[MOST_SOURCES + 1];
    IrInstruction *below_a = a.merge_producer(), *below_b = b.merge_producer();
    // A map for the merge source is needed only when both halves hand on lanes of different values
    // from outside the pair. The simpler cases are left to join_merge_sources.
    if (below_a && below_b && below_a != below_b && below_a != &b && below_b != &a) {
      const auto add = [&](const IrInstruction& write, LaneMap& map) {
        return can_gather(write, *write.merge_producer(), carried_lanes(write)) &&
               map.add_channels_in_place(*write.merge_producer(), carried_lanes(write));
      };
      LaneMap& map = maps[MERGE_SOURCE].emplace();
      if (!add(a, map) || !add(b, map)) return std::nullopt;
    }
    for (int k : a.source_indices()) {
      // Two selections from one producer fit in one swizzle, so no gather is needed.
      if (a.producer(k) == b.producer(k)) continue;
      const auto add = [&](const IrInstruction& reader, LaneMap& map) {
        const Lanes channels = reader.source(k).swizzle.components(reader.written_lanes());
        return can_gather(reader, *reader.producer(k), channels) && map.add_channels(*reader.producer(k), channels);
      };
      LaneMap& map = maps[k].emplace();
      if (!add(a, map) || !add(b, map)) return std::nullopt;
    }

    // The pool is touched only once every source has passed, so a rejected pair leaves no
    // references behind to raise the score of others.
    for (int k : from_to(0, MOST_SOURCES)) {
      if (!maps[k]) continue;
      candidate.maps[k] =
          static_cast<int16_t>(find_or_add(*maps[k], k == MERGE_SOURCE, *candidate.survivor().instruction));
      ++pool_[candidate.maps[k]].references;
    }
    return candidate;
  }

  // The maps that are built come first in the pool.
  int find_or_add(const LaneMap& wanted, bool in_place, const IrInstruction& reader) {
    for (int i = 0; i < pool_.size(); ++i) {
      const LaneMap& map = pool_[i];
      // A map that is already built may serve with more channels than wanted, in any position,
      // since redirect finds them. A merge source takes its lanes by identity, so there the
      // positions must match exactly.
      const bool serves = map == wanted || (map.instruction && !in_place && map.holds(wanted));
      if (serves && (!map.instruction || available_at(*map.instruction, reader))) return i;
    }
    pool_.push_back(wanted);
    return pool_.size() - 1;
  }

  int score(const PackCandidate& candidate) const {
    const IrInstruction &a = *candidate.first.instruction, &b = *candidate.second.instruction;
    const bool has_lone_w = a.written_lanes().single() == W || b.written_lanes().single() == W;
    if (has_lone_w && unit_.option_enabled(Option::SEPARATE_W_CHANNEL)) return REFUSED;
    if (has_merge_user(a, b) && has_merge_user(b, a)) return REFUSED;

    int gathers = 0, fewest_sharers = 0;
    for (int index : candidate.maps) {
      // Maps that are already built cost nothing more. Among the new ones the least shared sets
      // the bonus, so a popular gather cannot pay for one that hardly anyone else would use.
      if (index == NO_MAP || pool_[index].instruction) continue;
      fewest_sharers = ++gathers == 1 ? pool_[index].references : min(fewest_sharers, pool_[index].references);
    }
    return SCORE_OF_A_MERGE + SCORE_PER_SHARER * fewest_sharers - COST_OF_A_GATHER * gathers;
  }

  std::optional<int> choose_best() const {
    std::optional<int> best;
    int best_score = REFUSED;
    for (int i = 0; i < min(candidates_.size(), MOST_CANDIDATES_SCORED); ++i) {
      const int current = score(candidates_[i]);
      // Starting from REFUSED, this skips refused pairs and negative scores alike, and among
      // equals the earliest candidate wins.
      if (current <= best_score) continue;
      best = i;
      best_score = current;
    }
    return best;
  }

  const LaneMap* built_map(const PackCandidate& candidate, int k) {
    if (candidate.maps[k] == NO_MAP) return nullptr;
    LaneMap& map = pool_[candidate.maps[k]];
    // Built only now that a merge is certain to use it. Later candidates can then find it in the
    // pool for free.
    if (!map.instruction) map.build(*candidate.survivor().instruction);
    return &map;
  }

  void join_source(const PackCandidate& candidate, int k) {
    const LaneMap* map = built_map(candidate, k);
    const auto selectors = [&](const Half& half) {
      return move_lanes(map ? map->redirect(half->source(k)) : half->source(k).swizzle, half->written_lanes(),
                        half.remap);
    };
    const Half& survivor = candidate.survivor();
    // If the survivor computes x from p.y, and the removed half's x, now y, comes from p.z, the
    // joint operand is p.yz. The producer is set last, because redirect looks channels up by the
    // old one.
    survivor->set_swizzle(k, selectors(survivor).filled_from(selectors(candidate.removed())));
    if (map) survivor->set_producer(k, map->instruction);
  }

  void join_merge_sources(const PackCandidate& candidate) {
    const LaneMap* map = built_map(candidate, MERGE_SOURCE);
    IrInstruction* below = nullptr;
    Lanes carried;
    for (const Half& half : {candidate.first, candidate.second}) {
      // Lanes handed on from within the pair are computed by the joint instruction, so they need
      // no merge source.
      if (is_one_of(half->merge_producer(), nullptr, candidate.first.instruction, candidate.second.instruction))
        continue;
      below = map ? map->instruction : half->merge_producer();
      carried |= carried_lanes(*half.instruction);
    }
    if (!below) return candidate.survivor()->remove_merge_source();
    candidate.survivor()->set_merge_source({*below, Swizzle::identity_on(carried)});
  }

  void apply_pack(const PackCandidate& candidate) {
    const Half &survivor = candidate.survivor(), &removed = candidate.removed();
    // Sources are joined while both masks are still the old ones, since the selectors are picked
    // by the lanes that each half wrote before the merge.
    for (int k : survivor->source_indices()) join_source(candidate, k);
    join_merge_sources(candidate);
    survivor->dest.mask =
        move_lanes(survivor->written_lanes(), survivor.remap) | move_lanes(removed->written_lanes(), removed.remap);
    inherit_pin(*survivor.instruction, *removed.instruction);

    PtrVector<IrInstruction> moved(unit_.scratch());
    // Both sets of readers are remapped before the uses are replaced. Afterwards, readers of the
    // two halves could no longer be told apart, and each half has a remap of its own.
    remap_users(*survivor.instruction, survivor.remap, *removed.instruction, moved);
    remap_users(*removed.instruction, removed.remap, *survivor.instruction, moved);
    removed->replace_all_uses_with(*survivor.instruction);
    removed->erase();

    // A map names channels, so it says nothing more about a value whose lanes have moved.
    pool_.remove_if([&](const LaneMap& map) {
      // Unbuilt maps go as well: renewing the candidates adds them again, with references counted
      // afresh.
      return !map.instruction || any_of(moved, [&](const IrInstruction* value) { return map.reads(*value); });
    });
  }

  void renew_candidates(IrInstruction& survivor, const IrInstruction& removed) {
    // The removed instruction is already erased, so only its address is compared. A pair whose
    // halves have become the same instruction is turned down by make_candidate.
    const auto current = [&](const Half& half) -> IrInstruction& {
      return half.instruction == &removed ? survivor : *half.instruction;
    };
    for (int i = 0; i < candidates_.size();) {
      if (const auto renewed = make_candidate(current(candidates_[i].first), current(candidates_[i].second))) {
        candidates_[i++] = *renewed;
      } else {
        // The last candidate moves into this slot, so i stays where it is.
        drop_candidate(i);
      }
    }
  }

  void drop_candidate(int i) {
    candidates_[i] = candidates_.back();
    candidates_.take_last();
  }

  ShaderUnit& unit_;
  Vector<LaneMap> pool_;
  Vector<PackCandidate> candidates_;
};

}  // namespace

void pack_vectors(ShaderUnit& unit) { VectorPacker(unit).run(); }

}  // namespace tessu::compiler
