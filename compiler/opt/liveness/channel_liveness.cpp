#include "compiler/opt/liveness/channel_liveness.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/opt/liveness/dead_code.h"

namespace tessu::compiler {
namespace {

// A write through an output index may miss the register, so it hides nothing of what lies below it.
Lanes hidden_by(const IrInstruction& link) {
  return index_move_from_output_index(link) ? Lanes() : link.written_lanes();
}

// What a lower part held for its own readers comes along, as they will now be served by this one.
void absorb_lower_parts(IrInstruction& phi, Lanes wanted) {
  for (IrInstruction* part = phi.merge_producer(); part; part = part->merge_producer()) {
    if (!part->written_lanes().overlaps(wanted)) continue;
    phi.dest.mask |= part->written_lanes();
    part->dest.mask = part->live_lanes = Lanes();
  }
}

class ChannelLiveness {
 public:
  explicit ChannelLiveness(ShaderUnit& unit)
      : unit_(unit), passed_(unit.scratch(), unit.instruction_id_count()), pending_(unit.scratch()) {}

  Vector<Lanes> solve() {
    for_each_instruction(unit_, [&](IrInstruction& instruction) { seed(instruction); });
    while (!pending_.empty()) propagate(*pending_.take_last());
    return std::move(passed_);
  }

 private:
  // A vertex input that is merely kept may still shrink to the channels that are read; one that an index can reach is
  // on the root list.
  void seed(IrInstruction& instruction) {
    const bool is_seed = instruction.is(OpcodeCategory::VERTEX_INPUT_DECL) ? unit_.roots().contains(&instruction)
                                                                           : has_effect(instruction);
    instruction.live_lanes = is_seed ? instruction.written_lanes() : Lanes();
    if (is_seed) pending_.push_back(&instruction);
  }

  void propagate(const IrInstruction& instruction) {
    if (instruction.live_lanes.empty()) return;
    for (int k : read_source_indices(instruction)) {
      if (instruction.producer(k)) want(*instruction.producer(k), live_source_components(instruction, k));
    }
    if (IrInstruction* below = instruction.merge_producer()) want(*below, passed_[instruction.id()]);
  }

  void want(IrInstruction& value, Lanes channels) {
    IrInstruction& link = supplier_of(value, channels);
    if (!is_narrowable_writer(link)) return grow(link, link.written_lanes(), Lanes());

    if (link.is_phi() && link.is_partial_write()) {
      absorb_lower_parts(link, channels);
      return grow(link, link.written_lanes(), Lanes());
    }
    grow(link, channels & link.written_lanes(), channels - hidden_by(link));
  }

  void grow(IrInstruction& link, Lanes live, Lanes passed) {
    if (link.live_lanes.covers(live) && passed_[link.id()].covers(passed)) return;
    link.live_lanes |= live;
    passed_[link.id()] |= passed;
    pending_.push_back(&link);
  }

  ShaderUnit& unit_;
  Vector<Lanes> passed_;
  PtrVector<IrInstruction> pending_;
};

}  // namespace

bool is_narrowable_writer(const IrInstruction& instruction) {
  return writes_temp_register(instruction) || writes_sr_or_sbi(instruction) ||
         regfile_is_constant(instruction.dest.file) || regfile_is_stage_input(instruction.dest.file);
}

Lanes live_source_components(const IrInstruction& instruction, int k) {
  return k <= instruction.source_count() ? source_components_read(instruction, k, instruction.live_lanes) : ALL_LANES;
}

IrInstruction& supplier_of(IrInstruction& value, Lanes channels) {
  IrInstruction* link = &value;
  while (link->merge_producer() && !link->written_lanes().overlaps(channels) && is_narrowable_writer(*link)) {
    link = link->merge_producer();
  }
  return *link;
}

Vector<Lanes> compute_channel_liveness(ShaderUnit& unit) { return ChannelLiveness(unit).solve(); }

}  // namespace tessu::compiler
