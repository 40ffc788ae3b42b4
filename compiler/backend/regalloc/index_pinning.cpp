/*
 * Gives each register that is reached through an address register a fixed declaration, and adds it
 * as a source to the instructions that depend on it. Each issue group first ties its readers to
 * the indexed writes of earlier groups and then hands its own writes on, so the two register sets
 * carry over from group to group and the order of the visits matters.
 */
#include "compiler/backend/regalloc/index_pinning.h"

#include "compiler/core/ir/issue_groups.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

using Flag = InstructionFlag;

bool is_pin(const IrOperand& source) { return source.producer && source.producer->is(Opcode::REGISTER_DECL); }

class IndexPinning {
 public:
  explicit IndexPinning(ShaderUnit& unit)
      : unit_(unit),
        pins_(unit.scratch()),
        written_(unit.scratch(), unit.target().registers.general_register_count),
        pending_(unit.scratch(), written_.size()) {}

  void pin_group(IssueGroup group) {
    bool survives = false;  // Coalescing may yet remove a group of plain moves.
    for (IrInstruction& member : group) {
      if (member.has(Flag::NOT_ENCODED)) continue;
      note_indexed_write(member);
      if (is_alu_operation(member)) add_pins(member);
      // Has to follow add_pins(), which may set KEEP_MOVE on a copy: a move that has gained a pin
      // makes the group survive.
      survives |= !is_plain_move(member) || member.has(Flag::KEEP_MOVE);
    }
    if (!survives) return;
    // Done after the loop, so that a write is not pinned by readers in its own group. Writes of a
    // group that may vanish wait in written_ until a later group survives.
    pending_.unite(written_);
    written_.reset_all();
  }

 private:
  void note_indexed_write(const IrInstruction& member) {
    if (member.has_destination && regfile_index_kind(member.dest.file) == IndexKind::OUTPUT_BY_ADDRESS) {
      written_.set(checked(member.dest.index_value));
    }
  }

  void add_pins(IrInstruction& reader) {
    for (int source : reader.source_indices()) {
      if (operand_index_kind(reader, source) == IndexKind::TEMPORARY_BY_ADDRESS) {
        add_pin(reader, checked(reader.source_index_value(source)));
      }
    }
    if (!writes_temp_register(reader) || all_of(reader.all_sources(), is_pin)) return;
    for (int number : pending_) add_pin(reader, number);
    pending_.reset_all();
  }

  void add_pin(IrInstruction& reader, int number) {
    IrInstruction*& pin = pins_.at(number);
    // One declaration for each register serves the whole unit, in the block of the first reader
    // met.
    if (!pin) {
      pin = &unit_.new_instruction(Opcode::REGISTER_DECL, {RegisterFile::R, number}, {});
      pin->flags.set(Flag::FIXED_DESTINATION);
      reader.block()->insert_after_phis(*pin);
      unit_.physical.reserve(number);
    }
    reader.insert_source(*pin);
    if (reader.is(OpcodeCategory::COPY)) reader.flags.set(Flag::KEEP_MOVE);
  }

  int checked(int number) const {
    if (number < 0 || number >= written_.size()) unit_.abort(ErrorCode::OUT_OF_REGISTERS);
    return number;
  }

  ShaderUnit& unit_;
  PtrVector<IrInstruction> pins_;  // by register
  BitSet written_;                 // through an index, since the last group that is sure to stay
  BitSet pending_;                 // written before that group, and not yet pinned
};

}  // namespace

void pin_index_registers(ShaderUnit& unit) {
  // One object sees all blocks, so a write still pending at the end of one is pinned by a reader
  // in a later one.
  IndexPinning pinning(unit);
  for (const Block& block : unit.blocks()) {
    for_each_issue_group(block, [&](IssueGroup group) { pinning.pin_group(group); });
  }
}

}  // namespace tessu::compiler
