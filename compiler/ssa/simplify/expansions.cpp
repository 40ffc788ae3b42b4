/*
 * Replaces one instruction by several simpler ones that together do its work, once the unit's
 * options and the instruction's form allow it; if a check fails, nothing is touched. For a dot
 * product the original object becomes the first piece, and a new instruction takes over its
 * destination to hold the finished sum.
 */
#include "compiler/ssa/simplify/expansions.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

void split_w_when_needed(IrInstruction& instruction) {
  const ShaderUnit& unit = instruction.unit();
  if (unit.option_enabled(Option::SEPARATE_W_CHANNEL) && unit.option_enabled(Option::SIMPLIFIER) &&
      instruction.info().is_channelwise() && instruction.dest.mask[W] == LaneWrite::RESULT &&
      can_split_channels(instruction)) {
    split_off_channel(instruction, W);
  }
}

void expand_dot_product(IrInstruction& dot) {
  ShaderUnit& unit = dot.unit();
  const bool ieee = dot.is(Opcode::DOT2_ADD_IEEE, Opcode::DOT3_IEEE, Opcode::DOT4_IEEE);
  if (!ieee && !dot.is(Opcode::DOT2_ADD, Opcode::DOT3, Opcode::DOT4)) return;
  if (!unit.option_enabled(Option::EXPAND_DOT_PRODUCTS) || !can_hand_over_destination(dot)) return;

  const Opcode mad = ieee ? Opcode::MAD_IEEE : Opcode::MAD;
  const IrOperand a = dot.source(1), b = dot.source(2);
  const auto lane_of = [](const IrOperand& vector, int lane) { return vector.swizzled(Swizzle::replicate(lane)); };
  // Terms are summed from the highest channel read down to x: for DOT4, term starts at W, the loop
  // adds z and y, and the x term goes to last.
  int term = source_channels_read(dot, 1).last();

  IrInstruction& last = hand_over_destination(dot, Lanes::only(W));
  dot.remove_merge_source();
  // A clamp or scale must act on the total, not on the first partial product.
  dot.saturate = false;
  dot.output_scale = 0;
  if (dot.source_count() == 3) {
    dot.rebuild(mad, {lane_of(a, term), lane_of(b, term), lane_of(dot.source(3), Z)});
  } else {
    dot.rebuild(ieee ? Opcode::MUL_IEEE : Opcode::MUL, {lane_of(a, term), lane_of(b, term)});
  }

  IrOperand sum = lane_of(dot, W);
  while (--term > X) {
    IrInstruction& step = unit.new_instruction(mad, Lanes::only(W), {lane_of(a, term), lane_of(b, term), sum});
    sum = lane_of(insert_before(last, step), W);
  }
  last.rebuild(mad, {lane_of(a, X), lane_of(b, X), sum});
}

}  // namespace tessu::compiler
