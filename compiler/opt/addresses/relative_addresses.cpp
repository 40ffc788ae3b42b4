/*
 * Turns register, buffer and array accesses whose index proves constant into direct ones. One walk
 * remembers constant results as it goes, so an index computed by earlier instructions is known
 * when an access needs it; the access is then renamed, looked up or fed from the stored value. A
 * second sweep cleans copy sources once the remembered values are no longer needed, and last comes
 * the check whether the array still has readers.
 */
#include "compiler/opt/addresses/relative_addresses.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/instruction_rewrites.h"
#include "compiler/core/rewrite/lane_folding.h"
#include "compiler/opt/addresses/known_channels.h"
#include "compiler/opt/combine/copies/move_propagation.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

// Source k reads what a chain of plain copies was copying.
void collapse_move_chain(IrInstruction& instruction, int k) {
  // Limited to the channels that the instruction reads, so that a copy writing just those still
  // counts as a link.
  IrOperand end = instruction.source(k).swizzled(Swizzle::identity_on(source_channels_read(instruction, k)));
  // A link must itself write every component still wanted, because lanes merged in from elsewhere
  // would be lost by reading through it. Copies out of indexed files end the chain, as their value
  // depends on an index too.
  const auto is_link = [&](const IrInstruction* copy) {
    return copy && is_plain_move(*copy) && copy->written_lanes().covers(end.swizzle.components()) &&
           copy->producer(1) && regfile_index_kind(copy->source_file(1)) == IndexKind::NONE;
  };
  while (is_link(end.producer)) end = end.producer->source(1).read_through(end);

  const TargetDescription& target = instruction.unit().target();
  // Only the far end of the chain is offered to the target. If it is refused, the source stays as
  // it was and no nearer link is tried.
  if (end.producer != instruction.producer(k) && target.accepts_operand_swizzle(instruction, k, end.swizzle) &&
      target.check_operand_legality(instruction, k, *end.producer, end.absolute, end.negate)) {
    instruction.rebind_source(k, operand_for(instruction, end));
  }
}

// An R number counts as physical only with FIXED_DESTINATION, the flag that fold_output_index sets
// on the writes it redirects.
bool writes_physical_register(const IrInstruction& instruction, int number) {
  const Destination& dest = instruction.dest;
  const bool is_fixed = dest.file == RegisterFile::P ||
                        (dest.file == RegisterFile::R && instruction.has(InstructionFlag::FIXED_DESTINATION));
  return instruction.has_destination && is_fixed && dest.number == number;
}

// The latest write of any of the channels of a physical register that runs before the position on every path.
IrInstruction* find_earlier_write(const IrInstruction& position, int number, Lanes channels) {
  // Walks back through the position's own block, then through its chain of dominators, each from
  // its end marker. Blocks that do not dominate the position are not searched.
  const Block* block = position.block();
  for (IrInstruction* earlier = position.prev(); block;) {
    for (; earlier; earlier = earlier->prev()) {
      if (writes_physical_register(*earlier, number) && earlier->written_lanes().overlaps(channels)) return earlier;
    }
    block = block->immediate_dominator;
    if (block) earlier = &block->end_marker();
  }
  return nullptr;
}

class AddressFolder {
 public:
  explicit AddressFolder(ShaderUnit& unit) : unit_(unit), known_(unit) {}

  // The order matters: indexed sources are resolved first, so the later steps see the direct
  // operands, and arithmetic comes last, so that an instruction rewritten to a move above can
  // still have its value remembered.
  void visit(IrInstruction& instruction) {
    if (instruction.is(OpcodeCategory::COPY) && instruction.dest.file == RegisterFile::ORI)
      fold_output_index(instruction);
    // A phi takes its sources at the ends of the preceding blocks, so copies gathered in front of
    // it would stand in the wrong place.
    if (!instruction.is_phi()) {
      for (int k : instruction.source_indices()) fold_indexed_source(instruction, k);
    }
    if (instruction.is(OpcodeCategory::TARGET_NOTED)) unit_.target().note_instruction(instruction);
    if (instruction.is(Opcode::INT_SELECT_EQUAL, Opcode::INT_SELECT_GREATER, Opcode::INT_SELECT_GREATER_EQUAL))
      fold_select(instruction);

    if (instruction.is(Opcode::CONSTANT_BUFFER_READ)) {
      fold_buffer_index(instruction);
    } else if (instruction.is(Opcode::IMMEDIATE_BUFFER_READ)) {
      fold_table_lookup(instruction);
    } else if (is_indexed_read(instruction)) {
      forward_stored_value(instruction);
    } else if (is_indexed_write(instruction) || instruction.is(Opcode::PASS_THROUGH) || is_alu_operation(instruction)) {
      for (int k : instruction.source_indices()) collapse_move_chain(instruction, k);
    }
    if (is_alu_operation(instruction) && writes_temp_register(instruction) && !writes_constant_channel(instruction))
      fold_arithmetic(instruction);
  }

 private:
  // The register that an indexed copy stands for, when its index is known. Beyond the file it is the first.
  std::optional<int> resolve(const IrInstruction* copy) const {
    if (!copy || !copy->is(OpcodeCategory::INDEXED_COPY)) return std::nullopt;
    const std::optional<uint32_t> bits = known_.single_constant_value(copy->source(1));
    return bits ? std::optional(indexed_register(*copy, *bits)) : std::nullopt;
  }

  void fold_output_index(IrInstruction& write) {
    constexpr int INDEX_SOURCE = 2;
    const std::optional<int> number = write.has_extra_sources() ? resolve(write.producer(INDEX_SOURCE)) : std::nullopt;
    if (!number) return;
    // From here on the value is found by register number instead of through a producer link, which
    // is why the write becomes a fixed destination and a root. The index source goes last, since
    // resolve needed it.
    write.dest = {RegisterFile::R, *number, write.dest.mask};
    write.flags.set(InstructionFlag::FIXED_DESTINATION);
    unit_.add_root(write);
    write.remove_source(INDEX_SOURCE);
  }

  void fold_indexed_source(IrInstruction& reader, int k) {
    const RegisterFile file = reader.source_file(k);
    const std::optional<int> number =
        is_one_of(file, RegisterFile::CBI, RegisterFile::TBI) ? resolve(reader.producer(k)) : std::nullopt;
    if (!number) return;
    IrInstruction* const value = file == RegisterFile::CBI
                                     ? constant_register_operand(unit_, RegisterFile::C, *number).producer
                                     : gather_register(reader, *number, source_components_read(reader, k));
    // Only the producer changes. The reader's swizzle still fits because gather_register leaves
    // every channel in its own lane. Without a value the indexed read stays.
    if (value) reader.set_producer(k, value);
  }

  // The channels of a physical register as the reader would find them, copied together where several writes made them.
  IrInstruction* gather_register(IrInstruction& reader, int number, Lanes channels) {
    IrInstruction* writes[LANE_COUNT] = {};
    for (int channel : channels) {
      writes[channel] = find_earlier_write(reader, number, Lanes::only(channel));
      // Giving up here, before any copy is inserted, leaves the program untouched.
      if (!writes[channel]) return nullptr;
    }
    if (channels.empty()) return nullptr;
    if (all_of(channels, [&](int channel) { return writes[channel] == writes[channels.first()]; }))
      return writes[channels.first()];

    IrInstruction* gathered = nullptr;
    // Each round takes all the lanes of one write, so the loop ends after at most four. If A wrote
    // x and z and B wrote y, the first copy takes xz from A and the second takes y from B, merged
    // over the first. The last copy thus holds all the channels.
    while (!channels.empty()) {
      IrInstruction& write = *writes[channels.first()];
      Lanes lanes;
      for (int channel : channels) {
        if (writes[channel] == &write) lanes.add(channel);
      }
      gathered = &copy_over(gathered, reader, {write, Swizzle::identity_on(lanes)}, lanes);
      channels -= lanes;
    }
    return gathered;
  }

  IrInstruction& copy_over(IrInstruction* earlier, IrInstruction& position, const IrOperand& value, Lanes lanes) {
    IrInstruction& copy = insert_before(position, unit_.new_instruction(Opcode::MOVE, lanes, {value}));
    if (earlier) copy.set_merge_source(*earlier);
    return copy;
  }

  // The condition is compared with 0 as a signed number, and source 2 is taken if that holds, else
  // source 3. For INT_SELECT_GREATER, 5 picks source 2 and 0xFFFFFFFF, being -1, picks source 3.
  // All lanes used must agree, as one move replaces the whole select.
  void fold_select(IrInstruction& select) {
    const std::optional<uint32_t> condition = known_.single_constant_value(select.source(1));
    if (condition)
      reduce_to_move(select, evaluate_compare(compare_kind(select), static_cast<int32_t>(*condition), 0) ? 2 : 3);
  }

  void fold_buffer_index(IrInstruction& read) {
    if (const std::optional<uint32_t> index = known_.of(read.source(2), X))
      read.rebind_source(2, int_literal(unit_, static_cast<int32_t>(*index)));
  }

  void fold_table_lookup(IrInstruction& read) {
    const std::optional<uint32_t> row = known_.of(read.source(1), X);
    if (!row) return;
    ChannelValues values{};
    // The unsigned comparison also puts negative rows outside the table, where every lane reads 0.
    // Inside it, row 2 lane 1 is entry 4 * 2 + 1 = 9.
    const bool in_table = *row < static_cast<uint32_t>(unit_.immediate_constants.size() / LANE_COUNT);
    for (int lane : ALL_LANES)
      values[lane] = in_table ? unit_.immediate_constants.get(LANE_COUNT * static_cast<int>(*row) + lane) : 0;
    read.remove_extra_sources();
    read.rebuild(Opcode::MOVE,
                 {literal_operand(unit_, literal_keys(LiteralKind::INTEGER, values), read.written_lanes())});
  }

  // a[k] = v; ... = a[k]  ->  v, where the latest writes all go to that element and between them cover the read.
  void forward_stored_value(IrInstruction& read) {
    const std::optional<uint32_t> index = known_.of(read.source(2), X);
    // The replacement is a plain move of whole lanes, so a read that merges, modifies its result
    // or swizzles the array is left alone.
    if (!index || read.is_partial_write() || read.has_result_modifier() || !read.source(1).swizzle.is_identity())
      return;

    PtrVector<IrInstruction> stores(unit_.scratch());
    Lanes missing = read.written_lanes();
    for (IrInstruction* store = read.producer(1); !missing.empty(); store = store->producer(STORE_CHAIN_SOURCE)) {
      // Going from the newest store to older ones, a store whose index is unknown or different
      // ends the attempt, even if the lanes still missing lie further back.
      if (!store || !is_indexed_write(*store) || store->has_result_modifier() ||
          known_.of(store->source(2), X) != index || store->index.offset != read.index.offset) {
        return;
      }
      // A store that supplies none of the missing lanes is hidden by newer ones and needs no copy.
      if (store->written_lanes().overlaps(missing)) stores.push_back(store);
      missing -= store->written_lanes();
    }

    IrInstruction* element = nullptr;
    // Oldest first, because a copy takes all the lanes of its store, including those overwritten
    // later. After a[2].xy = p and a[2].x = q, p is copied to xy and then q over x.
    for (const IrInstruction* store : stores.reversed())
      element = &copy_over(element, read, store->source(1), store->written_lanes());
    if (element) read.rebuild(Opcode::MOVE, {{*element, Swizzle::identity_on(read.written_lanes())}});
  }

  // After the literal window has once run out, results are only remembered, for the sake of the indexes.
  void fold_arithmetic(IrInstruction& instruction) {
    // Folding comes before the tests below, so that copies and roots, which are not rewritten
    // here, still have their values remembered for later indexes.
    const std::optional<ChannelValues> values = known_.fold(instruction);
    if (!values || instruction.is(OpcodeCategory::COPY) || instruction.is_root() || instruction.written_lanes().empty())
      return;
    if (!unit_.compiler().retry.constant_literals) return;
    // The folded values already include scaling and saturation. Left in place, a doubling that had
    // turned 0.25 into 0.5 would act again and give 1.
    instruction.saturate = false;
    instruction.output_scale = 0;
    const LiteralKind kind = handles_integers(instruction) ? LiteralKind::INTEGER : LiteralKind::FLOAT;
    instruction.rebuild(Opcode::MOVE,
                        {literal_operand(unit_, literal_keys(kind, *values), instruction.written_lanes())});
  }

  ShaderUnit& unit_;
  KnownChannels known_;
};

// What is written to an array that nothing reads any more need not be written.
void drop_unread_array(ShaderUnit& unit) {
  IrInstruction* last_write = nullptr;
  // Counted afresh, since forwarding may have replaced the reads that set it.
  unit.reads_indexed_memory = false;
  for_each_instruction(unit, [&](IrInstruction& instruction) {
    unit.reads_indexed_memory |= is_indexed_operation(instruction);
    if (instruction.has(InstructionFlag::FIXED_WRITE) && instruction.dest.file == RegisterFile::SMB)
      last_write = &instruction;
  });
  if (last_write && last_write->is_unused() && !unit.reads_indexed_memory) last_write->erase();
}

}  // namespace

void fold_relative_addresses(ShaderUnit& unit) {
  AddressFolder folder(unit);
  for_each_instruction(unit, [&](IrInstruction& instruction) { folder.visit(instruction); });

  // In a sweep of its own: it moves lanes between earlier instructions, whose values the folder remembers.
  for_each_instruction(unit, [](IrInstruction& instruction) {
    for (int k : instruction.source_indices()) clean_copy_source(instruction, k);
  });
  drop_unread_array(unit);
}

}  // namespace tessu::compiler
