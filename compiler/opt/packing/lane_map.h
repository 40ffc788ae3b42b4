// One operand made of channels of two values, for a packed instruction whose halves read different producers.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

class LaneMap {
 public:
  // These answer false when there is no room. The first keeps the entries sorted, so that equal sets make equal maps;
  // the second puts each channel in its own lane, as a merge source needs it.
  bool add_channels(IrInstruction& producer, Lanes channels);
  bool add_channels_in_place(IrInstruction& producer, Lanes channels);

  bool operator==(const LaneMap& other) const;
  // Has every channel of the other, in any position.
  bool holds(const LaneMap& other) const;
  bool reads(const IrInstruction& producer) const;
  // What an operand on one of the producers selects when it reads the map instead.
  Swizzle redirect(const IrOperand& operand) const;

  // Makes the instruction that gathers the channels, as early as it can stand ahead of its first reader.
  void build(IrInstruction& reader);

  IrInstruction* instruction = nullptr;
  int references = 0;  // candidates that would use it

 private:
  struct Entry {
    IrInstruction* producer = nullptr;
    int channel = X;

    bool operator==(const Entry& other) const { return producer == other.producer && channel == other.channel; }
  };

  int position_of(Entry entry) const;

  Entry entries_[LANE_COUNT];
};

}  // namespace tessu::compiler
