/*
 * Rewrites a texture fetch that is handed its gradients, by one of two routes. The gradients are
 * first traced back, lane by lane, to derivative instructions, and value numbering tells whether
 * these were taken of the fetch's own coordinate; if so, the fetch is rebuilt in place without
 * them. Otherwise the search goes through whatever the gradients are computed from, looking for
 * something that may differ between neighbouring pixels.
 */
#include "compiler/ssa/renaming/gradient_fetches.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/frontend/expansions/gradient_fetch.h"

namespace tessu::compiler {

namespace {

constexpr int COORDINATE = 1, GRADIENT_X = 2, GRADIENT_Y = 3, FIRST_INDEX = 4, SECOND_INDEX = 5;

struct Channel {
  IrInstruction* instruction;
  int channel;
};

// The lanes of the coordinate along which a gradient matters.
Lanes gradient_lanes(TextureDimension dimension) {
  using Dimension = TextureDimension;
  // The layer of an array has no gradient: ARRAY_2D gives xy although its coordinate has a third
  // lane. A dimension not listed is compared in all lanes, the strictest test.
  switch (dimension) {
    case Dimension::TEXTURE_1D:
    case Dimension::ARRAY_1D: return Lanes("x");
    case Dimension::TEXTURE_2D:
    case Dimension::MULTISAMPLED_2D:
    case Dimension::ARRAY_2D:
    case Dimension::TEXTURE_2D_PLUS_W: return Lanes("xy");
    case Dimension::TEXTURE_3D:
    case Dimension::CUBEMAP:
    case Dimension::CUBEMAP_PLUS_W:
    case Dimension::CUBEMAP_ARRAY: return Lanes("xyz");
    default: return ALL_LANES;
  }
}

// An opcode without a case here turns into SAMPLE, so a new gradient opcode with another
// counterpart needs its own line.
Opcode implicit_gradient_opcode(Opcode opcode) {
  switch (opcode) {
    case Opcode::SHIFTED_FETCH_GRADIENTS: return Opcode::OP_277;
    case Opcode::FETCH1_GRADIENTS: return Opcode::OP_296;
    case Opcode::SHIFTED_FETCH1_GRADIENTS: return Opcode::OP_301;
    case Opcode::FETCH2_GRADIENTS: return Opcode::OP_311;
    case Opcode::SHIFTED_FETCH2_GRADIENTS: return Opcode::OP_316;
    default: return Opcode::SAMPLE;
  }
}

// A null instruction tells the caller that there is nothing to follow: the source has no producer,
// the lane selects no channel, or no writer was found.
Channel writer_of(const IrOperand& source, int lane) {
  const int channel = source.swizzle[lane];
  if (!source.producer || !is_channel(channel)) return {nullptr, channel};
  return {find_component_writer(*source.producer, channel), channel};
}

Channel writer_behind_copies(const IrOperand& source, int lane) {
  Channel writer = writer_of(source, lane);
  // The channel changes with each move: if the lane reads t.x and t is moved from u.yyyy, the walk
  // goes on at channel y of u. A move whose source is modified ends it and is itself returned.
  while (writer.instruction && writer.instruction->is(Opcode::MOVE) && source_is_unmodified(*writer.instruction, 1)) {
    writer = writer_of(writer.instruction->source(1), writer.channel);
  }
  return writer;
}

bool is_derivative_of_coordinate(ValueNumbering& numbering, const ValueState& state, int k, int lane) {
  const IrInstruction& fetch = state.instruction;
  const auto [derivative, channel] = writer_behind_copies(fetch.source(k), lane);
  if (!derivative || !derivative->is(k == GRADIENT_X ? Opcode::DERIVATIVE_X : Opcode::DERIVATIVE_Y)) return false;
  // With a modifier on either side the gradient is no longer the plain derivative but, say, its
  // negative.
  if (fetch.source(k).has_modifier() || derivative->has_result_modifier()) return false;
  // Under a condition the neighbouring pixels may not be running, so a derivative from outside must stay.
  if (!fetch.block()->dominance_frontier.empty() && derivative->block() != fetch.block()) return false;
  // If lane y of the gradient reads channel x of the derivative, then the derivative's operand at
  // x must deliver the same value as the coordinate at y.
  return numbering.state_of(*derivative).source(1).delivers_same(channel, state.source(COORDINATE), lane);
}

bool has_implicit_gradients(ValueNumbering& numbering, IrInstruction& fetch) {
  const ValueState& state = numbering.begin_value_state(fetch);
  return all_of(gradient_lanes(fetch_dimension(fetch)) & state.source(COORDINATE).lanes, [&](int lane) {
    return is_derivative_of_coordinate(numbering, state, GRADIENT_X, lane) &&
           is_derivative_of_coordinate(numbering, state, GRADIENT_Y, lane);
  });
}

void drop_gradients(IrInstruction& fetch) {
  const Opcode opcode = implicit_gradient_opcode(fetch.opcode());
  if (fetch.info().has(OpcodeInfo::TWO_EXTRA_SOURCES)) {
    // The indices close up behind the coordinate: source 4 becomes source 2, and source 5 becomes
    // source 3.
    fetch.rebuild(opcode, {fetch.source(COORDINATE), fetch.source(FIRST_INDEX), fetch.source(SECOND_INDEX)});
  } else if (fetch.info().has(OpcodeInfo::ONE_EXTRA_SOURCE)) {
    fetch.rebuild(opcode, {fetch.source(COORDINATE), fetch.source(FIRST_INDEX)});
  } else {
    fetch.rebuild(opcode, {fetch.source(COORDINATE)});
  }
}

// Derivatives and constants are the same for all the pixels of a quad.
bool is_uniform_in_quad(const IrInstruction& instruction) {
  // A constant buffer read counts as uniform only with a literal index, since a computed one may
  // differ from pixel to pixel.
  if (instruction.is(Opcode::CONSTANT_BUFFER_READ)) return is_literal_definition(*instruction.producer(2));
  return instruction.is(Opcode::DERIVATIVE_X, Opcode::DERIVATIVE_Y, OpcodeCategory::LITERAL_DEF,
                        OpcodeCategory::ARRAY_DECL);
}

// A phi or an input settles the search at once, whatever values it carries, so the answer errs
// towards varying.
bool may_vary_in_quad(const IrInstruction& instruction) {
  return is_memory_or_fetch(instruction) ||
         instruction.is(OpcodeCategory::PHI, OpcodeCategory::INPUT_DECL, OpcodeCategory::VERTEX_INPUT_DECL);
}

bool gradients_vary_in_quad(const IrInstruction& fetch) {
  const ShaderUnit& unit = fetch.unit();
  // One bit for each channel of each instruction, so that shared operands are followed once. With
  // four lanes, channel 2 of instruction 7 has bit 30.
  BitSet seen(unit.scratch(), unit.instruction_id_count() * LANE_COUNT);
  Vector<Channel> work(unit.scratch());
  const auto follow = [&](const IrInstruction& reader, int k, Lanes needed) {
    for (int lane : source_channels_read(reader, k, needed)) work.push_back(writer_of(reader.source(k), lane));
  };

  for (int k : {GRADIENT_X, GRADIENT_Y}) follow(fetch, k, fetch.written_lanes());
  while (!work.empty()) {
    const auto [writer, channel] = work.take_last();
    if (!writer || seen.test(writer->id() * LANE_COUNT + channel) || is_uniform_in_quad(*writer)) continue;
    if (may_vary_in_quad(*writer)) return true;
    seen.set(writer->id() * LANE_COUNT + channel);
    for (int k : writer->source_indices()) follow(*writer, k, Lanes::only(channel));
  }
  return false;
}

}  // namespace

void simplify_gradient_fetch(ValueNumbering& numbering, IrInstruction& fetch) {
  if (has_implicit_gradients(numbering, fetch)) return drop_gradients(fetch);

  if (fetch.unit().option_enabled(Option::LOWER_GRADIENT_FETCHES) &&
      fetch_dimension(fetch) != TextureDimension::BUFFER && gradients_vary_in_quad(fetch)) {
    // The replacement is built while the fetch still exists to be read. After the erasure the
    // caller must not use its reference to the fetch.
    lower_gradient_fetch(fetch);
    fetch.erase();
  }
}

}  // namespace tessu::compiler
