// What a canned sequence works with: the translated sources of one input instruction, and the means to compute
// temporaries from them and to write the result.
#pragma once

#include "compiler/frontend/operands/result_writer.h"

namespace tessu::compiler {

class Expansion {
 public:
  // Emits what the sources need.
  Expansion(Translation& translation, const InputInstruction& input);
  // Emits what the destination needs.
  void finish();

  // Sources count from 0. A matrix spans several rows.
  const IrOperand& source(int i, int row = 0) const { return sources_[i][row]; }
  ResultWriter& result(int row = 0) { return *results_[row]; }

  // These choose the strict form of an opcode where the control field and the target ask for it.
  IrOperand compute(Opcode opcode, Terms sources) { return code.compute(form_of(opcode), sources); }
  IrOperand scalar(Opcode opcode, Terms sources) { return code.scalar(form_of(opcode), sources); }
  void write(Opcode opcode, Terms sources, Lanes lanes = ALL_LANES);
  // Places a fetch whose value is the result.
  void write_fetched(IrInstruction& fetch);

  // The entry that a field of the control chooses; a field beyond the table is malformed.
  template <typename Entry, size_t COUNT, typename Field>
  const Entry& choose(const Entry (&table)[COUNT], Field field) const {
    if (static_cast<size_t>(field) >= COUNT) unit.abort(ErrorCode::MALFORMED_PROGRAM);
    return table[static_cast<size_t>(field)];
  }

  Translation& translation;
  ShaderUnit& unit;
  CodeBuilder& code;
  const InputInstruction& input;
  const uint32_t control;
  bool sampler_divides = false;  // The division of the coordinate by its w is left to the fetch.

 private:
  static constexpr int MAX_ROWS = 4;

  Opcode form_of(Opcode opcode) const;
  IrOperand translate_coordinate(InputOperand coordinate);

  IrOperand sources_[InputInstruction::MAX_SOURCES][MAX_ROWS];
  std::optional<ResultWriter> results_[MAX_ROWS];
};

using Sequence = void(Expansion&);

// The form without the rule for zero, and in which a NaN loses to a number; any other opcode is its own.
Opcode strict_form(Opcode opcode);

}  // namespace tessu::compiler
