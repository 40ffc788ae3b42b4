/*
 * Moves an instruction's output scale into the producers of its operands, and from there further
 * back. ScalePropagation keeps a list of instructions that have just received a scale and visits
 * them in turn. Each move is tested by can_push_output_scale and then done by push_output_scale;
 * both walk the same chain of moves and partial writes through visit_suppliers, so they reach the
 * same instructions. A multiply hands its scale to one factor, an add to both terms, and a
 * multiply-add to one factor and the addend.
 */
#include "compiler/opt/combine/output_scale.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

constexpr int ADDEND = 3;

// Hands each instruction that must take the scale to the visitor. Fails where it refuses, or where a link is shared.
template <typename Visitor>
bool visit_suppliers(IrInstruction& value, Lanes channels, Visitor accepts) {
  bool supplies = true;
  for (IrInstruction* link = &value; link;) {
    // Links that supply no wanted channel need a single use as well, since the walk goes on
    // through them. For channels xy, a chain writing x, then z, then y visits the first and the
    // last.
    if (!link->has_single_use()) return false;
    if (supplies && is_plain_full_move(*link)) {
      link = link->producer(1);
      if (!link) return false;
      continue;
    }
    if (supplies && !accepts(*link)) return false;
    link = link->merge_producer();
    supplies = link && link->written_lanes().overlaps(channels);
  }
  return true;
}

bool can_push_through(const IrInstruction& reader, int k, int scale) {
  return reader.producer(k) &&
         can_push_output_scale(*reader.producer(k), scale, reader.source(k).swizzle.components()) &&
         reads_only_channels(reader.source(k));
}

void push_through(const IrInstruction& reader, int k, int scale) {
  push_output_scale(*reader.producer(k), scale, reader.source(k).swizzle.components());
}

// (x * 2^s) * y  ->  x * (y * 2^s), which leaves a copy that can go.
void move_scale_across_multiply(const IrInstruction& product, int from, int to) {
  IrInstruction& copy = *product.producer(from);
  // A saturating copy keeps its scale, because the clamp acts on the scaled value.
  if (!copy.is(OpcodeCategory::COPY) || copy.saturate || copy.is_partial_write() || copy.output_scale == 0) return;
  if (can_push_through(product, to, copy.output_scale)) push_through(product, to, std::exchange(copy.output_scale, 0));
}

bool bypass_plain_move(IrInstruction& reader, int k) {
  const IrInstruction& move = *reader.producer(k);
  // The budget is asked last, so that a refused move does not count against it.
  if (!is_plain_full_move(move) || !can_read_sources_of(reader, move) || !take_propagation_budget(reader.unit())) {
    return false;
  }
  reader.rebind_source(
      k, operand_for(reader, move.source(1)).with_swizzle(SWIZZLE_IDENTITY).read_through(reader.source(k)));
  return true;
}

class ScalePropagation {
 public:
  explicit ScalePropagation(ShaderUnit& unit) : pending_(unit.scratch()) {}

  void run(IrInstruction& first) {
    visit(first);
    while (!pending_.empty()) visit(*pending_.take_last());
  }

 private:
  void visit(IrInstruction& instruction) {
    if (!instruction.is(Opcode::ADD, Opcode::MUL, Opcode::MAD) || !all_sources_defined(instruction)) return;
    if (instruction.is(Opcode::ADD)) {
      move_scale_into(instruction, {1, 2});
      return;
    }

    bool bypassed[] = {false, false};
    if (instruction.producer(1)->has_single_unpinned_use() && instruction.producer(2)->has_single_unpinned_use()) {
      // If both factors are copies with scales 1 and 2, the first call can make them 0 and 3, the
      // second 3 and 0. The total stays 3.
      move_scale_across_multiply(instruction, 1, 2);
      move_scale_across_multiply(instruction, 2, 1);
      for (int k : {1, 2}) bypassed[k - 1] = instruction.is(Opcode::MAD) && bypass_plain_move(instruction, k);
    }
    for (int k : {1, 2}) {
      // Once factor 1 has taken the scale, the scale here is 0, and the try with factor 2 does
      // nothing.
      if (instruction.is(Opcode::MUL)) move_scale_into(instruction, {k});
      if (instruction.is(Opcode::MAD) && !bypassed[k - 1]) move_scale_into(instruction, {k, ADDEND});
    }
  }

  // Into all of these sources, or none.
  void move_scale_into(IrInstruction& instruction, std::initializer_list<int> sources) {
    const int scale = instruction.output_scale;
    // All sources are tested before any is changed, as scaling only one term of a sum would alter
    // the result.
    if (scale == 0 || !all_of(sources, [&](int k) { return can_push_through(instruction, k, scale); })) return;
    instruction.output_scale = 0;
    for (int k : sources) {
      push_through(instruction, k, scale);
      // The producer now has a scale of its own to hand on.
      pending_.push_back(instruction.producer(k));
    }
  }

  PtrVector<IrInstruction> pending_;
};

}  // namespace

bool can_push_output_scale(IrInstruction& value, int scale, Lanes channels) {
  return visit_suppliers(value, channels, [&](const IrInstruction& link) {
    // The scale would act before a saturating link's clamp: 0.75 with scale 1 should give 1.5 but
    // would be clamped to 1. The target must also accept the sum of both scales.
    return is_private_computation(link) && !link.saturate &&
           link.unit().target().literal_in_range(link.output_scale + scale);
  });
}

// Tests nothing itself, so can_push_output_scale must have agreed to the same arguments; that also
// bounds the sum that is narrowed here.
void push_output_scale(IrInstruction& value, int scale, Lanes channels) {
  visit_suppliers(value, channels, [&](IrInstruction& link) {
    link.output_scale = static_cast<int8_t>(link.output_scale + scale);
    return true;
  });
}

bool propagate_output_scale(IrInstruction& instruction) {
  // Must be noted before the run, which may clear the scale. A multiply that loses its scale still
  // answers false.
  const bool was_scaled_add = instruction.is(Opcode::ADD) && instruction.output_scale != 0;
  ScalePropagation(instruction.unit()).run(instruction);
  return was_scaled_add && instruction.output_scale == 0;
}

}  // namespace tessu::compiler
