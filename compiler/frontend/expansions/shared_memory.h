// The local data share, through which hull and domain programs pass their patches. A hull program sees
//
//   [ input points of every patch | output points of every patch | constants of every patch ]
//
// and finds its own part from the patch's number and from sizes that the driver puts in a constant buffer. The code
// for these bases stands at the start of the program, and is made when it is first needed.
#pragma once

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {

inline constexpr int BYTES_PER_VECTOR_SHIFT = 4;
inline constexpr int LANES_PER_VECTOR_SHIFT = 2;

enum class PatchPoints : uint8_t { INPUT, OUTPUT };

class SharedMemory {
 public:
  explicit SharedMemory(ShaderUnit& unit) : unit_(&unit) {}

  // Offsets count bytes.
  IrOperand read_point(CodeBuilder& code, PatchPoints points, const IrOperand& point, const IrOperand& offset);
  IrOperand read_patch_constant(CodeBuilder& code, const IrOperand& offset);
  // An output that is a tessellation factor also goes to the tessellator.
  void write_output(CodeBuilder& code, int number, const IrOperand& offset, const IrOperand& value, Lanes lanes);
  // All writes are seen before the program ends.
  void finish_hull_program();

 private:
  using Base = std::optional<IrOperand>;

  // Ends the compile when the stage has no such part.
  IrOperand base(Base SharedMemory::*part);
  void create_thread_registers(CodeBuilder& code);
  void create_patch_registers(CodeBuilder& code);
  IrOperand layout_word(CodeBuilder& code, LdsLayoutWord word) const;
  void write_factor(CodeBuilder& code, const IrOperand& offset, int first_output, const IrOperand& factor);

  ShaderUnit* unit_;
  Base input_points_;
  Base output_points_;
  Base patch_constants_;
  Base factors_;
};

}  // namespace tessu::compiler
