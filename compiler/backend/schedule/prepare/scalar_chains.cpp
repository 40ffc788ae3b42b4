/*
 * Looks in each block for trees of adds or multiplies in which several vector operations each take
 * a broadcast operand. links_of gathers such a tree from its root, ScalarTree combines the
 * broadcast operands in lane w just before the root, and bypass takes the vector links out that
 * are no longer needed. A block is worked on one chain at a time, and its load is measured again
 * before each, so the work stops as soon as the vector unit is no longer the limit.
 */
#include "compiler/backend/schedule/prepare/scalar_chains.h"

#include "compiler/backend/schedule/model/issue_model.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/opt/combine/chains.h"

namespace tessu::compiler {
namespace {

constexpr Swizzle BROADCAST_W = Swizzle::replicate(W);
constexpr Swizzle ONLY_W("___w");

// A multiply-add ends a chain of multiplies: a * b + c, with a or b a product.
bool is_chain_operation(const IrInstruction& i) {
  return i.is(Opcode::ADD, Opcode::MUL, Opcode::MAD) && !i.is_pinned() && !i.has_extra_sources() &&
         all_sources_defined(i);
}

// Only the factors of a multiply-add belong to the chain, so it counts as a multiply. The addend
// stays where it is.
Opcode chain_opcode(const IrInstruction& i) { return i.is(Opcode::MAD) ? Opcode::MUL : i.opcode(); }

// A vector that only the next operation of its chain sees.
bool is_inner_link(const IrInstruction& link) {
  // Regrouping changes or removes what a link computes, so nobody but its one reader may see the
  // value. A scaled product can join, as the scale moves freely among factors. A scaled or
  // absolute sum cannot: 2 * (a + b) + c is not 2 * (a + b + c), and |a + b| is not |a| + |b|.
  if (!is_chain_operation(link) || link.is(Opcode::MAD) || !link.has_single_use() || link.saturate ||
      link.is_partial_write() || link.is_root() || link.written_lanes().count() == 1 || writes_constant_channel(link) ||
      updates_special_register_in_place(link)) {
    return false;
  }
  const IrInstruction& user = *link.users().front();
  const IrOperand& reader = user.source(source_reading(user, link));
  return chain_opcode(user) == link.opcode() && is_chain_operation(user) && user.block() == link.block() &&
         reader.producer == &link && reader.swizzle.is_identity() &&
         link.written_lanes().covers(reader.swizzle.used_lanes()) &&
         (link.is(Opcode::MUL) || (!reader.absolute && link.output_scale == 0));
}

bool is_broadcast(const IrInstruction& link, int k) {
  return link.source(k).swizzle.replicated_selector() >= 0 && !is_inner_link(*link.producer(k));
}

// Expects at least one broadcast operand. When both are, source 1 goes into the scalar tree and
// source 2 stays as the operand that bypass hands on.
int broadcast_source(const IrInstruction& link) { return is_broadcast(link, 1) ? 1 : 2; }

// Readers come before their producers.
PtrVector<IrInstruction> links_of(IrInstruction& root) {
  PtrVector<IrInstruction> links(root.unit().scratch()), pending(root.unit().scratch());
  for (pending.push_back(&root); !pending.empty();) {
    const IrInstruction& link = *links.push_back(pending.take_last());
    for (int k : {1, 2}) {
      if (is_inner_link(*link.producer(k))) pending.push_back(link.producer(k));
    }
  }
  return links;
}

// |a * b| = |a| * |b| and -(a + b) = -a - b, so that every operand means the same wherever in the chain it stands.
void distribute_modifiers(IrInstruction& link) {
  // Called for readers before their producers, so a modifier that moves onto a link's sources can
  // move on from there to the next link down. A minus on a product stays at the read, since on
  // both factors it would cancel itself out.
  IrInstruction& user = *link.users().front();
  const int k = source_reading(user, link);
  const bool absolute = user.source(k).absolute, negate = user.source(k).negate && link.is(Opcode::ADD);
  for (int i : {1, 2}) link.set_source(i, (absolute ? link.source(i).abs() : link.source(i)).negated_if(negate));
  user.set_absolute(k, false);
  if (negate) user.set_negate(k, false);
}

// Combines operands in lane w ahead of the root, as a balanced tree whose instructions share out an output scale.
class ScalarTree {
 public:
  ScalarTree(IrInstruction& root, int scale) : root_(root), scale_(scale), queue_(root.unit().scratch()) {}

  IrOperand build(const PtrVector<IrInstruction>& links) {
    const auto operand = [&](int i) {
      const IrOperand& source = links[i]->source(broadcast_source(*links[i]));
      return source.with_swizzle(SWIZZLE_NONE.with(W, source.swizzle.replicated_selector()));
    };
    // Operands pair up from the far end of the chain, then the results pair up in the order they
    // were made. Five operands give 3 with 4, 1 with 2, the first result with 0, and at last the
    // two that are left: four steps.
    for (int i = links.size() - 2; i >= 0; i -= 2) combine(operand(i), operand(i + 1));

    int unread = 0;
    if (links.size() % 2 != 0) combine({*queue_[unread++], ONLY_W}, operand(0));
    for (; unread + 1 < queue_.size(); unread += 2) combine({*queue_[unread], ONLY_W}, {*queue_[unread + 1], ONLY_W});
    return {*queue_.back(), BROADCAST_W};
  }

 private:
  void combine(const IrOperand& a, const IrOperand& b) {
    const TargetLimits& limits = root_.unit().target().limits;
    IrInstruction& step =
        insert_before(root_, root_.unit().new_instruction(chain_opcode(root_), Lanes::only(W), {a, b}));
    // Each step takes as much of the remaining scale as its range allows. With a range of -2 to 2,
    // a scale of 3 becomes 2 on the first step and 1 on the second.
    step.output_scale = static_cast<int8_t>(max(limits.literal_range_low, min(scale_, limits.literal_range_high)));
    scale_ -= step.output_scale;
    queue_.push_back(&step);
  }

  IrInstruction& root_;
  int scale_;
  PtrVector<IrInstruction> queue_;
};

void bypass(IrInstruction& link, int broadcast) {
  IrInstruction& user = *link.users().front();
  const int k = source_reading(user, link);
  // The sources are 1 and 2, so 3 - broadcast is the other one. Reading it through the old source
  // keeps a minus that the reader put on the link.
  user.set_source(k, link.source(3 - broadcast).read_through(user.source(k)));
  link.erase();
}

bool regroup_scalar_chain(IrInstruction& root) {
  const PtrVector<IrInstruction> links = links_of(root);
  PtrVector<IrInstruction> collected(root.unit().scratch());
  Vector<int> broadcasts(root.unit().scratch());
  int mixed_links = 0, scale = 0;
  for (IrInstruction* link : links) {
    if (!is_broadcast(*link, 1) && !is_broadcast(*link, 2)) continue;
    collected.push_back(link);
    broadcasts.push_back(broadcast_source(*link));
    mixed_links += is_broadcast(*link, 1) != is_broadcast(*link, 2);
    // The root survives and keeps its own scale, so only the scales of the links that disappear
    // have to be carried by the tree.
    if (link != &root) scale += link->output_scale;
  }
  const TargetLimits& limits = root.unit().target().limits;
  const int steps = collected.size() - 1;
  // At least two links must pair a broadcast with some other operand, or no vector operation is
  // saved. v * a.xxxx * b.yyyy has two, and becomes one vector and one scalar multiply. The scale
  // must also fit: two steps with a range of -2 to 2 can hold -4 to 4.
  if (mixed_links < 2 || scale < steps * limits.literal_range_low || scale > steps * limits.literal_range_high)
    return false;

  for (IrInstruction* link : links) {
    if (link != &root) distribute_modifiers(*link);
  }
  // The tree reads its operands from the links, so it has to be built before bypass erases them.
  const IrOperand scalar = ScalarTree(root, scale).build(collected);
  const bool root_collected = collected.front() == &root;
  for (int i = steps; i >= root_collected; --i) bypass(*collected[i], broadcasts[i]);

  if (!root_collected) {
    const Lanes lanes = root.dest.mask.computed_lanes();
    // A root without a broadcast operand has both sources taken, so they are combined first to
    // make room for the scalar. (v * a.xxxx) * (u * b.yyyy) becomes t = v * u and then t * s.wwww.
    root.set_source(1, insert_before(root, root.unit().new_instruction(chain_opcode(root), lanes,
                                                                       {root.source(1), root.source(2)})));
  }
  root.set_source(root_collected ? broadcasts.front() : 2, scalar);
  clear_unread_source_channels(root);
  return true;
}

// The block waits for the vector unit, not for its longest chain of dependences.
bool is_limited_by_vector_unit(const Block& block, Vector<int>& users_below) {
  IssueModel& model = block.unit().target().issue_model();
  model.reset_issue_counts();
  for (const IrInstruction& instruction : block.instructions()) users_below.at(instruction.id()) = 0;

  int tallest = 0;
  // Going backwards, an instruction's own count is final before it is passed on to its producers.
  // Three instructions in a row get 2, 1 and 0 from first to last, which makes a height of 3.
  for (const IrInstruction& instruction : block.instructions_reversed()) {
    if (instruction.is_phi()) continue;
    model.count_instruction(instruction);
    for (const IrOperand& source : instruction.all_sources()) {
      if (!source.producer || source.producer->block() != &block) continue;
      int& below = users_below[source.producer->id()];
      below = max(below, users_below[instruction.id()] + 1);
      tallest = max(tallest, below + 1);
    }
  }
  return tallest < model.height_budget() && model.vector_surplus();
}

bool regroup_first_chain(Block& block) {
  // The search ends with the first chain that is regrouped, because the instruction list has
  // changed under it by then.
  return any_of(block.instructions(), [](IrInstruction& root) {
    return is_chain_operation(root) && !is_inner_link(root) && regroup_scalar_chain(root);
  });
}

}  // namespace

// Every regrouping leaves fewer vector links than it found.
void reassociate_scalar_chains(ShaderUnit& unit) {
  Vector<int> users_below(unit.scratch());
  for (Block& block : unit.blocks()) {
    while (!block.is_empty() && is_limited_by_vector_unit(block, users_below) && regroup_first_chain(block)) continue;
  }
}

}  // namespace tessu::compiler
