/*
 * Keeps three separate accounts of the word being filled: the units taken, the constants read and
 * the registers written. Units and constant reads are each reduced to a small class, which is
 * weighed against what the word already holds; the register rule compares destinations directly.
 * The accept methods record without checking, so the caller has to ask each model first.
 */
#include "compiler/backend/velkor/issue/group_rules.h"

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

using Reads = ConstantReads;

constexpr Reads NO = Reads::IMPOSSIBLE;
// The single reads come first in the enumeration, so ADDRESS, the last of them, gives five
// columns. The rows follow the enumeration from NONE to ADDRESS_ADDRESS, and a new class needs its
// row in the same place.
constexpr int SINGLE_READ_COUNT = number_of(Reads::ADDRESS) + 1;

// A row for the reads so far, a column for the next.
constexpr Reads SOURCE_READ_TABLE[][SINGLE_READ_COUNT] = {
    {Reads::NONE, Reads::PLAIN, Reads::LITERAL, Reads::LOOP, Reads::ADDRESS},
    {Reads::PLAIN, Reads::PLAIN_PLAIN, NO, Reads::PLAIN_LOOP, Reads::PLAIN_ADDRESS},
    {Reads::LITERAL, NO, Reads::LITERAL, NO, NO},
    {Reads::LOOP, Reads::LOOP_PLAIN, NO, Reads::LOOP_LOOP, NO},
    {Reads::ADDRESS, Reads::ADDRESS_PLAIN, NO, NO, Reads::ADDRESS_ADDRESS},
    {Reads::PLAIN_PLAIN, Reads::PLAIN_PLAIN, NO, NO, NO},
    {Reads::LOOP_PLAIN, Reads::LOOP_PLAIN, NO, NO, NO},
    {Reads::PLAIN_LOOP, NO, NO, Reads::PLAIN_LOOP, NO},
    {Reads::LOOP_LOOP, NO, NO, Reads::LOOP_LOOP, NO},
    {Reads::ADDRESS_PLAIN, Reads::ADDRESS_PLAIN, NO, NO, NO},
    {Reads::PLAIN_ADDRESS, NO, NO, NO, Reads::PLAIN_ADDRESS},
    {Reads::ADDRESS_ADDRESS, NO, NO, NO, Reads::ADDRESS_ADDRESS},
};

// Only a single read can come second, as pairs have no column. A third constant must match the
// second: LOOP, PLAIN, PLAIN stays LOOP_PLAIN, but LOOP, PLAIN, LOOP is IMPOSSIBLE, and a chain
// never recovers from that.
Reads followed_by(Reads earlier, Reads next) {
  if (earlier == NO || next == NO || number_of(next) >= SINGLE_READ_COUNT) return NO;
  return SOURCE_READ_TABLE[number_of(earlier)][number_of(next)];
}

}  // namespace

bool is_scalar_zero(const IrInstruction& instruction) {
  if (!instruction.is(Opcode::SCALAR_MOVE)) return false;
  const std::optional<LiteralKey> value = source_constant(instruction.source(1), W);
  return value && is_signed_zero(value->bits);
}

IssueClass UnitPairingModel::issue_class(const IrInstruction& instruction) {
  if (instruction.has(InstructionFlag::TAKES_NO_SLOT) && !instruction.is(OpcodeCategory::EXPORT_MARKER)) {
    return IssueClass::NO_UNIT;
  }
  // A word is predicated as a whole, and what makes the predicate never is.
  const bool unpredicated =
      instruction.flags.has_any({InstructionFlag::DEFINES_PREDICATE, InstructionFlag::PREDICATE_SOURCE});
  const OpcodeInfo& info = instruction.info();
  // BOTH overlaps either unit, so such an instruction needs an empty word and leaves it full.
  if (!info.has(Capability::PAIRABLE) || unpredicated) return IssueClass::BOTH;
  if (info.runs_on_vector_unit()) return IssueClass::VECTOR;
  return info.runs_on_scalar_unit() ? IssueClass::SCALAR : IssueClass::NO_UNIT;
}

ConstantReads source_read_class(const IrInstruction& instruction, int ignored) {
  if (instruction.sources().size() == 0 || is_scalar_zero(instruction)) return Reads::NONE;
  const auto read = [&](int i) {
    return i == ignored ? Reads::NONE : static_cast<Reads>(regfile_const_class(instruction.source_file(i)));
  };

  if (!instruction.info().runs_on_vector_unit()) return read(1);
  // The constant fills both sources of the maximum: LOOP becomes LOOP_LOOP, which leaves the
  // scalar unit a LOOP constant or none.
  if (is_move_or_export(instruction)) return followed_by(read(1), read(1));
  Reads reads = Reads::NONE;
  for (int i : instruction.source_indices()) reads = followed_by(reads, read(i));
  return reads;
}

// The scalar unit has the last source of the word, whichever instruction came first.
ConstantReads SourceReadModel::with(const IrInstruction& instruction) const {
  if (instruction.has(InstructionFlag::TAKES_NO_SLOT)) return reads_;
  const Reads own = source_read_class(instruction);
  // Swapping the arguments makes the result independent of arrival: a scalar LOOP and a vector
  // PLAIN give PLAIN_LOOP either way round.
  return instruction.info().runs_on_scalar_unit() ? followed_by(reads_, own) : followed_by(own, reads_);
}

bool RegisterFillModel::can_accept(const IrInstruction& instruction) const {
  if (!instruction.has(InstructionFlag::FIXED_WRITE)) return !output_;
  if (!output_) return !writes_temporaries_;
  const Destination& dest = instruction.dest;
  // The bit that asks for zeros asks for them in every lane that neither unit writes.
  const bool writes_zeros = !dest.mask.merged_with(output_->mask).zero_lanes().empty();
  // This is reached only when the word has an output already, so an export with a constant zero
  // can open a word but then takes no partner.
  return dest.file == output_->file && dest.number == output_->number &&
         !dest.mask.lanes().overlaps(output_->mask.lanes()) && !writes_zeros;
}

void RegisterFillModel::accept(const IrInstruction& instruction) {
  if (!instruction.has(InstructionFlag::FIXED_WRITE)) {
    writes_temporaries_ = true;
  } else if (output_) {
    output_->mask = output_->mask.merged_with(instruction.dest.mask);
  } else {
    output_ = instruction.dest;
  }
}

}  // namespace tessu::compiler
