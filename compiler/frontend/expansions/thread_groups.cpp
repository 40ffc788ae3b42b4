/*
 * Emits the setup that compute programs need to tell threads, groups and counters apart.
 * make_thread_mask builds a register in the entry block, and make_lane_index_instruction takes
 * that register as a source of its barrier, so the mask must be made first. init_resource_counter
 * separately prepares a resource's counter and records its registers for later use. Both setups in
 * the entry block use zeros that are kept from being folded.
 */
#include "compiler/frontend/expansions/thread_groups.h"

#include "compiler/core/flow/loops.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

constexpr int ALL_THREADS = -1;
constexpr int WAVES_PER_ENGINE = 256;

// Its channels count as unknown, so that nothing folds the operations that read it.
Register& new_opaque_zero(ShaderUnit& unit) {
  Register& zero = unit.registers.new_register(RegisterFile::K, next_literal_number(unit));
  IrInstruction& definition = *zero.first_definition();
  definition.edit_literal().keys.fill(LiteralKey::of_int(0));
  definition.flags.set(InstructionFlag::KEPT);
  return zero;
}

IrOperand lane_x_of(ShaderUnit& unit, RegisterFile file) { return splat(unit.registers.get_register(file, 0), X); }

// Whether the processor runs one group at a time, so that a barrier need not tell groups apart.
bool runs_groups_singly(const ShaderUnit& unit) {
  constexpr int SHARED_MEMORY_LIMIT = 2048;
  constexpr int THREAD_LIMIT = 512;
  const StageLayout& layout = unit.layout;
  const int width = unit.target().traits.thread_group_width;
  // Rounds up to whole multiples of the width, which must be a power of two: 65 threads at width
  // 64 count as 128. At 16 units of memory per thread that makes 2048, which does not yet exceed
  // the limit.
  const int padded_threads = (layout.threads_per_group() + width - 1) & -width;
  return layout.one_group_at_a_time || layout.memory_per_thread * padded_threads > SHARED_MEMORY_LIMIT ||
         layout.threads_per_group() > THREAD_LIMIT;
}

}  // namespace

IrOperand make_thread_mask(ShaderUnit& unit) {
  const IrOperand group = lane_x_of(unit, RegisterFile::T_BIDF);
  const IrOperand thread = lane_x_of(unit, RegisterFile::I_TIDF);
  CodeBuilder code(unit.entry());
  // Dropping the swizzle gives back the whole register, so that y and z can be filled beside x.
  const IrOperand mask = code.scalar(Opcode::MOVE, {ALL_THREADS}).with_swizzle({});
  // With a zero known to the compiler this would fold to a constant, and the group register would
  // drop out of the mask.
  code.emit(Opcode::AND, into(mask, Y), {group, splat(new_opaque_zero(unit), X)});
  // The thread's place within its row of lanes: at width 64, thread 70 gives 6.
  code.emit(Opcode::AND, into(mask, Z), {thread, unit.target().traits.thread_group_width - 1});
  return mask;
}

IrInstruction& make_lane_index_instruction(ShaderUnit& unit, const IrOperand& thread_mask) {
  IrInstruction& barrier = unit.new_instruction(Opcode::BARRIER, Destination(RegisterFile::F_T, 0), {});
  barrier.immediate = number_of(BarrierKind::THREADS);
  // Such targets get the bare barrier, without mask or loop constant.
  if (unit.target().traits.lane_index_unsupported) return barrier;
  // When groups run singly, lane x with all its bits set stands in for the group lane y.
  barrier.set_source(1, runs_groups_singly(unit) ? swizzle(thread_mask, "xxzx") : swizzle(thread_mask, "xyzx"));
  barrier.set_source(2, splat(endless_loop_constant(unit), X));
  return barrier;
}

void init_resource_counter(ShaderUnit& unit, int resource) {
  // The check comes first because the record below is taken by reference.
  if (resource < 0 || resource >= unit.resources.size()) unit.abort(ErrorCode::RESOURCE_LIMIT);
  ResourceRecord& record = unit.resources[resource];
  record.zero = &new_opaque_zero(unit);

  CodeBuilder code(unit.entry());
  // Lanes of this register are reused as the work proceeds, so the order matters: z is made from
  // engine and wave, x is then rebuilt from z and its old count, and y takes the address from the
  // finished x.
  const IrOperand counter = code.compute(Opcode::LANE_COUNTER, {ALL_THREADS}, Lanes("xy"));
  code.emit(Opcode::COUNTER_INDEX, into(counter, Z),
            {lane_x_of(unit, RegisterFile::SE_ID), WAVES_PER_ENGINE, lane_x_of(unit, RegisterFile::H_WID)});
  code.emit(Opcode::COUNTER_INDEX, into(counter, X),
            {splat(counter, Z), unit.target().traits.thread_group_width, splat(counter, X)});
  code.emit(Opcode::COUNTER_ADDRESS, into(counter, Y), {splat(counter, X), *record.zero});
  record.counter = counter.value;
}

}  // namespace tessu::compiler
