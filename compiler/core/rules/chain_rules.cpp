/*
 * Takes chains of one associative operation apart and puts them together with fewer constants or
 * less depth. The chain is measured first, which also marks the sources that lead along it, and
 * the rewriter then lists its terms from the outermost to the innermost. Constants are folded into
 * one literal, and the remaining terms are split into two halves that can be computed side by
 * side, with the root joining them. One further rule applies this to the product inside a mad, and
 * another moves a constant inwards to where it meets a broadcast.
 */
#include "compiler/core/rules/chain_rules.h"

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/opcodes/folding.h"
#include "compiler/core/rewrite/fold_in_place.h"
#include "compiler/core/rules/algebra.h"
#include "compiler/opt/combine/chains.h"

namespace tessu::compiler {
namespace {

// Only a chain of integer adds and subtracts has terms that are subtracted.
struct ChainTerm {
  IrOperand value;
  bool subtracted = false;
};

// From the outermost, which the root reads, to the innermost.
using ChainTerms = Vector<ChainTerm>;

std::optional<ChannelValues> constant_values(const ChainTerm& term) {
  // A swizzle that selects something other than lanes is not treated as a constant.
  if (!reads_only_channels(term.value)) return {};
  std::optional<ChannelValues> values = source_constant_values(term.value, ALL_LANES);
  if (!values || !term.subtracted) return values;
  // Negated with wraparound, so that a subtracted constant can be added like the others: - 3
  // becomes + 0xFFFFFFFD.
  for (uint32_t& value : *values) value = 0 - value;
  return values;
}

bool is_constant(const ChainTerm& term) { return constant_values(term).has_value(); }

// The number of links. Leaves the first-evaluated sources leading along them.
int measure_chain(IrInstruction& root) {
  if (root.is(Opcode::INT_SUBTRACT)) return mixed_chain_depth(root).length;
  const int length = chain_depth(root).length;
  if (!root.is(Opcode::INT_ADD) || length >= root.unit().compiler().limits.chain_length_limit) return length;
  const int mixed_length = mixed_chain_depth(root).length;
  // The plain chain is measured again for its side effect, since the mixed measurement has
  // re-marked the sources that lead along the links.
  return mixed_length > length ? mixed_length : chain_depth(root).length;
}

// A chain taken apart into its terms, in the lanes of the root, and put together again in front of the root.
class ChainRewriter {
 public:
  ChainRewriter(IrInstruction& root, int length)
      : unit_(root.unit()),
        root_(root),
        opcode_(root.is(Opcode::INT_SUBTRACT) ? Opcode::INT_ADD : root.opcode()),
        lanes_(root.dest.mask.computed_lanes()),
        terms_(unit_.scratch()) {
    collect_terms(length);
  }

  bool run() {
    int constants = 0;
    // The innermost term is left out of the count. If the last link has a constant, collecting
    // puts it ahead of that term.
    for (int i = 0; i < link_count(); ++i) constants += is_constant(terms_[i]);
    if (!is_long() && constants < 2) return false;

    const bool gathered = constants >= 2 && gather_constants();
    // With fewer than three links there is nothing to balance, so without a gathered constant the
    // root stays untouched.
    if (!gathered && link_count() < SHORTEST_UNBALANCED) return false;
    if (gathered && link_count() > 1) fold_innermost_link();
    count_rebalancing(link_count());

    const Halves halves = is_long() && any_of(terms_, is_subtracted) ? added_and_subtracted() : halves_of(terms_);
    const Link link = link_of(halves);
    replace_with(root_, link.opcode, {link.first, link.second});
    // True means that the root folded to its source 1, as in x * 2 * 0.5. After false the chain
    // may still have been rebuilt, as x * 2 * 3 is into x * 6.
    return gathered && fold_in_place(root_);
  }

 private:
  static constexpr int SHORTEST_UNBALANCED = 3;

  struct Halves {
    ChainTerm inner, outer;
  };
  struct Link {
    Opcode opcode;
    IrOperand first, second;
  };

  static bool is_subtracted(const ChainTerm& term) { return term.subtracted; }

  int link_count() const { return terms_.size() - 1; }
  bool is_long(int links) const { return links >= unit_.compiler().limits.chain_length_limit; }
  bool is_long() const { return is_long(link_count()); }
  // A chain that is put together again counts as a rewrite only when it is long.
  void count_rebalancing(int links) { unit_.statistics.chain_rewrites += is_long(links); }

  void collect_terms(int length) {
    // Maps the lanes of the current link to those of the root. It is composed anew at each step,
    // so terms from deep inside arrive already in the root's lanes.
    Swizzle into_root = Swizzle::identity_on(lanes_);
    for (const IrInstruction* link = &root_;; --length) {
      const auto term = [&](int k) {
        return ChainTerm{term_of(*link, k).swizzled(into_root), k == 2 && link->is(Opcode::INT_SUBTRACT)};
      };
      const int inner = first_evaluated_source(*link);
      const Expression next(root_, term(inner).value);
      if (length > 1 && next) {
        // Must come before the two updates below, since the term is read through the current link
        // and swizzle.
        terms_.push_back(term(other_source(inner)));
        into_root = next.term().swizzle;
        link = &*next;
        continue;
      }
      // The constant of the last link goes first, so that the innermost place holds the variable
      // one. If both are constants, the second source ends up there.
      const int side = is_constant(term(1)) ? 1 : 2;
      terms_.push_back(term(side));
      terms_.push_back(term(other_source(side)));
      return;
    }
  }

  // The outermost constant stands for all. The innermost term stays, so that one link always does.
  bool gather_constants() {
    std::optional<ChannelValues> total;
    for (int i = 0; i < link_count(); ++i) {
      const std::optional<ChannelValues> values = constant_values(terms_[i]);
      if (!values) continue;
      // For ((x - 3) + y) + 5 the terms are 5, y, - 3 and x. The total goes from 5 to 2, and 2, y
      // and x remain.
      total = total ? fold_lanes(*values, *total) : values;
      if (!total) return false;
    }
    const auto literal = unit_.target().lookup_literal_operand(unit_, *total, Swizzle::identity_on(lanes_));
    if (!literal) return false;
    ++unit_.statistics.chain_rewrites;

    // Set aside so that the removal below cannot take it, even if it is a constant.
    const ChainTerm innermost = terms_.take_last();
    int first = 0;
    while (!is_constant(terms_[first])) ++first;
    terms_.remove_if(is_constant);
    // No term ahead of this position is constant, so the index still holds after the removal. The
    // literal counts as added, as its sign is already folded in.
    terms_.insert_at(first, {{*literal->definition, literal->swizzle}});
    terms_.push_back(innermost);
    return true;
  }

  std::optional<ChannelValues> fold_lanes(const ChannelValues& a, ChannelValues b) const {
    // Just the lanes that the root computes are folded; one that cannot be folded makes the whole
    // attempt fail.
    for (int lane : lanes_) {
      const std::optional<uint32_t> folded = fold_component(opcode_, a[lane], b[lane]);
      if (!folded) return {};
      b[lane] = *folded;
    }
    return b;
  }

  void fold_innermost_link() {
    // Gathering spares the innermost term, so two constants can still meet here. The caller makes
    // sure that a link remains for the root.
    if (!is_constant(terms_.back()) || !is_constant(terms_[link_count() - 1])) return;
    const ChainTerm inner = terms_.take_last();
    ChainTerm& joined = terms_.back() = join({inner, terms_.back()});
    IrInstruction& link = *joined.value.producer;
    if (fold_in_place(link)) joined.value = link.source(1).swizzled(joined.value.swizzle);
  }

  // a - b + c - d  ->  (a + c) - (b + d)
  Halves added_and_subtracted() {
    ChainTerms added(unit_.scratch()), subtracted(unit_.scratch());
    for (const ChainTerm& term : terms_) (term.subtracted ? subtracted : added).push_back(term);
    count_rebalancing(subtracted.size());
    const auto total = [&](const ChainTerms& terms) { return terms.size() == 1 ? terms[0] : join(halves_of(terms)); };
    // Neither list is empty: this runs when a term is subtracted, and source 1 of the last link or
    // the gathered literal is added.
    return {total(added), total(subtracted)};
  }

  // Every other link leaves the path to the innermost term for a chain of its own, which can run beside it.
  Halves halves_of(const ChainTerms& terms) {
    std::optional<ChainTerm> inner, outer;
    for (int i = terms.size() - 1; i >= 0; --i) {
      // Six terms, numbered 0 to 5 from the outermost, give (5, 4, 2) and (3, 1, 0), so five links
      // in a row become three levels. At least two terms are needed, or the inner half would stay
      // empty.
      const bool leaves_path = i == 0 || (i % 2 == 1 && i < terms.size() - 2);
      std::optional<ChainTerm>& half = leaves_path ? outer : inner;
      half = half ? join({*half, terms[i]}) : terms[i];
    }
    return {*inner, *outer};
  }

  Link link_of(const Halves& halves) const {
    const auto& [a, b] = halves;
    // Two subtracted halves are added up here, and join marks their sum as subtracted. With one of
    // them subtracted, it becomes the second source of a subtract.
    if (a.subtracted == b.subtracted) return {opcode_, a.value, b.value};
    return b.subtracted ? Link{Opcode::INT_SUBTRACT, a.value, b.value} : Link{Opcode::INT_SUBTRACT, b.value, a.value};
  }

  // A link of two broadcasts takes one lane.
  ChainTerm join(const Halves& halves) {
    const auto [opcode, a, b] = link_of(halves);
    const IrOperand value = is_broadcast(a) && is_broadcast(b)
                                ? compute_lane_before(root_, opcode, lanes_.first(), {a, b})
                                : IrOperand(compute_before(root_, opcode, lanes_, {a, b}));
    return {value.swizzled(Swizzle::identity_on(lanes_)), halves.inner.subtracted && halves.outer.subtracted};
  }

  ShaderUnit& unit_;
  IrInstruction& root_;
  Opcode opcode_;
  Lanes lanes_;
  ChainTerms terms_;
};

// The one source of the two for which it holds.
template <typename Predicate>
std::optional<int> sole_source(Predicate holds) {
  // Empty when it holds for both or for neither, as there is then no reason to prefer one.
  if (holds(1) == holds(2)) return {};
  return holds(1) ? 1 : 2;
}

// The source of the link that is the better company for the constant.
std::optional<int> staying_source(const IrInstruction& link, const IrInstruction& constant) {
  // A sole broadcast stays, so the new link can be computed in one lane while the wide source
  // moves out.
  const auto is_broadcast_source = [&](int k) { return is_broadcast(term_of(link, k)); };
  if (!is_broadcast_source(1) || !is_broadcast_source(2)) return sole_source(is_broadcast_source);

  const auto is_input = [&](int k) { return link.producer(k)->is(OpcodeCategory::INPUT_DECL); };
  // From here both sources are broadcasts. A literal stays with a sole input; an input prefers a
  // sole input, then a sole literal, and between two inputs the one without other readers.
  if (is_literal_definition(constant) || is_input(1) != is_input(2)) return sole_source(is_input);
  if (!is_input(1)) return sole_source([&](int k) { return is_literal_definition(*link.producer(k)); });
  if (!constant.has_single_unpinned_use()) return {};
  return sole_source([&](int k) { return link.producer(k)->has_single_unpinned_use(); });
}

}  // namespace

bool combine_chain_constants(IrInstruction& root) {
  if (!root.unit().option_enabled(Option::OUTPUT_SCALE_PROPAGATION)) return false;
  const int length = measure_chain(root);
  return length >= 2 && ChainRewriter(root, length).run();
}

bool combine_mad_product_chain(IrInstruction& mad) {
  // Without a multiply of its own among the factors, the product has no chain that could be
  // rewritten.
  if (!any_of(from_to(1, 2), [&](int k) { return Expression(mad, k).is_private(Opcode::MUL); })) return false;

  // For a moment the product is an instruction of its own.
  const IrOperand addend = mad.source(3);
  IrInstruction& product = insert_before(
      mad, mad.unit().new_instruction(Opcode::MUL, mad.dest.mask.computed_lanes(), {mad.source(1), mad.source(2)}));
  mad.rebuild(Opcode::ADD, {product, addend});

  // The product has folded to one value, so the multiply is gone: mad(x * 2, 0.5, c) becomes x +
  // c.
  if (combine_chain_constants(product)) return replace_with(mad, Opcode::ADD, {product.source(1), addend});
  // The mad is restored from the product's present sources, which may have changed: mad(x * 2, 3,
  // c) becomes mad(x, 6, c), though the answer is false.
  replace_with(mad, Opcode::MAD, {product.source(1), product.source(2), addend});
  return false;
}

bool hoist_constant_into_link(IrInstruction& instruction, int link_source) {
  const bool is_product = instruction.is(Opcode::MUL, Opcode::MAD);
  const Opcode opcode = is_product ? Opcode::MUL : instruction.opcode();
  const Expression link(instruction, link_source);
  // An absolute value can be split over factors, |a * b| = |a| * |b|, but not over summands.
  if (!link.is_private(opcode) || (link.term().absolute && !is_product)) return false;

  const IrOperand constant = term_of(instruction, other_source(link_source));
  const IrInstruction& origin = *constant.producer;
  if (!is_broadcast(constant) || !(is_literal_definition(origin) || origin.is(OpcodeCategory::INPUT_DECL)))
    return false;
  const std::optional<int> stays = staying_source(*link, origin);
  if (!stays) return false;

  const auto operand = [&](int k) { return is_product ? link.factor(k) : link.addend(k); };
  const IrOperand staying = spread(operand(*stays)), moved = operand(other_source(*stays));
  const auto in_order = [](int k, const IrOperand& a, const IrOperand& b) {
    // The operand that stays keeps its source number, and so does the link in the instruction.
    return k == 1 ? std::pair(a, b) : std::pair(b, a);
  };
  const auto [inner_1, inner_2] = in_order(*stays, staying, spread(constant));
  const TargetDescription& target = instruction.unit().target();
  // Both the new link and the operand that moves out must be legal before anything is changed.
  if (!accepts_terms(*link, opcode, {inner_1, inner_2}) ||
      !target.check_operand_legality(instruction, other_source(link_source), *moved.producer, moved.absolute,
                                     moved.negate)) {
    return false;
  }

  ++instruction.unit().statistics.constant_hoists;
  // For (v * s) * k with s a broadcast and k a literal, s * k is computed in lane x and v moves
  // out: (k * s) * v.
  const auto [a, b] = in_order(link_source, compute_lane_before(instruction, opcode, X, {inner_1, inner_2}), moved);
  if (instruction.is(Opcode::MAD)) return replace_with(instruction, Opcode::MAD, {a, b, instruction.source(3)});
  return replace_with(instruction, opcode, {a, b});
}

}  // namespace tessu::compiler
