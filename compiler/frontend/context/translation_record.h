// What translation leaves for the passes that complete the representation. It lives in the scratch arena.
#pragma once

#include <array>

#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/operands/register_range.h"

namespace tessu::compiler {

// The label of a JUMP_TO_LABEL that leaves the main program or a real subroutine. No INLINE_FUNC_END bears it.
inline constexpr int FUNCTION_END_LABEL = 0;

struct TranslationRecord {
  TranslationRecord(Arena& arena, int sampler_count)
      : pending_jumps(arena),
        loop_break_blocks(arena),
        loop_continue_blocks(arena),
        declared_samplers(arena, sampler_count),
        constant_buffer_sizes(arena) {}

  // Each is the last instruction of an arm or of a loop body.
  PtrVector<IrInstruction> pending_jumps;
  // The jumps that lie inside ifs, when they are to be lowered to flags. The only break of a loop is not among them.
  PtrVector<JumpBlock> loop_break_blocks;
  PtrVector<JumpBlock> loop_continue_blocks;

  // Whether an index, the loop's or a register's, picks among the vertex inputs, and among the interpolants that a
  // pixel program reads.
  bool indexes_vertex_inputs = false;
  bool indexes_interpolants = false;
  RegisterFile interface_file = RegisterFile::R;  // of the interpolants that were last declared or indexed

  // The ranges that the program declares as indexable: its interpolants, and its vertex inputs.
  RegisterRange input_register_range;
  RegisterRange vertex_input_range;
  // The same two, as its declarations of single registers span them.
  RegisterRange declared_register_range;
  RegisterRange declared_vertex_input_range;

  // What the program declares and no later step of this compiler reads: which samplers it declares, the size of each
  // constant buffer, the defaults of the lanes of registers other than temporaries, the control of OPCODE_122, and
  // the highest resource that a fetch or a level query reads (-1 while none does).
  BitSet declared_samplers;
  Vector<int> constant_buffer_sizes;
  std::array<DefaultValue, LANE_COUNT> register_defaults{};
  uint32_t opcode_122_control = 1;
  int highest_resource_index = -1;
};

}  // namespace tessu::compiler
