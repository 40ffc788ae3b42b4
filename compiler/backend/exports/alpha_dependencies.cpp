/*
 * Starts at the pixel program's colour exports that write a computed alpha and works backwards
 * through a list of pending instruction and channel pairs. Each pair leads to the writers of the
 * components it reads, and each resource read on the way is marked in the compile result. Programs
 * of other kinds are left alone.
 */
#include "compiler/backend/exports/alpha_dependencies.h"

#include "compiler/core/context/result_writers.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

bool exports_alpha(const IrInstruction& instruction) {
  return (is_export_instruction(instruction) || is_colour_fog_export(instruction)) &&
         instruction.dest.file == RegisterFile::EC && instruction.dest.mask[W] == LaneWrite::RESULT;
}

// The sources that the result is made of.
Range<IndexIterator> value_sources(const IrInstruction& instruction) {
  if (is_indexed_read(instruction) || is_indexed_write(instruction)) return from_to(1, 1);
  // An empty range: the trace ends at a fetch, so what went into its coordinates is not followed.
  if (!is_alu_operation(instruction) && !instruction.is_phi()) return from_to(1, 0);
  // Source 1 of a select is its condition, so its values begin at 2.
  return from_to(is_conditional_select(instruction) ? 2 : 1, instruction.source_count());
}

struct Channel {
  IrInstruction* instruction;
  int channel;
};

}  // namespace

void trace_colour_output_dependencies(ShaderUnit& unit) {
  if (!unit.is_pixel()) return;

  Vector<Channel> pending(unit.scratch());
  Vector<Lanes> reached(unit.scratch(), unit.instruction_id_count());
  const auto reach = [&](IrInstruction* writer, int channel) {
    // A pair enters the list at most once, which ends the trace even where phis form a cycle. A
    // missing writer is ignored.
    if (!writer || reached[writer->id()].has(channel)) return;
    reached[writer->id()].add(channel);
    pending.push_back({writer, channel});
  };

  for (IrInstruction* root : unit.roots()) {
    if (exports_alpha(*root)) reach(root, W);
  }
  while (!pending.empty()) {
    const auto [instruction, channel] = pending.take_last();
    if (instruction->info().has(OpcodeInfo::READS_RESOURCE)) {
      mark_resource_output_use(unit.compiler().result(), instruction->fetch().resource_index);
    }
    for (int k : value_sources(*instruction)) {
      if (!instruction->producer(k)) continue;
      for (int read : source_components_read(*instruction, k, Lanes::only(channel))) {
        // A partial write may not hold the component itself, so the one that really wrote it is
        // looked up.
        reach(find_component_writer(*instruction->producer(k), read), read);
      }
    }
  }
}

}  // namespace tessu::compiler
