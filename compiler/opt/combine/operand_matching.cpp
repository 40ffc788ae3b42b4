/*
 * Decides whether two instructions read the same pair of values, and with which swizzles one
 * instruction could read both. match_commutative_sources compares the sources through
 * sources_match, which also accepts equal groups, what the target offers for a group, and a value
 * reached down a chain of partial writes. A dry run must succeed for both sources before a second
 * run, with commit set, may repoint them. The literal tests stand apart and only inspect
 * constants.
 */
#include "compiler/opt/combine/operand_matching.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/rewrite/terms.h"

namespace tessu::compiler {
namespace {

struct SourceRef {
  IrInstruction& reader;
  int index;

  const IrOperand& operand() const { return reader.source(index); }
  IrInstruction& producer() const { return *operand().producer; }
};

bool grouping_equal(const IrInstruction& p, const IrInstruction& q) {
  return is_group(p) && q.is(p.opcode()) && all_of(p.source_indices(), [&](int k) {
           const IrOperand &a = p.source(k), &b = q.source(k);
           return a.producer == b.producer && a.has_modifiers_of(b) && a.swizzle.is_compatible_with(b.swizzle);
         });
}

// The source names a partial write, but all that it selects comes from `older`, further down the chain.
bool reads_through_to(SourceRef source, IrInstruction& older, bool commit) {
  const IrInstruction* link = &source.producer();
  // A link that writes none of the selected components is passed over. For a source that selects
  // x, a write of y is skipped, while a write of x ends the walk, and the match fails unless that
  // link is the older one.
  while (link && link != &older && !link->written_lanes().overlaps(source.operand().swizzle.components())) {
    link = link->merge_producer();
  }
  if (link == &older && commit) source.reader.set_producer(source.index, &older);
  return link == &older;
}

bool stands_for_group(SourceRef source, const IrInstruction& group, bool commit) {
  const IrInstruction* stand_in = group.unit().target().accepts_swizzle_merge(source.reader, source.index, commit);
  return stand_in && grouping_equal(group, *stand_in);
}

bool sources_match(SourceRef a, SourceRef b, bool commit) {
  if (!a.operand().producer || !b.operand().producer || !a.operand().has_modifiers_of(b.operand())) return false;
  IrInstruction &p = a.producer(), &q = b.producer();
  // grouping_equal does not look at these properties of the result, and a source may be repointed
  // from one producer to the other, so they must agree first.
  if (p.saturate != q.saturate || p.output_scale != q.output_scale || p.dest.index_value != q.dest.index_value ||
      regfile_index_kind(p.dest.file) != regfile_index_kind(q.dest.file)) {
    return false;
  }

  if (instructions_equal(p, q)) return true;
  if (is_group(p)) return !is_group(q) && stands_for_group(b, p, commit);
  if (is_group(q)) return stands_for_group(a, q, commit);
  // Either producer may be the older one. The second walk is tried only if the first fails, so a
  // commit repoints one source at most.
  return reads_through_to(a, q, commit) || reads_through_to(b, p, commit);
}

// Packs the used lanes of both from lane x on, without gaps: one channel x and one channel y
// become xy. Channels beyond LANE_COUNT are left out.
Swizzle concatenate_swizzles(Swizzle first, Swizzle second) {
  Swizzle result = SWIZZLE_NONE;
  int filled = 0;
  for (Swizzle part : {first, second}) {
    for (int lane : part.used_lanes()) {
      if (filled < LANE_COUNT) result.set(filled++, part[lane]);
    }
  }
  return result;
}

// The two sources read as one, with the channels of either in front.
std::optional<Swizzle> joint_swizzle(SourceRef a, SourceRef b, bool b_first) {
  const Swizzle own = a.operand().swizzle, other = b.operand().swizzle;
  const Swizzle joint = b_first ? concatenate_swizzles(other, own) : concatenate_swizzles(own, other);
  const TargetDescription& target = a.reader.unit().target();
  // One group among the two producers is enough to hold the joint swizzle to the fetch rules.
  const bool reads_group = is_group(a.producer()) || is_group(b.producer());
  const bool acceptable = reads_group ? target.accepts_fetch_swizzle(joint) : target.accepts_source_swizzle(joint);
  return acceptable ? std::optional(joint) : std::nullopt;
}

}  // namespace

bool source_is_float_literal(const IrInstruction& instruction, int source, float value) {
  const std::optional<LiteralKey> constant = constant_of(term_of(instruction, source));
  return constant && constant->kind == LiteralKind::FLOAT && constant->as_float() == value;
}

bool source_is_int_literal(const IrInstruction& instruction, int source, int32_t value) {
  const std::optional<LiteralKey> constant = constant_of(term_of(instruction, source));
  // A nonzero value must be held as an integer literal; a float whose bits spell the same number
  // does not count.
  return constant && constant->as_int() == value && (value == 0 || constant->kind == LiteralKind::INTEGER);
}

bool instructions_equal(const IrInstruction& p, const IrInstruction& q) { return &p == &q || grouping_equal(p, q); }

// Nothing is compared here, so the caller must know that instructions_equal holds for the two.
void merge_instruction_channels(IrInstruction& p, const IrInstruction& q) {
  if (!is_group(p)) return;
  p.dest.mask |= q.written_lanes();
  for (int k : p.source_indices()) p.set_swizzle(k, p.source(k).swizzle.filled_from(q.source(k).swizzle));
}

std::optional<MergedSources> match_commutative_sources(IrInstruction& p, IrInstruction& q) {
  const SourceRef p1{p, 1}, p2{p, 2};
  for (bool same_order : {true, false}) {
    const SourceRef q1{q, same_order ? 1 : 2}, q2{q, same_order ? 2 : 1};
    const auto both_match = [&](bool commit) { return sources_match(p1, q1, commit) && sources_match(p2, q2, commit); };
    // Without the dry run, a first source that matches could be repointed before the second one
    // fails.
    if (!both_match(false)) continue;

    // Both swizzles use the same order, so that each lane still pairs the right factors. The
    // result does not record which order won; only the swizzles show it.
    for (bool q_first : {false, true}) {
      const std::optional<Swizzle> first = joint_swizzle(p1, q1, q_first), second = joint_swizzle(p2, q2, q_first);
      if (first && second && both_match(true)) return MergedSources{*first, *second, same_order};
    }
    // Once the values match in one order, the other is not tried, even if the target refused the
    // swizzles.
    break;
  }
  return std::nullopt;
}

}  // namespace tessu::compiler
