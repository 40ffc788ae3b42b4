#include "compiler/opt/combine/pairs/regrouping.h"

#include "compiler/core/ir/predicates.h"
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

// A partner adds one of the leaves to a sum that is computed after that leaf.
IrInstruction* regroup_with_a_partner(Triple own) {
  IrInstruction* const leaves[LEAF_COUNT] = {own.outer->producer(other_source(own.source)), own.inner().producer(1),
                                             own.inner().producer(2)};
  int shared_leaves = 0;
  for (const IrInstruction* leaf : leaves) shared_leaves += !leaf->has_single_use();
  if (shared_leaves < 2) return nullptr;

  for (const IrInstruction* leaf : leaves) {
    for (IrInstruction* user : leaf->users()) {
      if (!user->is(own.outer->opcode()) || user == own.outer || user == &own.inner() || !is_movable_pair(*user))
        continue;
      for (int k : {2, 1}) {
        const Triple partner{user, k};
        if (user->producer(other_source(k)) != leaf || !partner.exists() || !available_at(*leaf, partner.inner()))
          continue;
        if (IrInstruction* shared = regroup(own, partner)) return shared;
      }
    }
  }
  return nullptr;
}

}  // namespace

bool reassociate_add_mul(IrInstruction& instruction) {
  if (!is_movable_pair(instruction)) return false;
  for (int k : {1, 2}) {
    const Triple own{&instruction, k};
    if (IrInstruction* shared = own.exists() ? regroup_with_a_partner(own) : nullptr) {
      share_add_mul_pairs(*shared);
      return true;
    }
  }
  return false;
}

}  // namespace tessu::compiler
