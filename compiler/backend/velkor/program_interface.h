// What the target learns of a program's inputs and outputs on the way, to write into the result at the end.
#pragma once

#include "compiler/core/operands/channels.h"
#include "compiler/include/linkage.h"

namespace tessu::compiler {

class IrInstruction;

struct InterfaceDeclaration {
  LinkageUsage usage = LinkageUsage::POSITION;
  int usage_index = 0;
  int register_number = 0;
  Lanes channels;
  int extra = 0;

  // Of pixel inputs.
  LinkageDefault default_value = LinkageDefault::ZERO_ZERO;
  bool aux_flag = false;
  bool inverted_flag = false;
};

template <int CAPACITY>
struct InterfaceDeclarations {
  const InterfaceDeclaration* begin() const { return entries; }
  const InterfaceDeclaration* end() const { return entries + count; }

  InterfaceDeclaration entries[CAPACITY];
  int count = 0;
};

struct ProgramInterface {
  InterfaceDeclarations<64> inputs;
  InterfaceDeclarations<MAX_LINKAGE_RECORDS> outputs;
  int export_count = 0;  // The output slots that are taken.
  IrInstruction* fog_export_instruction = nullptr;
  bool point_size_from_vertex = false;  // It travels in the lane of the fog factor, and is announced as one.
  bool writes_position_to_memory = false;

  bool begins_with_fetch = false;  // Or with an allocation.
  bool reads_window_position = false;
  int window_position_register = 0;
  bool generates_parameters = false;  // For the window position or a pattern kill: it takes one more register.
};

}  // namespace tessu::compiler
