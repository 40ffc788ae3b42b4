/*
 * Turns a register file and an index into a register object of the class that the file calls for,
 * with create_register as the way in. The constructors settle the hardware number, and several
 * also put instructions in ENTRY or EXIT or ask for further registers, so that creating one can
 * change the program. System values arrive in physical input slots, which are declared once each
 * and copied into temporaries. Where a register needs an instruction in ENTRY to define it,
 * make_entry_instruction builds one without placing it.
 */
#include "compiler/core/registers/register_classes.h"

#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/registers/thread_id_register.h"

namespace tessu::compiler {
namespace {

constexpr int INPUT_SLOT_COUNT = 16;
constexpr int MEMORY_ADDRESS_EXPORT = 32;
constexpr uint32_t GENERIC_NUMBERS_PER_FILE = 65536;

// The registers that hold nothing until they are written, and are declared if something reads them before that.
class DeclaredRegister : public Register {
 public:
  DeclaredRegister(ShaderUnit& unit, RegisterFile file, int index, Opcode declaration)
      : Register(unit, file, index), declaration_(declaration) {
    hardware_number = index;
  }

 protected:
  IrInstruction* make_entry_instruction() override {
    IrInstruction& declaration = unit_->new_instruction(declaration_);
    if (declaration_ == Opcode::VERTEX_INPUT_DECL) declaration.edit_declaration().index = index;
    return &declaration;
  }

 private:
  Opcode declaration_;
};

// Its number carries the file, so that no two generic files share one.
class GenericRegister : public DeclaredRegister {
 public:
  GenericRegister(ShaderUnit& unit, RegisterFile file, int index)
      : DeclaredRegister(unit, file, index, Opcode::REGISTER_DECL) {
    // Index 3 of file number 2 gets 2 * 65536 + 3 = 131075. Ranges stay apart as long as indexes
    // are below 65536. The sum is made in unsigned arithmetic, where a large file number cannot
    // cause signed overflow.
    hardware_number = static_cast<int>(static_cast<uint32_t>(index) + number_of(file) * GENERIC_NUMBERS_PER_FILE);
  }
};

class MemoryRegister : public DeclaredRegister {
 public:
  MemoryRegister(ShaderUnit& unit, RegisterFile file, int index)
      : DeclaredRegister(unit, file, index, Opcode::ARRAY_DECL) {
    fixed = true;
    if (unit.kind != ShaderKind::GEOMETRY || file == RegisterFile::SMB) return;
    // Reading the memory at EXIT keeps the chain of its writes alive.
    IrInstruction& keeper = unit.new_instruction(unit.target().traits.output_copy_opcode, {*this, Lanes("x")},
                                                 {{*this, Swizzle::replicate(X)}});
    unit.add_root(unit.exit().append(define(keeper)));
  }

 private:
  IrInstruction* make_entry_instruction() override {
    IrInstruction* declaration = DeclaredRegister::make_entry_instruction();
    // Unlike the other declared registers, memory has a declaration that counts as taking a slot.
    declaration->flags.clear(InstructionFlag::TAKES_NO_SLOT);
    return declaration;
  }
};

// A constant whose four channels are consecutive words of the immediate constants: register 2
// starts at word 8. They are defined as integers, so the bits are kept whatever type the program
// reads them as.
class IcbRegister : public Register {
 public:
  using Register::Register;

 private:
  IrInstruction* make_entry_instruction() override {
    IrInstruction& definition = unit_->new_instruction(Opcode::LITERAL_DEF);
    const bool in_buffer = index >= 0 && index <= unit_->immediate_constants.size() / LANE_COUNT;
    for (int channel : ALL_LANES) {
      const uint32_t bits = in_buffer ? unit_->immediate_constants.get(LANE_COUNT * index + channel) : 0;
      definition.edit_literal().define(channel, {LiteralKind::INTEGER, bits});
    }
    return &definition;
  }
};

// A temporary that a MOVE in ENTRY fills from the input slot. Registers of this kind can share a
// slot and differ only in the swizzle that picks their lanes.
class SystemValueRegister : public TempRegister {
 public:
  SystemValueRegister(ShaderUnit& unit, RegisterFile file, int index) : TempRegister(unit, file, index) {
    const InputSlot input = input_slot(unit.target().traits);
    const IrOperand delivered(input_slot_register(input.index), input.swizzle);
    unit.entry().append(define(unit.new_instruction(Opcode::MOVE, *this, {delivered})));
    // This has to follow the move, which writes z as well and would otherwise overwrite the
    // derived value.
    if (register_class() == RegisterClass::DOMAIN) derive_third_coordinate();
  }

 private:
  InputSlot input_slot(const TargetTraits& traits) const {
    switch (register_class()) {
      case RegisterClass::PRIM: return traits.prim_register;
      case RegisterClass::GS_INSTANCE_ID: return traits.gs_instance_register;
      case RegisterClass::DOMAIN: return traits.domain_register;
      case RegisterClass::OCP_ID: return traits.ocp_id_register;
      // Other system values use their index as the slot, with the lanes unchanged. An index of 16
      // or more therefore ends the compile in input_slot_register.
      default: return {index, SWIZZLE_IDENTITY};
    }
  }

  // z = 1 - (x + y)
  void derive_third_coordinate() {
    const auto lane = [&](int channel) { return IrOperand(*this, Swizzle::replicate(channel)); };
    const auto add = [&](const IrOperand& a, const IrOperand& b) {
      unit_->entry().append(define(unit_->new_instruction(Opcode::ADD, {*this, Lanes("z")}, {a, b})));
    };
    // The sum is kept in z itself, so the order of the two instructions matters: x = 0.25 and y =
    // 0.5 give z = 0.75, then -0.75 + 1 = 0.25.
    add(lane(X), lane(Y));
    add(-lane(Z), float_literal(*unit_, 1.0f));
  }
};

Register& new_numbered_register(ShaderUnit& unit, RegisterFile file, int index, int hardware_number) {
  auto& reg = unit.arena().make<Register>(unit, file, index);
  reg.hardware_number = hardware_number;
  return reg;
}

Register& new_fixed_register(ShaderUnit& unit, RegisterFile file, int index, int hardware_number) {
  Register& reg = new_numbered_register(unit, file, index, hardware_number);
  reg.fixed = true;
  return reg;
}

// Valid indexes run from 0 to limit - 1. The caller names the error, so that the compile ends with
// the one for its own file.
void check_constant_index(const ShaderUnit& unit, int index, int limit, ErrorCode error) {
  if (index < 0 || index >= limit) unit.abort(error);
}

}  // namespace

// The destination must have a register. A source that occurs twice is recorded twice, so uses
// counts operands and not distinct instructions.
IrInstruction& define(IrInstruction& instruction) {
  instruction.dest.value->definitions.push_back(&instruction);
  for (const IrOperand& source : instruction.all_sources()) source.value->uses.push_back(&instruction);
  return instruction;
}

TempRegister::TempRegister(ShaderUnit& unit, RegisterFile file, int index) : Register(unit, file, index) {
  // The number comes from one counter for the whole unit and not from the index, so temporaries of
  // different files with equal indexes stay apart.
  hardware_number = temporary_number = unit.registers.next_temporary_number();
}

// Only file V has a declaration to offer; null means that there is no instruction to define the
// register with.
IrInstruction* TempRegister::make_entry_instruction() {
  return file == RegisterFile::V ? &unit_->target().make_declaration_instruction(*unit_, index) : nullptr;
}

Register& TempRegister::input_slot_register(int slot) {
  if (slot < 0 || slot >= INPUT_SLOT_COUNT) unit_->abort(ErrorCode::UNSUPPORTED);
  Register& input = unit_->registers.get_register(RegisterFile::P, slot);
  // The slot's declaration is remembered in the unit, so a second system value from the same slot
  // adds none. It is prepended because the moves that read the slot are appended to ENTRY and must
  // come after it.
  IrInstruction*& declaration = unit_->system_value_inputs.at(slot);
  if (!declaration)
    declaration = &unit_->entry().prepend(define(unit_->new_instruction(Opcode::REGISTER_DECL, input, {})));
  return input;
}

// The register gets a definition at once, still without operands, so that there is a literal to
// fill in. Literals of file K pass no index check here, as their numbers are negative until they
// get hardware registers.
ConstantRegister::ConstantRegister(ShaderUnit& unit, RegisterFile file, int index) : Register(unit, file, index) {
  TargetDescription& target = unit.target();
  hardware_number = index;
  if (file == RegisterFile::C) {
    check_constant_index(unit, index, target.limits.float_constant_limit, ErrorCode::FLOAT_CONSTANT_LIMIT);
  } else if (file == RegisterFile::B) {
    check_constant_index(unit, index, target.limits.bool_constant_file_size, ErrorCode::BOOL_CONSTANT_LIMIT);
  } else if (file == RegisterFile::I && unit.option_enabled(Option::ALLOCATE_INTEGER_CONSTANTS)) {
    number = target.allocate_hardware_register(RegisterFile::KI);
  } else if (file == RegisterFile::I || file == RegisterFile::KI) {
    check_constant_index(unit, index, target.limits.int_constant_file_size, ErrorCode::INT_CONSTANT_LIMIT);
  }
  unit.entry().add_declaration(define(unit.new_instruction(Opcode::LITERAL_DEF, *this, {})));
  target.mark_resource_index_used(file, index);
}

// The values are copied from the first definition, which must therefore still be reachable when
// this is called.
IrInstruction* ConstantRegister::make_entry_instruction() {
  IrInstruction& definition = unit_->new_instruction(Opcode::LITERAL_DEF);
  definition.edit_literal() = first_definition()->literal();
  return &definition;
}

// Where constants live in a buffer, a reference is loaded from it once, in ENTRY.
Register& ConstantRegister::component_view(WriteMask) {
  TargetDescription& target = unit_->target();
  // Constants with plain values are read directly on every target; only those that hold a
  // reference may need the load below.
  if (file != RegisterFile::K || !first_definition()->literal().holds_reference() ||
      target.traits.constants_in_register_file)
    return *this;

  target.prepare_constant_buffer_reads();
  // The temporary is kept, so later views return it and add no second read. This register is
  // itself a source of the read, which records a use of the literal that says what to load.
  if (!loaded_) {
    loaded_ = &unit_->registers.new_temporary();
    Register& source = buffer_of_constants(*unit_);
    unit_->entry().append(define(unit_->new_instruction(Opcode::CONSTANT_BUFFER_READ, *loaded_, {source, *this})));
  }
  return *loaded_;
}

// The target names the buffer, and a number at or above its buffer limit ends the compile.
Register& buffer_of_constants(ShaderUnit& unit) {
  const int buffer = unit.target().traits.constant_buffer_register;
  if (buffer >= unit.target().limits.constant_buffer_count) unit.abort(ErrorCode::INTERFACE_LIMIT);
  return unit.registers.get_register(RegisterFile::CB, buffer);
}

// Each call makes a new object in the unit's arena, even for a file and index seen before. Code
// that wants the existing register goes through get_register instead.
Register& create_register(ShaderUnit& unit, RegisterFile file, int index) {
  Arena& arena = unit.arena();
  switch (regfile_info(file).register_class) {
    case RegisterClass::TEMP: return arena.make<TempRegister>(unit, file, index);
    case RegisterClass::THREAD_ID: return arena.make<ThreadIdRegister>(unit, file, index);
    case RegisterClass::CONSTANT: return arena.make<ConstantRegister>(unit, file, index);
    case RegisterClass::EXPORT: return arena.make<ExportRegister>(unit, file, index);
    case RegisterClass::INPUT: return arena.make<InputRegister>(unit, file, index);
    case RegisterClass::MEMORY: return arena.make<MemoryRegister>(unit, file, index);
    case RegisterClass::ICB: return arena.make<IcbRegister>(unit, file, index);
    case RegisterClass::VX: return arena.make<DeclaredRegister>(unit, file, index, Opcode::VERTEX_INPUT_DECL);
    case RegisterClass::SR: return arena.make<DeclaredRegister>(unit, file, index, Opcode::ARRAY_DECL);
    case RegisterClass::GENERIC: return arena.make<GenericRegister>(unit, file, index);
    case RegisterClass::SYSTEM_VALUE:
    case RegisterClass::PRIM:
    case RegisterClass::GS_INSTANCE_ID:
    case RegisterClass::DOMAIN:
    case RegisterClass::OCP_ID: return arena.make<SystemValueRegister>(unit, file, index);
    // A physical register is its own hardware number, which is reserved before the object is made.
    case RegisterClass::PHYSICAL: unit.physical.reserve(index); return new_fixed_register(unit, file, index, index);
    // The index plays no part in the hardware number here: all registers of this class get 32.
    case RegisterClass::ADDRESS: return new_fixed_register(unit, file, index, MEMORY_ADDRESS_EXPORT);
    case RegisterClass::RESOURCE_INDEX:
    case RegisterClass::LOOP: return new_numbered_register(unit, file, index, index);
    case RegisterClass::LOOP_RELATIVE:
      return new_numbered_register(unit, file, index, unit.registers.next_loop_relative_number(file));
    case RegisterClass::NONE: break;
  }
  // Reached for class NONE and for a class that has no case above.
  unit.abort(ErrorCode::UNSUPPORTED);
}

}  // namespace tessu::compiler
