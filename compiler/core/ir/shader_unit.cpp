#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

constexpr int MIN_REGISTER_SET_SIZE = 32;

}  // namespace

ShaderUnit::ShaderUnit(ShaderCompiler& compiler, ShaderKind kind)
    : compiler_(&compiler),
      kind(kind),
      registers(*this),
      physical(arena(), max(MIN_REGISTER_SET_SIZE, target().registers.total_addressable_registers())),
      arrays(arena()),
      pinned_instructions(arena()),
      literal_definitions(arena()),
      window_reads(arena()),
      subroutine_entries(arena()),
      samplers(arena(), target().limits.resource_count + 1),
      resources(arena(), target().limits.resource_record_count),
      immediate_constants(arena()),
      crosses_blocks(arena()),
      dominator_numbering(arena()),
      system_value_inputs(arena()),
      roots_(arena()) {
  entry_ = &new_block<EntryBlock>();
  exit_ = &new_block<ExitBlock>();
  entry_->region = exit_->region = entry_;
  blocks_.append(*entry_);
  blocks_.append(*exit_);
}

IrInstruction& ShaderUnit::new_instruction(Opcode opcode, WriteMask mask, Sources sources) {
  IrInstruction& instruction = new_instruction(opcode);
  instruction.dest.mask = mask;
  int i = 0;
  for (const IrOperand& source : sources) instruction.set_source(++i, source);
  return instruction;
}

IrInstruction& ShaderUnit::new_instruction(Opcode opcode, const Destination& dest, Sources sources) {
  IrInstruction& instruction = new_instruction(opcode, dest.mask, sources);
  instruction.dest = dest;
  return instruction;
}

void ShaderUnit::add_root(IrInstruction& instruction) {
  instruction.flags.set(InstructionFlag::ROOT);
  roots_.add(instruction);
}

// An instruction that is a root by its opcode alone is not on the list, and stays a root. One on the list always has
// the flag, so the search of the list is left to those that do.
void ShaderUnit::remove_root(IrInstruction& instruction) {
  if (instruction.is_root() && roots_.remove(instruction)) instruction.flags.clear(InstructionFlag::ROOT);
}

void ShaderUnit::pin(IrInstruction& instruction) {
  instruction.flags.set(InstructionFlag::PINNED);
  pinned_instructions.push_back(&instruction);
}

void ShaderUnit::insert_block_after(Block& position, Block& block) {
  adopt(block, position);
  blocks_.insert_after(position, block);
}

void ShaderUnit::insert_block_before(Block& position, Block& block) {
  adopt(block, position);
  blocks_.insert_before(position, block);
}

void ShaderUnit::unlink_block(Block& block) {
  if (block.is_linked()) blocks_.unlink(block);
  invalidate_block_orders();
}

void ShaderUnit::adopt(Block& block, const Block& neighbour) {
  unlink_block(block);
  block.region = block.is_subroutine_entry() ? &block : neighbour.region;
}

void make_fixed_register_write(IrInstruction& instruction, RegisterFile file, int number) {
  instruction.dest.file = file;
  instruction.dest.number = number;
  instruction.has_destination = false;
  instruction.flags.set({InstructionFlag::FIXED_WRITE, InstructionFlag::FIXED_DESTINATION});
  instruction.unit().add_root(instruction);
}

}  // namespace tessu::compiler
