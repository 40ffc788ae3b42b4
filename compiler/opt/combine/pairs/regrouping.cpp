#include "compiler/opt/combine/pairs/regrouping.h"

#include <array>

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/reader_pairs.h"
#include "compiler/opt/combine/operand_transfer.h"
#include "compiler/opt/combine/pairs/placement.h"
#include "compiler/opt/combine/pairs/sharing.h"

namespace tessu::compiler {
namespace {

constexpr int LEAF_COUNT = 3;

// Two terms to be combined first, and the one that is left.
struct Grouping {
  IrOperand pair[2];
  IrOperand rest;

  bool pair_is_negated() const { return pair[0].negate != pair[1].negate; }
};

// An operation with the same operation as one of its sources:  (a + b) + c.
struct Triple {
  IrInstruction* outer;
  int source;

  IrInstruction& inner() const { return *outer->producer(source); }
  bool is_product() const { return outer->is(Opcode::MUL); }

  bool exists() const {
    return inner().is(outer->opcode()) && is_movable_pair(inner()) && !inner().has_result_modifier();
  }

  bool can_regroup() const {
    const IrOperand reader = read(source);
    return !outer->is_pinned() && inner().has_single_unpinned_use() && !inner().is_partial_write() &&
           !reader.absolute && reader.swizzle.channel_lanes() == outer->written_lanes() &&
           inner().written_lanes().covers(reader.swizzle.components()) && can_read_sources_of(*outer, inner());
  }

  // Leaves `first` and `first` + 1 are the pair. A sum hands its sign to both inner terms, a product to one.
  Grouping grouping(int first) const {
    const IrOperand reader = read(source);
    const IrOperand leaves[LEAF_COUNT] = {
        inner().source(1).read_through(reader),
        inner().source(2).read_through(reader).negated_if(is_product() && reader.negate), read(other_source(source))};
    return {{leaves[first], leaves[(first + 1) % LEAF_COUNT]}, leaves[(first + 2) % LEAF_COUNT]};
  }

  // A product makes up for any difference between the signs of its own pair and those of the shared one.
  void rebind_to_shared_pair(const Grouping& own, IrInstruction& shared) const {
    const bool sign_differs = own.pair_is_negated() != (shared.source(1).negate != shared.source(2).negate);
    outer->set_source(other_source(source), own.rest);
    outer->rebind_source(
        source,
        IrOperand(shared, Swizzle::identity_on(outer->written_lanes())).negated_if(is_product() && sign_differs));
  }

  IrOperand read(int k) const { return outer->source(k).swizzled(Swizzle::identity_on(outer->written_lanes())); }
};

// The two operands deliver the pair in all its lanes, in either order. Signs do not matter to a product.
bool delivers_pair(const IrOperand& a, const IrOperand& b, const Grouping& wanted, bool is_product) {
  const auto delivers = [&](const IrOperand& operand, const IrOperand& leaf) {
    return operand.producer == leaf.producer && operand.swizzle.matches(leaf.swizzle) &&
           operand.absolute == leaf.absolute && (is_product || operand.negate == leaf.negate);
  };
  return (delivers(a, wanted.pair[0]) && delivers(b, wanted.pair[1])) ||
         (delivers(a, wanted.pair[1]) && delivers(b, wanted.pair[0]));
}

// `changing` is regrouped around the pair that `fixed` computes already. These answer the shared pair.
IrInstruction* regroup_one(Triple fixed, Triple changing) {
  IrInstruction& shared = fixed.inner();
  if (!changing.can_regroup() || !shared.written_lanes().covers(changing.outer->written_lanes())) return nullptr;

  for (int first = 0; first < LEAF_COUNT; ++first) {
    const Grouping grouping = changing.grouping(first);
    if (!delivers_pair(shared.source(1), shared.source(2), grouping, fixed.is_product())) continue;
    IrInstruction& place = earliest_place(shared);
    if (!available_at(place, *changing.outer) || !can_read_sources_of(*changing.outer, shared)) return nullptr;
    insert_after(place, shared);
    changing.rebind_to_shared_pair(grouping, shared);
    return &shared;
  }
  return nullptr;
}

// The provider's inner instruction becomes the pair that both have.
IrInstruction* provide_pair(Triple provider, const Grouping& provided, Triple taker, const Grouping& taken) {
  if (!delivers_pair(provided.pair[0], provided.pair[1], taken, provider.is_product())) return nullptr;
  IrInstruction &shared = provider.inner(), &outer = *provider.outer;
  IrInstruction* place = &earliest_place(outer, {provided.pair, 2});
  const auto reaches_taker = [&](const IrOperand& leaf) { return can_read_at(*taker.outer, *leaf.producer, outer); };
  if (!available_at(*place, *taker.outer) || !all_of(provided.pair, reaches_taker)) return nullptr;

  if (place != &shared) insert_after(*place, shared);
  shared.dest.mask = outer.written_lanes();
  for (int k : {1, 2}) shared.set_source(k, provided.pair[k - 1]);
  provider.rebind_to_shared_pair(provided, shared);
  taker.rebind_to_shared_pair(taken, shared);
  return &shared;
}

IrInstruction* regroup_both(Triple a, Triple b) {
  if (!a.can_regroup() || !b.can_regroup()) return nullptr;
  for (int first_of_b = 0; first_of_b < LEAF_COUNT; ++first_of_b) {
    const Grouping of_b = b.grouping(first_of_b);
    for (int first_of_a = 0; first_of_a < LEAF_COUNT; ++first_of_a) {
      const Grouping of_a = a.grouping(first_of_a);
      if (IrInstruction* shared = provide_pair(a, of_a, b, of_b)) return shared;
      if (IrInstruction* shared = provide_pair(b, of_b, a, of_a)) return shared;
    }
  }
  return nullptr;
}

IrInstruction* regroup(Triple own, Triple partner) {
  if (&partner.inner() == own.outer || &partner.inner() == &own.inner()) return nullptr;
  if (IrInstruction* shared = regroup_one(own, partner)) return shared;
  if (IrInstruction* shared = regroup_one(partner, own)) return shared;
  return regroup_both(partner, own);
}

using Leaves = std::array<const IrInstruction*, LEAF_COUNT>;

// What the outer instruction adds besides the inner one, then the inner one's sources.
Leaves leaves_of(Triple triple) {
  return {triple.outer->producer(other_source(triple.source)), triple.inner().producer(1), triple.inner().producer(2)};
}

// Both values stand among the leaves, at two slots.
bool holds_pair(const Leaves& leaves, const IrInstruction* a, const IrInstruction* b) {
  for (int k = 0; k < LEAF_COUNT; ++k) {
    if (leaves[k] == a) return leaves[(k + 1) % LEAF_COUNT] == b || leaves[(k + 2) % LEAF_COUNT] == b;
  }
  return false;
}

// Looks for a partner that shares a pair with `own`. A failed attempt changes nothing, which lets the search skip
// what cannot succeed: found through the leaf at one slot, a partner has a pair in common only where its inner
// instruction reads the leaf of another slot too, and where `own` cannot be regrouped the partner must be.
class PartnerSearch {
 public:
  explicit PartnerSearch(Triple own) : own_(own), leaves_{leaves_of(own)}, own_can_regroup_(own.can_regroup()) {}

  IrInstruction* run() const {
    int shared_leaves = 0;
    for (const IrInstruction* leaf : leaves_) shared_leaves += !leaf->has_single_use();
    if (shared_leaves < 2) return nullptr;
    // Only the pair of the inner instruction is left to share, and a partner would have to read both of its values.
    if (!own_can_regroup_ && (leaves_[1]->has_single_use() || leaves_[2]->has_single_use())) return nullptr;

    for (int slot = 0; slot < LEAF_COUNT; ++slot) {
      if (repeats(slot)) continue;
      if (IrInstruction* shared = through_leaf(slot)) return shared;
    }
    return nullptr;
  }

 private:
  // The same value stands at an earlier slot, and so offers nothing new.
  bool repeats(int slot) const {
    return any_of(from_to(0, slot - 1), [&](int k) { return leaves_[k] == leaves_[slot]; });
  }

  // The leaf's readers are tried in their order, which decides the pair that is shared where several could be. The
  // first few are tried as they come, since a partner is often among them and asking the index costs about as much as
  // the readers that it finds; beyond those, the leaf is much read, and only the readers that the index finds reading
  // another leaf through their other source can pass the first test.
  IrInstruction* through_leaf(int slot) const {
    const IrInstruction& leaf = *leaves_[slot];
    const int tried = min(leaf.use_count(), ReaderPairs::MUCH_READ);
    for (int i = 0; i < tried; ++i) {
      if (IrInstruction* shared = with_user(slot, *leaf.users()[i])) return shared;
    }
    if (tried == leaf.use_count()) return nullptr;

    const IrInstruction* others[LEAF_COUNT - 1];
    int count = 0;
    for (int k = 0; k < LEAF_COUNT; ++k) {
      const auto is_leaf = [&](const IrInstruction* other) { return other == leaves_[k]; };
      if (k != slot && !any_of(Span<const IrInstruction* const>{others, count}, is_leaf)) others[count++] = leaves_[k];
    }
    ReaderPairs& index = *own_.outer->unit().reader_pairs;
    PtrVector<IrInstruction>& users = index.through(leaf, {others, count});
    index.order_as_users(leaf, users, ReaderPairs::Entry::FIRST, tried);
    for (IrInstruction* user : users) {
      if (IrInstruction* shared = with_user(slot, *user)) return shared;
    }
    return nullptr;
  }

  // The user adds the leaf in one source to a sum in the other that is computed after that leaf. What the sources
  // alone can tell is asked first.
  IrInstruction* with_user(int slot, IrInstruction& user) const {
    if ((!own_can_regroup_ && user.is_pinned()) || !user.is(own_.outer->opcode()) || &user == own_.outer ||
        &user == &own_.inner())
      return nullptr;
    const IrInstruction& leaf = *leaves_[slot];
    for (int k : {2, 1}) {
      const IrInstruction* inner = user.producer(k);
      if (user.producer(other_source(k)) != &leaf || !inner || !reads_another_leaf(slot, *inner) ||
          !is_movable_pair(user))
        continue;
      const Triple partner{&user, k};
      if (!partner.exists() || !may_regroup_with(slot, partner) || !available_at(leaf, partner.inner())) continue;
      if (IrInstruction* shared = regroup(own_, partner)) return shared;
    }
    return nullptr;
  }

  bool reads_another_leaf(int slot, const IrInstruction& inner) const {
    for (int k = 0; k < LEAF_COUNT; ++k) {
      if (k != slot && (inner.producer(1) == leaves_[k] || inner.producer(2) == leaves_[k])) return true;
    }
    return false;
  }

  // Judged by the producers of the leaves alone: one of the two has the other's inner pair among its leaves, or both
  // can be regrouped and have a pair in common.
  bool may_regroup_with(int slot, Triple partner) const {
    const Leaves theirs = {leaves_[slot], partner.inner().producer(1), partner.inner().producer(2)};
    if (!own_can_regroup_) return holds_pair(theirs, leaves_[1], leaves_[2]) && partner.can_regroup();
    return holds_pair(leaves_, theirs[1], theirs[2]) || partner.can_regroup();
  }

  Triple own_;
  Leaves leaves_;
  bool own_can_regroup_;
};

}  // namespace

bool reassociate_add_mul(IrInstruction& instruction) {
  if (!is_movable_pair(instruction)) return false;
  for (int k : {1, 2}) {
    const Triple own{&instruction, k};
    if (IrInstruction* shared = own.exists() ? PartnerSearch(own).run() : nullptr) {
      share_add_mul_pairs(*shared);
      return true;
    }
  }
  return false;
}

}  // namespace tessu::compiler
