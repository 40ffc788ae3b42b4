// What a source reads once nothing that it needs is left of its producer.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Made in ENTRY when it is first asked for.
class UndefinedValue {
 public:
  explicit UndefinedValue(ShaderUnit& unit) : unit_(unit) {}

  IrInstruction& get() {
    if (!marker_) marker_ = &unit_.entry().prepend(unit_.new_instruction(Opcode::UNDEFINED));
    return *marker_;
  }

 private:
  ShaderUnit& unit_;
  IrInstruction* marker_ = nullptr;
};

}  // namespace tessu::compiler
