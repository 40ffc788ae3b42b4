// The three rules of a Velkor word. Each remembers what the word holds so far; a word takes an instruction when all
// three do.
#pragma once

#include <optional>

#include "compiler/backend/schedule/model/sched_node.h"

namespace tessu::compiler {

// These are encoded as the maximum of their source and itself.
inline bool is_move_or_export(const IrInstruction& instruction) {
  return instruction.is(OpcodeCategory::COPY, OpcodeCategory::OUTPUT_EXPORT);
}
// A move that goes with any constant, for it can be encoded as the difference of that constant and itself.
bool is_scalar_zero(const IrInstruction& instruction);

// One operation on the vector unit and one on the scalar unit.
class UnitPairingModel {
 public:
  static IssueClass issue_class(const IrInstruction& instruction);

  bool is_free(IssueClass units) const { return (used_ & number_of(units)) == 0; }
  void accept(const IrInstruction& instruction) { used_ |= number_of(issue_class(instruction)); }
  bool group_empty() const { return used_ == 0; }
  bool group_full() const { return used_ == number_of(IssueClass::BOTH); }

 private:
  uint8_t used_ = 0;  // a class is also the set of the units that it takes
};

// The constants that a word reads, in the order of its sources. It has one bit to choose between literals and the
// driver's constants or between the two indexes, and the third constant is indexed as the second is.
enum class ConstantReads : int8_t {
  IMPOSSIBLE = -1,
  NONE,
  PLAIN,  // these four: one read, numbered as its ConstantClass
  LITERAL,
  LOOP,
  ADDRESS,
  PLAIN_PLAIN,
  LOOP_PLAIN,
  PLAIN_LOOP,
  LOOP_LOOP,
  ADDRESS_PLAIN,
  PLAIN_ADDRESS,
  ADDRESS_ADDRESS,
};

// What the instruction reads, as if source `ignored` were a temporary.
ConstantReads source_read_class(const IrInstruction& instruction, int ignored = 0);

class SourceReadModel {
 public:
  bool can_accept(const IrInstruction& instruction) const { return with(instruction) != ConstantReads::IMPOSSIBLE; }
  void accept(const IrInstruction& instruction) { reads_ = with(instruction); }

 private:
  ConstantReads with(const IrInstruction& instruction) const;

  ConstantReads reads_ = ConstantReads::NONE;
};

// A word writes temporaries, or different lanes of one output.
class RegisterFillModel {
 public:
  bool can_accept(const IrInstruction& instruction) const;
  void accept(const IrInstruction& instruction);

 private:
  bool writes_temporaries_ = false;
  std::optional<Destination> output_;
};

}  // namespace tessu::compiler
