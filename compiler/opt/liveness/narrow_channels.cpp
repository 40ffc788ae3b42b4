/*
 * Works in four steps whose order matters: instructions are prepared, liveness is solved on the
 * prepared masks, all masks are cut to the live lanes, and only then are sources and merge sources
 * pointed at the links that serve them. Sources are rebound during the last walk, but merge
 * sources are merely noted, because the searches of later readers still follow them. Readers left
 * without a live supplier get a shared undefined value.
 */
#include "compiler/opt/liveness/narrow_channels.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/instruction_rewrites.h"
#include "compiler/opt/liveness/channel_liveness.h"
#include "compiler/opt/liveness/undefined_value.h"

namespace tessu::compiler {
namespace {

// True when the fetch itself fills the lane with this constant. With SELECT_ONE in w, a constant
// 1.0 matches there and 0.5 does not; a lane that selects a fetched channel never matches.
bool fetch_delivers(const IrInstruction& fetch, int lane, std::optional<LiteralKey> constant) {
  if (!constant || constant->kind != LiteralKind::FLOAT || fetch.dest.mask[lane] != LaneWrite::RESULT) return false;
  const int select = fetch.fetch().select[lane];
  return (select == SELECT_ZERO && constant->as_float() == 0) || (select == SELECT_ONE && constant->as_float() == 1);
}

// A move that writes over a fetch the very constants that the fetch delivers is a copy of the fetch.
void fold_constant_fill_move(IrInstruction& move) {
  IrInstruction* const fetch = move.merge_producer();
  if (!move.is(OpcodeCategory::COPY) || !fetch || !fetch->is(OpcodeCategory::WINDOW_READ)) return;
  if (move.has_result_modifier() || !move.dest.mask.constant_lanes().empty()) return;
  const auto is_delivered = [&](int lane) {
    return fetch_delivers(*fetch, lane, source_constant(move.source(1), lane));
  };
  if (!all_of(move.written_lanes(), is_delivered)) return;

  // The lanes that the move left alone came from the fetch as well, so the move can read the whole
  // of it and write every lane. For a fetch that selects one in w, a move of 1.0 into w over it
  // becomes a plain copy.
  move.set_source(1, *fetch);
  move.dest.mask = ALL_LANES;
  move.remove_merge_source();
}

// Some shapes take an optional fourth coordinate.
void drop_undefined_coordinate(IrInstruction& fetch) {
  const TextureDimension dimension = fetch.unit().samplers.get(fetch.fetch().resource_index).dimension;
  if (!is_one_of(dimension, TextureDimension::TEXTURE_2D_PLUS_W, TextureDimension::CUBEMAP_PLUS_W)) return;

  const IrOperand coordinate = fetch.source(1);
  if (!coordinate.producer || !is_channel(coordinate.swizzle[W])) return;
  // The coordinate may be a chain of partial writes, so it is the writer of this one channel that
  // must be undefined, not the producer as a whole. Once w selects nothing, liveness no longer
  // asks for that channel.
  const IrInstruction* writer = find_component_writer(*coordinate.producer, coordinate.swizzle[W]);
  if (writer && writer->is(OpcodeCategory::UNDEFINED)) fetch.set_swizzle(1, coordinate.swizzle.with(W, SELECT_NONE));
}

// Has to run before liveness is solved, since it changes the masks and sources that the solver
// reads.
void prepare(IrInstruction& instruction) {
  // Readers may have come or gone since a literal was last narrowed.
  if (is_literal_definition(instruction)) instruction.dest.mask = ALL_LANES;
  if (is_texture_fetch(instruction)) drop_undefined_coordinate(instruction);
  fold_constant_fill_move(instruction);
}

// Only ever takes lanes away: a mask of xyz with xz live becomes xz, and one with nothing live
// becomes empty.
void narrow_mask(IrInstruction& instruction) {
  const ShaderUnit& unit = instruction.unit();
  if (!is_narrowable_writer(instruction) || !unit.target().allows_channel_remap(instruction)) return;
  if (instruction.is(OpcodeCategory::VERTEX_INPUT_DECL) && unit.has(UnitFlag::INPUTS_COMPACTED)) return;
  instruction.dest.mask &= instruction.live_lanes;
}

// The link that serves a reader must be the same before and after masks are narrowed, and it is: the reader has made
// it live in the channels that they share.
void narrow_source(IrInstruction& reader, int k, UndefinedValue& undefined) {
  const Lanes lanes = k <= reader.source_count() ? source_channels_read(reader, k) : ALL_LANES;
  const bool narrowable = is_narrowable_writer(*reader.producer(k));
  // A producer that cannot be narrowed keeps its swizzle when no lane is read, instead of having
  // it restricted to nothing.
  if (narrowable || lanes.empty()) reader.set_swizzle(k, reader.source(k).swizzle.restricted_to(lanes));
  if (!narrowable) return;

  IrInstruction& supplier = supplier_of(*reader.producer(k), live_source_components(reader, k));
  // Nothing is live in the supplier when no link writes what the reader wants and the search ended
  // at the oldest one. A declaration stays as the source even then.
  const bool is_dead = supplier.live_lanes.empty() && !is_declaration_category(supplier);
  reader.set_producer(k, is_dead ? &undefined.get() : &supplier);
  if (supplier.is(Opcode::MUL) && !reader.is(Opcode::ADD)) supplier.flags.set(InstructionFlag::HAS_NON_ADD_USER);
}

// The merge source of a narrowable partial write is not among these indices; find_merge and relink
// deal with it.
void narrow_sources(IrInstruction& reader, UndefinedValue& undefined) {
  for (int k : read_source_indices(reader)) {
    if (reader.producer(k)) narrow_source(reader, k, undefined);
  }
  if (reader.is(OpcodeCategory::MIX)) drop_unread_sources(reader);
}

// A merge source chosen during the walk and bound after it.
struct Merge {
  IrInstruction* write;
  IrInstruction* below;  // null: it hands nothing on
  Lanes passed;
};

// For x, y and z written in turn and xz read, the write of z passes x; the search skips the write
// of y and finds that of x. The write of y passes nothing, so it loses its merge source.
Merge find_merge(IrInstruction& write, Lanes passed) {
  IrInstruction* below =
      passed.empty() || !write.merge_producer() ? nullptr : &supplier_of(*write.merge_producer(), passed);
  return {&write, below && !below->live_lanes.empty() ? below : nullptr, passed};
}

void relink(ShaderUnit& unit, const Vector<Merge>& merges) {
  Vector<MergeRebinding> rebindings(unit.scratch());
  for (const Merge& merge : merges) {
    if (!merge.below) {
      rebindings.push_back({merge.write, {}});
      continue;
    }
    // The identity on the passed lanes records which channels the lower link hands on: for the
    // write of z above, x alone.
    rebindings.push_back({merge.write, {*merge.below, Swizzle::identity_on(merge.passed)}});
    merge.below->flags.set(InstructionFlag::IS_MERGED_INTO);
  }
  IrInstruction::rebind_merge_sources(rebindings);
}

}  // namespace

void narrow_channels(ShaderUnit& unit) {
  for_each_instruction(unit, prepare);
  const Vector<Lanes> passed = compute_channel_liveness(unit);
  for_each_instruction(unit, narrow_mask);

  // Every search walks the chains as they were, so they are relinked only afterwards.
  UndefinedValue undefined(unit);
  Vector<Merge> merges(unit.scratch());
  for_each_instruction(unit, [&](IrInstruction& instruction) {
    // A dead instruction keeps its sources, as liveness asked nothing of their producers on its
    // behalf.
    if (!instruction.live_lanes.empty()) narrow_sources(instruction, undefined);
    if (!is_narrowable_writer(instruction)) return;
    if (!instruction.written_lanes().empty()) canonicalise_source_order(instruction);
    if (instruction.is_partial_write()) merges.push_back(find_merge(instruction, passed[instruction.id()]));
  });
  relink(unit, merges);

  unit.flags.set(UnitFlag::CHANNELS_NARROWED);
}

}  // namespace tessu::compiler
