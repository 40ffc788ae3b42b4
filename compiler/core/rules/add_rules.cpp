/*
 * Rewrites an add together with the instructions that feed it, into a multiply-add, a dot product
 * or a cheaper sum. Each rule looks at the producers of the two sources, usually trying source 1
 * and then source 2, and answers whether it replaced the add. The tests come before the edits,
 * because some rules also change the opcode, mask or scale of a producer, which is acceptable only
 * once the whole pattern is known to match. Several rules therefore insist on a producer that has
 * no other reader.
 */
#include "compiler/core/rules/add_rules.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rules/algebra.h"
#include "compiler/core/rules/compare_rules.h"
#include "compiler/opt/combine/chains.h"
#include "compiler/opt/combine/operand_matching.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

constexpr int HALVES = -1;  // as an output scale

// Matches a mask that lets through either 0.25 or 0. The test must have a single use and no result
// modifier, because turn_mask_into_halves changes both its opcode and its output scale.
bool masks_test_with_quarter(const Expression& half) {
  if (!half.is_pure(Opcode::AND) || half.term().absolute || half[1].has_modifier()) return false;
  const Expression test(*half, 1);
  return constant_of(half[2]) == LiteralKey::of_int(static_cast<int32_t>(bits_of(0.25f))) && test &&
         has_float_form(*test) && test->has_single_use() && !test->has_result_modifier();
}

bool halves_compare(const Expression& half) {
  return half.is(Opcode::MOVE) && half->output_scale == HALVES && !half->saturate &&
         half->producer(1)->info().is_float_compare();
}

// test & bits(0.25)  ->  (compare / 2) / 2
void turn_mask_into_halves(IrInstruction& mask) {
  // A compare that yields 1 gives 1 / 2 / 2 = 0.25, just what the mask let through, and one that
  // yields 0 still gives 0. One halving sits on the compare and the other on the move, which is
  // the shape that halves_compare looks for.
  IrInstruction& test = *mask.producer(1);
  test.change_opcode(float_compare_opcode(compare_kind(test)));
  replace_with(mask, Opcode::MOVE, {term_of(mask, 1)});
  test.output_scale = mask.output_scale = HALVES;
}

// A strict product is fused only where the target accepts the add's output scale.
bool takes_strict_product(const IrInstruction& add) {
  return add.unit().target().accepts_result_modifier(add.output_scale);
}

Opcode fused_opcode(const IrInstruction& product) { return product.is(Opcode::MUL) ? Opcode::MAD : Opcode::MAD_IEEE; }

// Of two products, the one with fewer readers.
std::optional<int> product_to_fuse(const IrInstruction& add) {
  // A MUL on either side is preferred to a MUL_IEEE. Between two of the same kind, source 2 wins
  // only with strictly fewer readers, so a tie goes to source 1.
  for (Opcode multiply : {Opcode::MUL, Opcode::MUL_IEEE}) {
    if (multiply == Opcode::MUL_IEEE && !takes_strict_product(add)) break;
    const IrInstruction &first = *add.producer(1), &second = *add.producer(2);
    if (second.is(multiply) && (!first.is(multiply) || second.use_count() < first.use_count())) return 2;
    if (first.is(multiply)) return 1;
  }
  return {};
}

// A product that others read is computed twice, which pays only when it may yet be fused into all of them.
bool is_worth_fusing(const IrInstruction& add, const IrInstruction& product, const IrInstruction& addend) {
  // If both the product and the addend have other readers, both values stay alive after the fusion
  // and no register is freed.
  if (!product.has_single_unpinned_use() && !addend.has_single_unpinned_use()) return false;
  if (is_group(addend) && (is_group(*product.producer(1)) || is_group(*product.producer(2)))) return false;
  // A shared product must feed adds alone. Even then it is left when this add has a single reader
  // and the addend is in a temporary register.
  return product.has_single_use() || (!product.has(InstructionFlag::HAS_NON_ADD_USER) &&
                                      !(add.has_single_unpinned_use() && writes_temp_register(addend)));
}

// The three channels in the first order that the target can select: asked in the form for the sources of grouping
// instructions first, and then, unless the value itself groups, in the form for plain sources.
std::optional<Swizzle> selectable_order(const IrInstruction& value, Swizzle channels) {
  // Reordering is harmless to the caller, which sums the three channels, so the first order that
  // the target accepts will do.
  constexpr Swizzle ORDERS[] = {Swizzle("xyz_"), Swizzle("xzy_"), Swizzle("zyx_"),
                                Swizzle("zxy_"), Swizzle("yzx_"), Swizzle("yxz_")};
  const TargetDescription& target = value.unit().target();
  for (Swizzle order : ORDERS) {
    if (target.accepts_fetch_swizzle(channels.then(order))) return channels.then(order);
  }
  for (Swizzle order : ORDERS) {
    if (!is_group(value) && target.accepts_source_swizzle(channels.then(order))) return channels.then(order);
  }
  return {};
}

// The swizzle that takes each lane back to the channel that it was read from; nothing when a channel is read twice.
std::optional<Swizzle> inverse_of(Swizzle swizzle) {
  // Lanes x and y that read channels y and z invert to channel y from lane x and channel z from
  // lane y. A swizzle such as xx has one channel for two lanes, so no single lane could be its way
  // back.
  if (swizzle.components().count() != swizzle.used_lanes().count()) return {};
  Swizzle inverse = SWIZZLE_NONE;
  for (int lane : swizzle.used_lanes()) inverse.set(swizzle[lane], lane);
  return inverse;
}

}  // namespace

bool merge_scaled_compare_sum(IrInstruction& add) {
  const Expression p(add, 1), q(add, 2);
  const auto qualifies = [](const Expression& half) { return masks_test_with_quarter(half) || halves_compare(half); };
  // Both halves are tested before either is touched, so a mismatch in the second leaves the first
  // intact. The add's own scale must be 0 because it is overwritten below.
  if (add.output_scale != 0 || !qualifies(p) || !qualifies(q)) return false;

  for (const Expression& half : {p, q}) {
    if (half.is(Opcode::AND)) turn_mask_into_halves(*half);
  }
  // The halving of each move is taken out of the sum, as p / 2 + q / 2 = (p + q) / 2. With both
  // compares true and scaled to 0.5, the sources were 0.25 + 0.25 = 0.5, and now (0.5 + 0.5) / 2 =
  // 0.5.
  add.output_scale = HALVES;
  return replace_with(add, add.opcode(), {p.factor(1), q.factor(1)}) && counted(add.unit().statistics.identity_folds);
}

bool fuse_add_multiply(IrInstruction& add) {
  const std::optional<int> k = product_to_fuse(add);
  if (!k) return false;
  const Expression product(add, *k);
  const IrOperand addend = term_of(add, other_source(*k));
  return product.is_pure(Opcode::MUL, Opcode::MUL_IEEE) &&
         product.term().swizzle.components() == product->written_lanes() &&
         !updates_special_register_in_place(*addend.producer) && is_worth_fusing(add, *product, *addend.producer) &&
         try_replace_with(add, fused_opcode(*product), {product.factor(1), product.factor(2), addend}) &&
         counted(add.unit().statistics.mad_fusions);
}

bool fuse_add_multiply_simple(IrInstruction& add) {
  for (int k : {1, 2}) {
    const Expression product(add, k);
    // A private product has no other reader, so no multiply is computed twice and the weighing in
    // is_worth_fusing is not needed.
    const bool fuses =
        product.is_private(Opcode::MUL) || (product.is_private(Opcode::MUL_IEEE) && takes_strict_product(add));
    if (!fuses || product.term().absolute) continue;
    return replace_with(add, fused_opcode(*product),
                        {product.factor(1), product.factor(2), term_of(add, other_source(k))}) &&
           counted(add.unit().statistics.mad_fusions);
  }
  return false;
}

// Turns v.x + v.y + v.z into dot(v.xyz, 1). The three terms may come from separate but equal
// instructions that each compute a channel, and these are merged into one.
bool sum_components_to_dot(IrInstruction& add) {
  if (add.dest.mask.computed_lanes().count() != 1) return false;
  for (int k : {1, 2}) {
    const Expression pair(add, k);
    if (!pair.is_private(Opcode::ADD) || pair->written_lanes().count() != 1 || pair.term().absolute) continue;

    const IrOperand a = pair.addend(1), b = pair.addend(2), c = term_of(add, other_source(k));
    const auto is_like_c = [&](const IrOperand& term) {
      // One operand will stand for all three terms, so their modifiers must agree: -v.x - v.y -
      // v.z can become a dot of -v, but v.x - v.y + v.z cannot.
      return term.has_modifiers_of(c) && instructions_equal(*term.producer, *c.producer);
    };
    if (c.absolute || !is_like_c(a) || !is_like_c(b) || !instructions_equal(*a.producer, *b.producer)) continue;

    const auto channel = [](const IrOperand& term) { return term.swizzle.first_used_selector(); };
    const std::optional<Swizzle> order =
        selectable_order(*c.producer, {channel(a), channel(b), channel(c), SELECT_NONE});
    // Given up before the merge below, which changes instructions and would be wasted without a
    // selectable swizzle.
    if (!order) return false;
    for (const IrOperand& term : {a, b}) merge_instruction_channels(*c.producer, *term.producer);
    return replace_with(add, Opcode::DOT3, {c.with_swizzle(*order), float_literal(add.unit(), 1)});
  }
  return false;
}

// Turns a scaled move plus y into x * scale + y, so that the add no longer needs the move. A move
// that halves x gives x * 0.5 + y.
bool fuse_scaled_move_into_mad(IrInstruction& add) {
  if (add.output_scale != 0) return false;
  ShaderUnit& unit = add.unit();
  for (int k : {1, 2}) {
    const Expression move(add, k);
    // A saturate clamps before the sum, which a MAD cannot do to its product, and a partial write
    // leaves lanes that do not come from the move's source.
    if (!move.is(OpcodeCategory::COPY) || move->output_scale == 0 || move->saturate || move->is_partial_write())
      continue;

    const uint32_t scale = bits_of(scale_value(move->output_scale));
    const auto literal = unit.target().lookup_literal_operand(unit, {scale, scale, scale, scale},
                                                              Swizzle::identity_on(add.dest.mask.computed_lanes()));
    // Without a literal for the scale this source is skipped, and the other one still gets its
    // turn.
    if (!literal) continue;
    const IrOperand factor(*literal->definition, literal->swizzle);
    if (try_replace_with(add, Opcode::MAD, {move.factor(1), factor, term_of(add, other_source(k))})) return true;
  }
  return false;
}

// Turns (a * b + c * d) + z into a * b + (c * d + z): the inner product becomes a MAD that takes
// in z, and the add is left as a move.
bool reassociate_mad_chain(IrInstruction& add) {
  // Float addition is not associative, so the new order may round differently, and the unit has to
  // allow it by option.
  if (!add.unit().option_enabled(Option::REASSOCIATION) || add.saturate) return false;
  for (int k : {1, 2}) {
    const Expression mad(add, k);
    if (!mad.is_private(Opcode::MAD) || mad.term().has_modifier()) continue;
    const Expression product(*mad, 3);
    if (!product.is_private(Opcode::MUL) || product.term().absolute) continue;

    const IrOperand z = term_of(add, other_source(k));
    const std::optional<Swizzle> into_mad = inverse_of(mad.term().swizzle);
    // The product will read z, so z has to be computed before it and still be readable there. The
    // inverse swizzle is needed to bring z into the lanes in which the mad works.
    if (!into_mad || !instruction_dominates(*z.producer, *product) || !can_read_at(*product, *z.producer, add))
      continue;

    // Both compute just the lanes that the add reads, since z has no others.
    const Lanes lanes = into_mad->used_lanes();
    // When the mad subtracts the product, z goes in negated to come out with its own sign. With a
    // * b = 10, c * d = 4 and z = 1, 10 - (4 - 1) = 7, the same as 10 - 4 + 1. The terms are
    // gathered before the masks and swizzles they depend on are changed.
    const Sources terms = {product[1], product[2], z.swizzled(*into_mad).negated_if(product.term().negate)};
    product->dest.mask = mad->dest.mask = lanes;
    // The product now delivers its result in the mad's own lanes, so source 3 reads it straight.
    mad->set_swizzle(3, SWIZZLE_IDENTITY);
    replace_with(*product, Opcode::MAD, terms);
    clear_unread_source_channels(*mad);
    return replace_with(add, Opcode::MOVE, {mad.term()}) && counted(add.unit().statistics.mad_reassociations);
  }
  return false;
}

bool fuse_add_into_dot(IrInstruction& add) {
  for (int k : {1, 2}) {
    const Expression dot(add, k);
    const IrOperand addend = term_of(add, other_source(k));
    // A dot product yields one value for all lanes, so the addend must be a single value too;
    // spread then makes it readable from any lane.
    if (dot.is(Opcode::DOT3) && is_chain_link(add, k) && is_broadcast(dot.term()) && is_broadcast(addend) &&
        !updates_special_register_in_place(*addend.producer)) {
      return replace_with(add, Opcode::DOT3_ADD, {dot->source(1), dot->source(2), spread(addend)});
    }
  }
  return false;
}

}  // namespace tessu::compiler
