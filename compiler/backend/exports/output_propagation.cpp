#include "compiler/backend/exports/output_propagation.h"

#include "compiler/core/flow/block_order.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/mix_merging.h"

namespace tessu::compiler {
namespace {

// Lanes that select a channel which the mask fills with a constant select that constant instead.
Swizzle with_constants_of(WriteMask mask, Swizzle map) {
  for (int lane : map.channel_lanes()) {
    if (mask[map[lane]] == LaneWrite::ZERO) {
      map.set(lane, SELECT_ZERO);
    } else if (mask[map[lane]] == LaneWrite::ONE) {
      map.set(lane, SELECT_ONE);
    }
  }
  return map;
}

Swizzle lane_map_of(const IrInstruction& output) {
  return output.source(1).swizzle.then(
      with_constants_of(output.dest.mask, Swizzle::identity_on(output.written_lanes())));
}

WriteMask mask_for(Swizzle map) {
  WriteMask mask = map.channel_lanes();
  for (int lane : map.used_lanes() - map.channel_lanes()) {
    mask.set(lane, map[lane] == SELECT_ZERO ? LaneWrite::ZERO : LaneWrite::ONE);
  }
  return mask;
}

// The lanes that take a channel which the value writes itself.
Lanes lanes_served_by(const IrInstruction& value, Swizzle map) {
  Lanes served;
  for (int lane : map.channel_lanes()) {
    if (value.writes_lane(map[lane])) served.add(lane);
  }
  return served;
}

// The hardware writes zeros to all the lanes that get nothing else, so an export with a zero must fill every lane.
void fill_beside_zeros(WriteMask& mask) {
  if (mask.zero_lanes().empty()) return;
  for (int lane : ~mask.lanes()) mask.set(lane, LaneWrite::ONE);
}

bool is_mere_copy(const IrInstruction& output) {
  return (is_export_instruction(output) || output.is(OpcodeCategory::COPY)) && output.producer(1) &&
         output.total_sources() == 1 && source_is_unmodified(output, 1) && !output.has(InstructionFlag::KEPT);
}

// Its result can be had in other lanes, by permuting its sources or because all lanes are alike.
bool tolerates_lane_remap(const IrInstruction& instruction) {
  const OpcodeInfo& info = instruction.info();
  return info.is_channelwise() || info.has(Capability::SINGLE_VALUED) ||
         (info.runs_on_scalar_unit() && !info.has(Capability::DISTINCT_LANES));
}

// Where 1.0 costs no constant register:  move(2^n)  ->  move(1.0) * 2^n
void fold_literal_move_scale(IrInstruction& move) {
  ShaderUnit& unit = move.unit();
  const uint32_t one = bits_of(1.0f);
  if (!move.is(OpcodeCategory::COPY) || !is_plain_copy_candidate(move)) return;
  if (!unit.target().encode_float_constant({one, one, one, one}, SWIZZLE_IDENTITY)) return;

  const std::optional<LiteralKey> constant = source_common_constant(move.source(1), move.dest.mask.computed_lanes());
  const std::optional<int> scale = constant ? scale_shift_code(constant->as_float()) : std::nullopt;
  if (!scale || !unit.target().literal_in_range(*scale)) return;
  move.rebind_source(1, float_literal(unit, 1));
  move.output_scale = static_cast<int8_t>(*scale);
}

}  // namespace

OutputPropagation::OutputPropagation(IrInstruction& allocation)
    : unit_(allocation.unit()),
      output_{RegisterFile::NONE, 0, &allocation},
      positions_(block_list_positions(unit_)),
      tasks_(unit_.scratch()) {}

void OutputPropagation::propagate_copy_into_output(IrInstruction& output) {
  if (output.written_lanes().empty()) return output.erase();

  const Task whole{output.producer(1), lane_map_of(output), {output_.allocation->block(), &unit_.exit()}};
  if (!is_mere_copy(output) || !can_write_output_directly(whole, 1)) {
    fill_beside_zeros(output.dest.mask);
    output.insert_source(*output_.allocation);
    return;
  }

  output_.file = output.dest.file;
  output_.number = output.dest.number;
  output.erase();
  tasks_.push_back(whole);
  while (!tasks_.empty()) write_output(tasks_.take_last());
}

bool OutputPropagation::contains(Scope scope, const Block& block) const {
  const int position = positions_[block.id()];
  return block.has(BlockFlag::EXPORT_REGION) && position >= positions_[scope.first->id()] &&
         position <= positions_[scope.last->id()];
}

// The arm from which source k of a phi in an if's footer arrives.
OutputPropagation::Scope OutputPropagation::arm_of(const IrInstruction& phi, int k) const {
  const IfHeaderBlock& header = *phi.block()->to<IfFooterBlock>().header;
  Block* const last = phi.block()->predecessor(k - 1);
  return {positions_[last->id()] >= positions_[header.else_block->id()] ? header.else_block : header.then_block, last};
}

// A task that is still to come reads it, though no instruction does yet.
bool OutputPropagation::is_awaited(const IrInstruction& value) const {
  return any_of(tasks_, [&](const Task& task) { return task.value == &value; });
}

// `known_uses` are those that are about to go. A mix can be worked into its own producer, which then decides.
bool OutputPropagation::can_write_output_directly(const Task& task, int known_uses) const {
  IrInstruction* writer = task.value;
  if (writer->use_count() != known_uses || is_awaited(*writer)) return false;
  if (writer->is(OpcodeCategory::MIX)) {
    if (!writer->producer(1) || !writer->producer(1)->has_single_use() || !can_merge_producer(*writer)) return false;
    writer = writer->producer(1);
  }
  return (computes_in_alu(*writer) || writer->is_phi()) && unit_.target().keeps_export_instruction(*writer) &&
         contains(task.scope, *writer->block()) && (task.map.is_identity() || tolerates_lane_remap(*writer));
}

// Each producer must run only when its value is the one that the phi would choose.
bool OutputPropagation::can_split_phi(const Task& task) const {
  const IrInstruction& phi = *task.value;
  return phi.block()->is_if_footer() && all_of(phi.source_indices(), [&](int k) {
           IrInstruction* const source = phi.producer(k);
           return source && !source->is_phi() && can_write_output_directly({source, task.map, arm_of(phi, k)}, 1);
         });
}

void OutputPropagation::write_output(Task task) {
  if (task.value->is(OpcodeCategory::MIX) && can_write_output_directly(task, 0)) {
    IrInstruction& mix = *task.value;
    task.value = &rebuild_producer_with_copies(mix);
    mix.erase();
  }

  // Constant lanes go to the oldest link that is needed.
  IrInstruction& value = *task.value;
  IrInstruction* const below = value.merge_producer();
  const Lanes served = lanes_served_by(value, task.map);
  const bool needs_below = below && served != task.map.channel_lanes();
  const Task rest{below, task.map.restricted_to(~served), task.scope};
  const Task own{&value, task.map.restricted_to(needs_below ? served : ALL_LANES), task.scope};

  if (needs_below && served.empty() && !is_awaited(value) && value.erase_if_unused()) {
    tasks_.push_back(rest);
    return;
  }
  if (served.empty() || !can_write_output_directly(own, 0)) return copy_into_output(task);
  if (value.is_phi()) return can_split_phi(task) ? split_phi(task) : copy_into_output(task);

  value.remove_merge_source();
  if (needs_below) {
    tasks_.push_back(rest);
  } else if (below && !is_awaited(*below)) {
    below->erase_if_unused();
  }

  const Task moved{value.producer(1), own.map, task.scope};
  if (is_plain_move(value) && moved.value && can_write_output_directly(moved, 1)) {
    value.erase();
    tasks_.push_back(moved);
  } else {
    retarget(value, with_constants_of(value.dest.mask, own.map));
  }
}

void OutputPropagation::split_phi(const Task& task) {
  IrInstruction& phi = *task.value;
  for (int k : phi.source_indices()) tasks_.push_back({phi.producer(k), task.map, arm_of(phi, k)});
  phi.erase();
}

// A lane whose channel nothing has written is left alone: the writer's sources have nothing for it.
void OutputPropagation::retarget(IrInstruction& writer, LaneMap map) {
  const Lanes computed = lanes_served_by(writer, map);
  writer.dest.mask = mask_for(map) & computed;
  if (writer.info().is_channelwise()) {
    for (int k : writer.source_indices())
      writer.set_swizzle(k, writer.source(k).swizzle.then(map.restricted_to(computed)));
  }
  output_.redirect(writer);
  split_off_zeros(writer);
  fold_literal_move_scale(writer);
}

void OutputPropagation::copy_into_output(const Task& task) {
  const Lanes channels = task.map.channel_lanes();
  IrInstruction& copy = output_.new_move(mask_for(task.map), {*task.value, task.map.restricted_to(channels)});
  place_copy(copy, task);
  split_off_zeros(copy);
  if (copy.written_lanes().empty()) copy.erase();
}

// As early as the value, the allocation and the scope allow.
void OutputPropagation::place_copy(IrInstruction& copy, const Task& task) {
  IrInstruction& value = *task.value;
  IrInstruction& allocation = *output_.allocation;
  Block& block = contains(task.scope, *value.block()) ? *value.block() : *task.scope.first;

  if (const LoopHeaderBlock* loop = block.as<LoopHeaderBlock>()) {
    loop->post_footer->insert_after_phis(copy);
  } else if (&block == allocation.block() && !(value.block() == &block && instruction_dominates(allocation, value))) {
    insert_after(allocation, copy);
  } else if (&block == value.block() && !value.is_phi()) {
    insert_after(value, copy);
  } else {
    block.insert_after_phis(copy);
  }
}

// A write that must leave some lane alone cannot have the hardware supply its zeros.
void OutputPropagation::split_off_zeros(IrInstruction& writer) {
  const Lanes zeros = writer.dest.mask.zero_lanes();
  if (zeros.empty() || writer.written_lanes().full()) return;
  for (int lane : zeros) writer.dest.mask.set(lane, LaneWrite::NOTHING);
  insert_after(writer, output_.new_move(zeros, float_literal(unit_, 0).swizzled(Swizzle::identity_on(zeros))));
}

}  // namespace tessu::compiler
