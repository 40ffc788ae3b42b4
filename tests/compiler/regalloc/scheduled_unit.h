// A unit built by hand as the allocator meets it: scheduled, and out of SSA form.
#pragma once

#include <gtest/gtest.h>

#include "compiler/backend/regalloc/allocate_registers.h"
#include "compiler/core/registers/literal_pool.h"
#include "tests/compiler/regalloc/register_flow.h"
#include "tests/models/ir/checked_compiler.h"

namespace tessu::test {

using namespace compiler;

// Builders append to the block that begin() makes, so it has to run before them; try_allocation()
// then runs the allocator on the result.
class ScheduledUnit : public ::testing::Test, public CheckedCompiler {
 protected:
  // One empty block between ENTRY and EXIT, to which the rest append. Set the target up first.
  void begin(ShaderKind kind = ShaderKind::PIXEL) {
    new_unit(kind).flags.set({UnitFlag::TRANSLATED, UnitFlag::LINKED, UnitFlag::SSA_LEFT});
    block = &unit().new_block();
    unit().insert_block_after(unit().entry(), *block);
    add_edge(unit().entry(), *block);
    add_edge(*block, unit().exit());
  }

  IrInstruction& emit(Opcode opcode, const char* mask, Sources sources) {
    return block->append(unit().new_instruction(opcode, WriteMask(mask), sources));
  }
  IrInstruction& fresh(const char* mask = "xyzw") { return emit(Opcode::FLOOR, mask, {float_literal(unit(), 1)}); }
  IrInstruction& copy(IrInstruction& source, const char* mask = "xyzw") {
    // Each lane is read from the same lane, because RegisterFlow looks a copy's label up by the
    // lane that is written.
    return emit(Opcode::MOVE, mask, {{source, Swizzle::identity_on(Lanes(mask))}});
  }
  IrInstruction& overwrite(IrInstruction& earlier, const char* mask) {
    IrInstruction& write = fresh(mask);
    write.set_merge_source(earlier);
    return write;
  }
  // An export is no copy, so RegisterFlow records what it reads and a wrong register shows up
  // here.
  IrInstruction& use(IrInstruction& value, Swizzle swizzle = {}) {
    IrInstruction& reader = emit(Opcode::EXPORT, "xyzw", {{value, swizzle}});
    make_fixed_register_write(reader, RegisterFile::EC, 0);
    return reader;
  }
  // Number and flag belong together: without the flag the number would be taken for that of a
  // virtual register.
  IrInstruction& fix(IrInstruction& instruction, int number) {
    instruction.dest.number = number;
    instruction.flags.set(InstructionFlag::FIXED_DESTINATION);
    unit().physical.reserve(number);
    return instruction;
  }
  // The declaration goes to the entry block, and its fixed destination is what makes RegisterFlow
  // load it as an input.
  IrInstruction& input(int number) {
    IrInstruction& declaration = fix(unit().new_instruction(Opcode::INPUT_DECL), number);
    unit().entry().add_declaration(declaration);
    return declaration;
  }

  // That many values, all live at once.
  std::vector<IrInstruction*> crowd(int count) {
    std::vector<IrInstruction*> values;
    // The writes all come before the first read, which is what makes the values overlap.
    for (int i = 0; i < count; ++i) values.push_back(&fresh());
    for (IrInstruction* value : values) use(*value);
    return values;
  }

  ErrorCode try_allocation() {
    return run([&] { allocate_registers(unit()); });
  }
  void allocate() {
    // The snapshot has to be taken first, as allocation changes the unit in place. A failed ASSERT
    // leaves this function but not the test that called it.
    const RegisterFlow before(unit());
    ASSERT_EQ(try_allocation(), ErrorCode::NONE);
    EXPECT_EQ(before.compare_with(unit()), "");
  }

  Block* block = nullptr;
};

}  // namespace tessu::test
