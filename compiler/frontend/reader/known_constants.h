// The constants whose values the reader knows, from the request or from the program, and the ifs that they decide.
#pragma once

#include "compiler/core/operands/literal.h"
#include "compiler/core/support/vector.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

class KnownConstants {
 public:
  explicit KnownConstants(Arena& arena) : booleans_(arena), integers_(arena), floats_(arena) {}

  // A later record of a register hides an earlier one.
  void record_boolean_literal(int key, bool value) { booleans_.push_back({key, value}); }
  void record_int_literal(int key, const ChannelValues& values) { integers_.push_back({key, values}); }
  void record_float_literal(int key, const ChannelValues& values) { floats_.push_back({key, values}); }

  // Whether an IF_BOOLEAN or an IF_COMPARE takes its then arm; nothing when only running it can tell.
  std::optional<bool> decide_boolean(const InputInstruction& branch) const;
  std::optional<bool> decide_compare(const InputInstruction& branch) const;

 private:
  template <typename Value>
  struct Entry {
    int key;
    Value value;
  };

  // Lane x of the source, after its modifiers.
  std::optional<float> lookup_literal(const InputOperand& source) const;

  Vector<Entry<bool>> booleans_;
  // Recorded like the others, though no branch that the reader decides compares integers.
  Vector<Entry<ChannelValues>> integers_;
  Vector<Entry<ChannelValues>> floats_;
};

}  // namespace tessu::compiler
