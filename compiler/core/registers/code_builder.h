// Writes straight-line code over registers, before SSA construction, in a form that reads like its formula:
//
//   turns = code.compute(Opcode::FRACTION, {code.compute(Opcode::MAD, {angle, TURN_PER_RADIAN, 0.5f})});
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Puts the instruction at the end of the block and binds its operands. Behind a BREAK or a CONTINUE nothing runs, so
// there it is erased instead.
void append_instruction(IrInstruction& instruction, Block& block);

// In no block yet, for the caller to put in the middle of one.
IrInstruction& new_bound_instruction(ShaderUnit& unit, Opcode opcode, const Destination& dest, Sources sources);

// Source i reads another register, with the same swizzle and modifiers.
void redirect_source(IrInstruction& instruction, int i, Register& reg);

// A further source, which only orders the instruction after the last write to the register.
void order_after(IrInstruction& instruction, Register& reg);

// A source: an operand, or a number that becomes a float or an integer literal in every lane.
struct Term {
  Term(const IrOperand& operand) : operand(operand) {}
  Term(Register& reg) : operand(reg) {}
  Term(LiteralKey key) : literal(key) {}
  Term(float value) : literal(LiteralKey::of_float(value)) {}
  Term(int32_t value) : literal(LiteralKey::of_int(value)) {}

  IrOperand operand;
  LiteralKey literal;
};

using Terms = std::initializer_list<Term>;

// v.yyyy and v.yzxw
inline IrOperand splat(const IrOperand& v, int lane) { return v.swizzled(Swizzle::replicate(lane)); }
inline IrOperand swizzle(const IrOperand& v, const char (&lanes)[LANE_COUNT + 1]) { return v.swizzled(Swizzle(lanes)); }

// The register that the operand names, as a destination.
inline Destination into(const IrOperand& reg, Lanes lanes = ALL_LANES) {
  return reg.value ? Destination(*reg.value, lanes) : Destination(reg.file, reg.number, lanes);
}
inline Destination into(const IrOperand& reg, int lane) { return into(reg, Lanes::only(lane)); }

class CodeBuilder {
 public:
  explicit CodeBuilder(Block& block) : block_(&block) {}
  // For code that comes too late for add_implicit_operands: its partial writes get their merge sources here.
  static CodeBuilder after(IrInstruction& position);

  ShaderUnit& unit() const { return block_->unit(); }
  Block& block() const { return *block_; }
  void move_to(Block& block) { *this = CodeBuilder(block); }

  IrOperand temporary() const { return unit().registers.new_temporary(); }
  IrOperand operand_of(const Term& term) const;

  // An instruction that is not placed yet, and its placing.
  IrInstruction& make(Opcode opcode, const Destination& dest, Terms sources) const;
  IrInstruction& place(IrInstruction& instruction);

  IrInstruction& emit(Opcode opcode, const Destination& dest, Terms sources) {
    return place(make(opcode, dest, sources));
  }
  IrInstruction& move(const Destination& dest, const Term& source) { return emit(Opcode::MOVE, dest, {source}); }

  // These answer the new temporary that holds the result. One lane is read back in every lane.
  IrOperand result_of(IrInstruction& unplaced, Lanes lanes = ALL_LANES);
  IrOperand compute(Opcode opcode, Terms sources, Lanes lanes = ALL_LANES);
  IrOperand compute_lane(int lane, Opcode opcode, Terms sources) {
    return splat(compute(opcode, sources, Lanes::only(lane)), lane);
  }
  IrOperand scalar(Opcode opcode, Terms sources) { return compute_lane(X, opcode, sources); }
  IrOperand copy(const Term& source) { return compute(Opcode::MOVE, {source}); }

 private:
  Block* block_;
  IrInstruction* position_ = nullptr;
};

}  // namespace tessu::compiler
