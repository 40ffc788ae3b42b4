/*
 * Works out which channels of which value an instruction writes, keeps from its merge source, or
 * reads. Uses and definitions both consult channels_written, so they agree on which instruction is
 * credited with a write. In a backward step remove_definitions must run before add_uses: a channel
 * that a group both reads and writes has to stay live above it.
 */
#include "compiler/backend/regalloc/values/channel_effects.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

bool has_no_effect(const AllocatorState& state, const IrInstruction& instruction) {
  return instruction.is_phi() || is_mix_or_group(instruction) || state.is_removed(instruction);
}

bool is_preloaded(const IrInstruction& instruction) {
  return instruction.is(OpcodeCategory::INPUT_DECL, OpcodeCategory::VERTEX_INPUT_DECL, OpcodeCategory::REGISTER_DECL) &&
         instruction.has(InstructionFlag::FIXED_DESTINATION);
}

// The first of a group of vertex fetches leaves its destination to a copy behind it, but does the writing itself.
const IrInstruction* delivery_of(const IrInstruction* fetch) {
  const bool linked = fetch && fetch->is(OpcodeCategory::WINDOW_READ) && fetch->fetch().link;
  return linked && fetch->fetch().link->is_live() ? fetch->fetch().link : nullptr;
}

void add_use(AllocatorState& state, const IrInstruction& reader, int source, Lanes lanes, ChannelSet& live) {
  const IrInstruction* const producer = reader.producer(source);
  const int value = state.value_of(producer);
  if (value == NO_VALUE) return;
  // A local source whose producer is credited with a write adds nothing. If the producer has none,
  // as with a phi or a removed copy, the read still counts.
  if (is_local_source(reader, source) && channels_written(state, *producer)) return;

  // A channel that nothing writes would otherwise be live all the way from ENTRY.
  if (!producer->has(InstructionFlag::FIXED_DESTINATION)) lanes = channels_written_in_chain(producer, lanes);
  live.add(value, lanes);
}

}  // namespace

Lanes kept_channels(const IrInstruction& instruction) {
  // A write through an output index may miss the register, which then keeps every channel.
  const Lanes overwritten = index_move_from_output_index(instruction) ? Lanes() : instruction.written_lanes();
  // A write of channels 0 and 1 asks the chain for 2 and 3, and keeps those of them that have been
  // written there.
  return channels_written_in_chain(instruction.merge_producer(), ~overwritten);
}

ChannelWrite channels_written(AllocatorState& state, const IrInstruction& instruction) {
  if (const IrInstruction* delivery = delivery_of(&instruction)) {
    return {state.value_of(delivery), delivery->written_lanes(), {}};
  }
  if (has_no_effect(state, instruction) || is_preloaded(instruction)) return {};

  // The copy behind a linked fetch is credited with no write, since the fetch has it, but still
  // answers for the kept channels.
  const bool delivers_fetch = delivery_of(instruction.producer(1)) == &instruction;
  const Lanes written = delivers_fetch ? Lanes() : instruction.written_lanes();
  const Lanes kept = kept_channels(instruction);
  if ((written | kept).empty()) return {};
  return {state.value_of(&instruction), written, kept};
}

void remove_definitions(AllocatorState& state, IssueGroup group, ChannelSet& live) {
  for (const IrInstruction& member : group) {
    // Kept channels go as well: this value defines them, and add_uses asks the merge source for
    // them again.
    if (const ChannelWrite write = channels_written(state, member)) live.remove(write.value, write.defined());
  }
}

void add_uses(AllocatorState& state, IssueGroup group, ChannelSet& live) {
  for (const IrInstruction& member : group) {
    if (has_no_effect(state, member)) continue;
    // A partial write's last source is its merge source, read in the kept channels rather than
    // through a swizzle, so it is handled apart.
    for (int source : from_to(1, member.total_sources() - member.is_partial_write())) {
      add_use(state, member, source, member.source(source).swizzle.components(), live);
    }
    if (member.is_partial_write()) add_use(state, member, member.total_sources(), kept_channels(member), live);
  }
}

}  // namespace tessu::compiler
