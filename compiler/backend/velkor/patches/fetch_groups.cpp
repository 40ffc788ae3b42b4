/*
 * Gathers vertex reads that use the same index into groups. Each ungrouped read met on the walk
 * becomes a leader: its result is sent to the MFN register and a linked copy delivers it to the
 * old destination. Later reads with that index are then moved up one by one behind the last
 * member, as long as no instruction they pass depends on the order.
 */
#include "compiler/backend/velkor/patches/fetch_groups.h"

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {
namespace {

// The fetch word stores the group's size less one in three bits, so 8 is the most it can say.
constexpr int MAX_GROUP_SIZE = 8;

bool is_ungrouped_read(const IrInstruction& instruction) {
  return instruction.is(OpcodeCategory::WINDOW_READ) && !instruction.has_extra_sources() &&
         is_one_of(instruction.source(1).file, RegisterFile::BARY_HOS, RegisterFile::PRIM, RegisterFile::QUAD,
                   RegisterFile::SI);
}

// Another channel of the same register is another index, so the swizzles must agree too.
bool has_index_of(const IrInstruction& read, const IrInstruction& leader) {
  return read.source(1).value == leader.source(1).value && read.source(1).swizzle == leader.source(1).swizzle;
}

bool reads_register(const IrInstruction& instruction, const Register* reg) {
  return any_of(instruction.all_sources(), [&](const IrOperand& source) { return source.value == reg; });
}

// Walks back from the read to the position, which must come before it in the same list. The read
// may not pass an instruction that writes or reads its destination, or one that writes a register
// it reads.
bool can_move_up_to(const IrInstruction& position, const IrInstruction& read) {
  for (const IrInstruction* passed = read.prev(); passed != &position; passed = passed->prev()) {
    // An indexed read may be of any register.
    if (passed->dest.value == read.dest.value || reads_register(*passed, read.dest.value) ||
        reads_register(read, passed->dest.value) || passed->dest.file == RegisterFile::TBI) {
      return false;
    }
  }
  return true;
}

// Answers the copy that delivers the leader's result.
IrInstruction& begin_group(IrInstruction& leader, Register& group) {
  leader.dest.value->definitions.remove(&leader);
  // The copy is made while the leader still names its old destination; with the order reversed it
  // would copy the group register to itself.
  IrInstruction& copy = new_bound_instruction(leader.unit(), Opcode::INDEXED_COPY, leader.dest, {group});
  leader.dest = group;
  group.definitions.push_back(&leader);
  leader.edit_fetch().link = &copy;
  leader.edit_fetch().link_count = 1;
  return insert_after(leader, copy);
}

void form_group(IrInstruction& leader) {
  Register& group = leader.unit().registers.get_register(RegisterFile::MFN, 0);
  const Register* const index = leader.source(1).value;
  IrInstruction* last = &begin_group(leader, group);
  for (IrInstruction* next = last->next(); next && leader.fetch().link_count < MAX_GROUP_SIZE;) {
    // The member just added has overwritten the index, so later reads of that register mean
    // another value.
    if (last->dest.value == index) return;
    // The successor is taken before the read moves, so that the scan goes on from the read's old
    // place.
    IrInstruction& read = *std::exchange(next, next->next());
    if (!is_ungrouped_read(read) || !has_index_of(read, leader)) continue;
    if (!can_move_up_to(*last, read)) return;

    last = &insert_after(*last, read);
    order_after(read, group);
    ++leader.edit_fetch().link_count;
  }
}

}  // namespace

void group_windowed_input_reads(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& instruction) {
    if (is_ungrouped_read(instruction)) form_group(instruction);
  });
}

}  // namespace tessu::compiler
