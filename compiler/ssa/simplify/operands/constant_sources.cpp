/*
 * Uses value numbers to find which lanes of a source are known constants or have a known sign,
 * then simplifies the instruction in place. Exports move known lanes into their write mask,
 * modifiers go when the values make them idle, and constants are redirected to a literal that can
 * be found for them. Only lanes that are read are asked about, so the others never stand in the
 * way.
 */
#include "compiler/ssa/simplify/operands/constant_sources.h"

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/ssa/simplify/subject/classification.h"

namespace tessu::compiler {
namespace {

template <typename... Classes>
bool holds_only(const Subject& s, int k, Classes... classes) {
  return all_of(s.state.source(k).lanes,
                [&](int lane) { return is_one_of(unmodified_sign_class(s, k, lane), classes...); });
}

IrOperand without_needless_modifiers(const Subject& s, int k) {
  IrOperand source = s.instruction.source(k);
  const Lanes read = s.state.source(k).lanes;
  const bool constant = s.uniform_constant(k, read).has_value();

  if (source.absolute && holds_only(s, k, SignClass::ZERO, SignClass::NOT_NEGATIVE, SignClass::POSITIVE)) {
    source.absolute = false;
  } else if (source.absolute && (source.negate || constant) && holds_only(s, k, SignClass::NEGATIVE)) {
    // With x = -2, |x| is -x, so dropping the absolute flips the negate and -|x| becomes x. Where
    // x is not constant, a plain |x| stays, since the change would only trade one modifier for
    // another.
    source.absolute = false;
    source.negate = !source.negate;
  }
  // Negating +0.0 gives -0.0, which differs in its sign bit, so strict instructions keep the
  // negate. The first lane is enough to look at, because the lanes read share one value here.
  if (constant && !s.is_strict() && s.bits_of_number(s.unmodified_number(k, read.first())) == 0u) source.negate = false;
  return source;
}

bool may_read_literal(const Subject& s, int k) {
  const TargetTraits& traits = s.target().traits;
  const IrInstruction& producer = *s.instruction.producer(k);
  return !is_one_of(producer.dest.file, RegisterFile::K, RegisterFile::ENC) &&
         (traits.allows_literal_sources || writes_temp_register(producer)) &&
         (traits.allows_modified_literal || !s.instruction.has(InstructionFlag::FIXED_WRITE));
}

bool substitute_literal(Subject& s, int k) {
  IrInstruction& reader = s.instruction;
  const Lanes read = s.state.source(k).lanes;
  const std::optional<ChannelValues> values = read.empty() ? std::nullopt : s.constants(k, read);
  if (!values || !may_read_literal(s, k)) return false;

  std::optional<IrOperand> literal = s.find_literal(*values, read);
  // A source that already reads this literal must not count as changed, or each visit would report
  // progress.
  if (!literal || literal->producer == reader.producer(k)) return false;
  if (reader.info().runs_on_scalar_unit()) literal->swizzle = literal->swizzle.filled_with_first();
  if (!s.target().check_operand_legality(reader, k, *literal->producer, false, literal->negate)) return false;
  reader.set_source(k, *literal);
  return true;
}

}  // namespace

bool fold_exported_constants(Subject& s) {
  IrInstruction& output = s.instruction;
  if (!is_export_instruction(output) || !s.target().traits.allows_literal_channel_fold || !s.may_rewrite())
    return false;

  // A copy, because the loop shrinks the set that s.lanes() gives.
  const Lanes before = s.lanes();
  for (int lane : before) {
    const std::optional<uint32_t> read = s.constant(1, lane);
    if (!read) continue;
    // The mask must name the value after scale and clamp: a saturated 2.0 is written as ONE. The
    // test is on bits, so -0.0 is not taken for zero.
    const uint32_t bits = apply_result_modifiers(output, *read);
    if (bits == bits_of(0.0f)) output.dest.mask.set(lane, LaneWrite::ZERO);
    if (bits == bits_of(1.0f)) output.dest.mask.set(lane, LaneWrite::ONE);
  }
  if (s.lanes() == before) return false;
  // Nothing is computed any more, so the source lets go of its old producer, which may then die.
  if (s.lanes().empty()) output.set_source(1, s.literal(LiteralKey::of_float(0.0f)));
  return true;
}

bool drop_needless_modifiers(Subject& s) {
  bool changed = false;
  for (int k : s.instruction.source_indices()) {
    if (!s.instruction.source(k).has_modifier() || !s.may_rewrite()) continue;
    const IrOperand simpler = without_needless_modifiers(s, k);
    changed |= !simpler.has_modifiers_of(s.instruction.source(k));
    s.instruction.set_source(k, simpler);
  }
  return changed;
}

bool substitute_literals(Subject& s) {
  const IrInstruction& reader = s.instruction;
  const bool reads_values = writes_temp_register(reader) || reader.has(InstructionFlag::FIXED_WRITE) ||
                            reader.is(Opcode::BRANCH, Opcode::BRANCH_COMPARE);
  if (!reads_values || reader.is(OpcodeCategory::SUBR_COPY) || !s.may_rewrite()) return false;

  bool changed = false;
  for (int k : reader.source_indices()) changed |= substitute_literal(s, k);
  return changed;
}

}  // namespace tessu::compiler
