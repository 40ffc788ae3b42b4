/*
 * Moves a vertex or pixel program's inputs out of their registers when they leave too few free.
 * compact_input_registers collects the fixed inputs of the entry block and makes their registers
 * allocatable, then store_inputs copies them into a new array in the block after the entry.
 * ReadRedirection visits the remaining blocks and replaces uses of the inputs by array reads. The
 * last store is a source of each read, which keeps the reads behind the stores.
 */
#include "compiler/backend/regalloc/arrays/input_compaction.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/registers/register_arrays.h"

namespace tessu::compiler {
namespace {

// With more registers than this above the inputs, the program is left to make do.
constexpr int WORKING_REGISTERS = 16;
// One write stores this many consecutive registers at most.
constexpr int MAX_BURST = 16;

bool is_fixed_input(const IrInstruction& instruction) {
  return is_declaration_category(instruction) && writes_temp_register(instruction) &&
         instruction.has(InstructionFlag::FIXED_DESTINATION);
}

bool has_indexed_inputs(const ShaderUnit& unit) { return unit.is_vertex() && !unit.indexed_vertex_inputs.empty(); }

RegisterRange occupied_registers(const ShaderUnit& unit, const PtrVector<IrInstruction>& inputs) {
  if (has_indexed_inputs(unit)) {
    const RegisterRange slots = unit.indexed_vertex_inputs;
    // The shift applies only to slots counted from 0: slots 0 to 9 with a first vertex register of
    // 1 occupy registers 1 to 10.
    const int start = slots.first == 0 ? unit.target().registers.first_vertex_register : 0;
    return {slots.first + start, slots.last + start};
  }
  RegisterRange range;
  for (const IrInstruction* input : inputs) range.include(input->dest.number);
  return range;
}

// The inputs' registers become ordinary ones, which others may have once the inputs are stored.
void open_input_registers(ShaderUnit& unit, const PtrVector<IrInstruction>& inputs, int first) {
  for (const IrInstruction* input : inputs) {
    unit.physical.include_in_allocation(input->dest.number);
    unit.physical.release(input->dest.number);
  }
  // A second loop, because renumbering may give an input the old register of a later one. With
  // inputs in 5 and 1 and numbering from 1, a single loop would reserve 1 for the first and then
  // release it for the second.
  for (IrInstruction* input : inputs) {
    if (has_indexed_inputs(unit)) input->dest.number = first++;
    unit.physical.reserve(input->dest.number);
  }
}

// Element n of the array holds register n. Answers the last write.
IrInstruction& store_inputs(IrInstruction& array, PtrVector<IrInstruction>& inputs) {
  ShaderUnit& unit = array.unit();
  // Bursts need ascending registers; the id settles the order of inputs that share one.
  inputs.sort([](const IrInstruction* a, const IrInstruction* b) {
    return a->dest.number != b->dest.number ? a->dest.number < b->dest.number : a->id() < b->id();
  });

  // The first write merges with the declaration and each later one with the write before it, so
  // the last write stands for the whole array.
  IrInstruction* write = &array;
  IrInstruction* position = &unit.entry().successor()->start_marker();
  int burst_start = 0;
  for (IrInstruction* input : inputs) {
    unit.add_root(*input);
    const int distance = input->dest.number - burst_start;
    // Registers 3, 4, 5 and 9 make two writes: 4 and 5 lie at distances 1 and 2 from 3, but 9 lies
    // at 6, past the next distance of 3. An input with the same register as the one before also
    // joins.
    if (write != &array && distance <= write->index.distance + 1 && distance < MAX_BURST) {
      write->insert_source(*input);
      write->index.distance = distance;
      continue;
    }
    burst_start = input->dest.number;
    write = &unit.new_instruction(Opcode::INDEXED_WRITE, array.dest, {*input, int_literal(unit, burst_start), *write});
    write->index.array = array.index.array;
    position = &insert_after(*position, *write);
  }
  return *write;
}

class ReadRedirection {
 public:
  explicit ReadRedirection(IrInstruction& stored) : unit_(stored.unit()), stored_(stored), reads_(unit_.scratch()) {}

  void redirect_in(Block& block) {
    // A read is shared only within its block, so that no register has to hold an input from block
    // to block.
    reads_.clear();
    for (IrInstruction& reader : block.instructions()) {
      // The writes that fill the array must keep reading the inputs themselves, and phis are
      // served from their predecessors below.
      if (is_indexed_write(reader) || reader.is_phi()) continue;
      for (int source : reader.source_indices()) redirect(reader, source, reader);
      if (reader.is(Opcode::PASS_THROUGH) && reader.is_partial_write())
        redirect(reader, reader.total_sources(), reader);
    }

    // A phi reads at the end of the block that its value comes from.
    for (const Block* join : block.successors) {
      // Sources count from 1, predecessors from 0.
      const int source = join->predecessors.index_of(&block) + 1;
      for (IrInstruction& phi : join->phis()) redirect(phi, source, block.end_marker());
    }
  }

 private:
  void redirect(IrInstruction& reader, int source, IrInstruction& position) {
    IrInstruction* const producer = reader.producer(source);
    if (!producer) return;
    if (is_fixed_input(*producer)) {
      reader.set_producer(source, &read_element(int_literal(unit_, producer->dest.number), 0, position));
    } else if (producer->dest.file == RegisterFile::TBI) {
      // Here the register is chosen at run time: the index comes from the copy's source, and
      // index_value supplies the constant part.
      const IrOperand index = producer->source(1).swizzled(Swizzle::replicate(Y));
      reader.set_producer(source, &read_element(index, producer->dest.index_value, position));
      producer->erase_if_unused();
    }
  }

  IrInstruction& read_element(const IrOperand& index, int offset, IrInstruction& position) {
    // Earlier reads precede the present position, because the block is walked in order and phis
    // come last.
    for (IrInstruction* read : reads_) {
      if (read->source(2).same_as(index) && read->index.offset == offset) return *read;
    }
    // Reads all lanes, so that later readers of other channels can share it.
    IrInstruction& read = unit_.new_instruction(Opcode::INDEXED_READ, ALL_LANES, {stored_, index});
    read.index.array = stored_.index.array;
    read.index.offset = offset;
    read.flags.set(InstructionFlag::STANDS_FOR_MEMORY_ACCESS);
    reads_.push_back(&read);
    return insert_before(position, read);
  }

  ShaderUnit& unit_;
  IrInstruction& stored_;
  PtrVector<IrInstruction> reads_;  // those of the current block
};

}  // namespace

void compact_input_registers(ShaderUnit& unit) {
  if (!unit.target().has(TargetFlag::SPILLS_REGISTERS) || !(unit.is_vertex() || unit.is_pixel())) return;

  PtrVector<IrInstruction> inputs(unit.scratch());
  for (IrInstruction& instruction : unit.entry().instructions()) {
    if (is_fixed_input(instruction)) inputs.push_back(&instruction);
  }
  if (inputs.empty()) return;

  const int budget = unit.target().registers.general_register_count;
  const RegisterRange range = occupied_registers(unit, inputs);
  // With 128 registers, inputs that end at register 110 are left alone, and those that end at 111
  // are compacted.
  if (range.last + 1 < budget - WORKING_REGISTERS) return;
  // Both ends are inclusive: with 128 registers, 0 to 127 passes and 0 to 128 ends the compile.
  if (range.last - range.first >= budget) unit.abort(ErrorCode::REGISTER_TAKEN);

  open_input_registers(unit, inputs, range.first);
  unit.flags.set(UnitFlag::INPUTS_COMPACTED);
  IrInstruction& array = declare_new_array(unit);
  // Element numbers are register numbers, so inputs up to register 120 need 121 elements.
  // Renumbered inputs ascend, which puts the highest of them at the back.
  set_register_array_size(array, max(range.last, inputs.back()->dest.number) + 1);
  // Keeps relocate_register_arrays from moving the inputs back into registers.
  unit.arrays.pinned.set(array.index.array);

  ReadRedirection redirection(store_inputs(array, inputs));
  for (Block& block : unit.blocks()) {
    // The entry block defines the inputs, and the array is not filled until after it.
    if (!block.is_entry()) redirection.redirect_in(block);
  }
}

}  // namespace tessu::compiler
