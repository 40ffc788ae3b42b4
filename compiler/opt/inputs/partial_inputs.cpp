/*
 * Packs partly used inputs of the entry block into shared registers. The candidates are sorted
 * from narrow to wide and split greedily into groups that fit one register; each group of two or
 * more gets a new declaration, and its members turn into moves from it. Readers of the old inputs
 * are not touched.
 */
#include "compiler/opt/inputs/partial_inputs.h"

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

int width_of(const IrInstruction* input) { return input->written_lanes().count(); }

bool is_partial_input(const IrInstruction& input) {
  return input.is(OpcodeCategory::INPUT_DECL) &&
         is_one_of(input.declaration().file, RegisterFile::PIVO, RegisterFile::INTEX) && width_of(&input) > 0 &&
         width_of(&input) < LANE_COUNT && !input.is_root() && !input.has(InstructionFlag::FIXED_DESTINATION);
}

// The first input, and all the later ones that fit beside it, leave the list.
PtrVector<IrInstruction> take_group(PtrVector<IrInstruction>& inputs) {
  // The first always joins its own group, being narrower than a register, so every call shortens
  // the list and the caller's loop ends. With four lanes, widths 1, 1, 2, 3 give one group of the
  // first three, and the last stays alone.
  const IrInstruction& first = *inputs.front();
  PtrVector<IrInstruction> group(first.unit().scratch());
  int width = 0;
  inputs.remove_if([&](IrInstruction* input) {
    const bool joins = input->declaration().file == first.declaration().file &&
                       input->declaration().mode == first.declaration().mode && width + width_of(input) <= LANE_COUNT;
    if (joins) width += width_of(group.push_back(input));
    return joins;
  });
  return group;
}

void merge(const PtrVector<IrInstruction>& group) {
  const Declaration& first = group.front()->declaration();
  ShaderUnit& unit = group.front()->unit();
  IrInstruction& merged = unit.new_instruction(Opcode::INPUT_DECL, Destination(first.file, first.index, Lanes()), {});
  merged.edit_declaration() = first;
  merged.edit_declaration().components = {};
  unit.entry().add_declaration(merged);

  for (IrInstruction* member : group) {
    Swizzle lanes = SWIZZLE_NONE;
    for (int lane : member->written_lanes()) {
      // The count of lanes taken so far is the next free one, so the register fills from x without
      // gaps. With a.xy and b.x, b's x lands in z, and its move reads m.z into x.
      const int target = merged.written_lanes().count();
      const DeclComponent& usage = member->declaration().components[lane];
      merged.dest.mask |= Lanes::only(target);
      merged.edit_declaration().components[target] = {ComponentKind::NO_DEFAULT, usage.code, usage.index};
      merged.edit_declaration().channels.set(target, member->declaration().channels[lane]);
      lanes.set(lane, target);
    }
    member->rebuild(Opcode::MOVE, {{merged, lanes}});
    member->number_by_id();
    // The move must stand after the merged declaration, whose value it reads.
    insert_after(merged, *member);
  }
}

}  // namespace

void merge_partial_interfaces(ShaderUnit& unit) {
  PtrVector<IrInstruction> inputs(unit.scratch());
  for (IrInstruction& instruction : unit.entry().instructions()) {
    if (is_partial_input(instruction)) inputs.push_back(&instruction);
  }
  inputs.sort([](const IrInstruction* a, const IrInstruction* b) { return width_of(a) < width_of(b); });

  while (!inputs.empty()) {
    const PtrVector<IrInstruction> group = take_group(inputs);
    if (group.size() > 1) merge(group);
  }
}

}  // namespace tessu::compiler
