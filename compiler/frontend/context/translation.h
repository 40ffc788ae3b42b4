// The working state of one translation, which every part of the translator shares.
#pragma once

#include "compiler/frontend/context/flow_builder.h"
#include "compiler/frontend/expansions/shared_memory.h"

namespace tessu::compiler {

struct Translation {
  Translation(ShaderUnit& unit, TranslationRecord& record)
      : unit(unit), target(unit.target()), record(record), code(unit.entry()), flow(code, record), memory(unit) {}

  // What a pair of stages adds to the numbers of its resources.
  ResourceBases resource_bases() const {
    if (unit.is_paired_stage_flagged()) return target.resource_bases(PairedStage::SECOND);
    return unit.is_paired_stage_unflagged() ? target.resource_bases(PairedStage::FIRST) : ResourceBases{};
  }

  ShaderUnit& unit;
  TargetDescription& target;
  TranslationRecord& record;
  CodeBuilder code;
  FlowBuilder flow;
  SharedMemory memory;

  // The inputs of a primitive, each made when it is first read.
  IrInstruction* vertex_gather = nullptr;
  PtrVector<IrInstruction> vertex_input_declarations{unit.scratch()};
};

}  // namespace tessu::compiler
