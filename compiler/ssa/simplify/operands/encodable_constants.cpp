/*
 * Puts a mix instruction in front of a source, which supplies some lanes as encoded constants and
 * the rest from the old producer. The constants come from two places: lanes that the source reads
 * with a known value, and lanes that the instruction leaves to its merge source and now computes
 * itself. A limit per unit bounds how many instructions are treated.
 */
#include "compiler/ssa/simplify/operands/encodable_constants.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/mix_merging.h"

namespace tessu::compiler {
namespace {

std::optional<uint32_t> encodable_bits(const Subject& s, ValueNumber number) {
  const std::optional<uint32_t> bits = s.bits_of_number(number);
  return bits && s.target().accepts_enc_constant(*bits) ? bits : std::nullopt;
}

bool sources_plain(const IrInstruction& instruction) {
  return instruction.is(Opcode::ADD, Opcode::MUL, Opcode::MAD, Opcode::MAX, Opcode::MIN, Opcode::MOVE) &&
         all_of(instruction.source_indices(), [&](int k) { return source_is_unmodified(instruction, k); });
}

// The constants that a partial write keeps, and could as well compute.
LiteralLanes kept_constants(const Subject& s) {
  LiteralLanes kept;
  IrInstruction* const previous = s.instruction.merge_producer();
  if (!previous || !sources_plain(s.instruction)) return kept;
  for (int lane : ~s.instruction.written_lanes()) {
    if (const auto bits = encodable_bits(s, s.numbering.channel_number(*previous, lane))) kept.set(lane, *bits);
  }
  return kept;
}

LiteralLanes literals_of_source(const Subject& s, int k, const LiteralLanes& kept) {
  LiteralLanes literals;
  // Kept lanes get a value that makes the operation return the kept constant; in a product that
  // keeps 1, both factors get 1. They go in first because every source must have them, while a
  // read lane that finds no room stays in its register.
  for (int lane : kept.lanes) literals.set(lane, neutral_operand_value(s.instruction, k, kept.values[lane]));
  if (operand_regfile_is_constant(s.instruction, k)) return literals;

  for (int lane : s.state.source(k).lanes) {
    // The unmodified value is taken, since the modifiers act after the mix: for -t with t.w = 1,
    // the mix holds 1 and the negate still makes it -1.
    const std::optional<uint32_t> bits = encodable_bits(s, s.unmodified_number(k, lane));
    if (bits && literals.has_room_for(*bits)) literals.set(lane, *bits);
  }
  return literals;
}

// The source's modifiers stay with the instruction.
void read_through_mix(Subject& s, int k, const LiteralLanes& literals) {
  const IrOperand source = s.instruction.source(k);
  const IrOperand value(*source.producer, source.swizzle.restricted_to(s.state.source(k).lanes));
  IrInstruction& mix = s.emit(create_mix_with_literals(value, literals));

  Swizzle swizzle = Swizzle::identity_on(mix.written_lanes());
  if (s.instruction.info().runs_on_scalar_unit()) swizzle = swizzle.filled_with_first();
  s.instruction.set_source(k, IrOperand(mix).read_through(source.with_swizzle(swizzle)));
}

}  // namespace

bool substitute_encodable_constants(Subject& s) {
  if (!s.enabled(Option::ENCODABLE_SUBSTITUTION) || !s.enabled(Option::ENCODED_CONSTANTS)) return false;
  if (!is_alu_operation(s.instruction) || !all_sources_defined(s.instruction)) return false;
  if (s.unit.counters.substitutions >= s.unit.compiler().limits.substitution_limit) return false;

  const LiteralLanes kept = kept_constants(s);
  bool changed = false;
  for (int k : s.instruction.source_indices()) {
    const LiteralLanes literals = literals_of_source(s, k, kept);
    if (literals.lanes.empty()) continue;
    read_through_mix(s, k, literals);
    changed = true;
  }

  // Only now do all sources supply the kept lanes. With at least one kept lane no source was
  // skipped above, so the mask does not widen without changed being set.
  s.instruction.dest.mask |= kept.lanes;
  for (int lane : kept.lanes) s.note_constant(lane, kept.values[lane]);
  if (changed) ++s.unit.counters.substitutions;
  return changed;
}

}  // namespace tessu::compiler
