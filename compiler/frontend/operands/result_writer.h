// Delivers the result of one input instruction to its destination.
//
// Where the destination asks for no more than a mask and a saturate, instructions write its register directly.
// Otherwise they write a temporary, and `finish` scales it, fills in the constant lanes, clamps it and sends it on.
// Either way only the lanes that were both asked for and produced are written.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

// The lanes of a destination that have the mode.
Lanes lanes_with_mode(const il::LaneModes& modes, il::LaneMode mode);

// The register, not yet bound. Ends the compile unless the program may write it.
IrOperand writable_register(const Translation& translation, const InputOperand& destination);

class ResultWriter {
 public:
  ResultWriter(Translation& translation, const InputOperand& destination);

  // The lanes that the program wants computed.
  Lanes wanted_lanes() const { return lanes_with_mode(modifier_.lanes, il::LaneMode::WRITE); }
  // A fetch cannot mask or saturate, so it needs a temporary unless this holds.
  bool takes_raw_result() const { return redirected_ || (wanted_lanes().full() && !modifier_.saturate); }

  // Gives the instruction its destination, for these lanes of the result, and places it.
  void write(IrInstruction& instruction, Lanes lanes = ALL_LANES);
  // Likewise, but the instruction computes one lane, which a move copies to the others.
  void write_and_spread(IrInstruction& instruction, Lanes lanes);
  void finish();

 private:
  Destination translate_dest_operand(Lanes lanes);
  Destination loop_relative_output(Lanes lanes);
  void post_process(const Destination& final_place);

  Translation* translation_;
  InputOperand destination_;
  il::DestinationModifier modifier_;
  bool is_special_;
  bool clamps_explicitly_;
  bool redirected_;
  IrOperand place_;  // what the instructions write
  Lanes produced_;
};

}  // namespace tessu::compiler
