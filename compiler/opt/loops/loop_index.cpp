#include "compiler/opt/loops/loop_index.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/registers/register_classes.h"

namespace tessu::compiler {
namespace {

using File = RegisterFile;

int add_wrapping(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

IrInstruction* last_live_definition(const Register& reg) {
  for (IrInstruction* definition : reg.definitions.reversed()) {
    if (definition->is_live()) return definition;
  }
  return nullptr;
}

// Of a register that holds one value throughout. In SSA form one that nothing has read so far gets its declaration.
IrOperand fixed_value(ShaderUnit& unit, Register& reg) {
  if (!unit.is_linked()) return reg;
  IrInstruction* definition = last_live_definition(reg);
  if (!definition) definition = reg.create_entry_definition();
  if (!definition || !all_sources_defined(*definition)) unit.abort(ErrorCode::UNSUPPORTED);
  return *definition;
}

IrOperand float_constant(ShaderUnit& unit, int number) {
  const bool exists = number >= 0 && number < unit.target().limits.float_constant_limit;
  return constant_register_operand(unit, File::C, exists ? number : 0);
}

IrOperand input_register(ShaderUnit& unit, int number) {
  const File file = unit.is_pixel() ? unit.indexed.interpolant_file
                                    : unit.target().target_register_file(il::RegisterType::VERTEX_INPUT);
  return fixed_value(unit, unit.registers.get_register(file, number));
}

void set_source_value(IrInstruction& reader, int k, const IrOperand& value) {
  reader.set_source(k, value.read_through(reader.source(k)));
  if (value.value && !value.producer) value.value->uses.push_back(&reader);
}

}  // namespace

LoopIndexUses::LoopIndexUses(LoopHeaderBlock& loop, const PtrVector<Block>& body)
    : unit_(loop.unit()), in_reach_(loop.mark = unit_.new_visit()), users_(unit_.scratch()) {
  const Block* hidden_until = nullptr;
  for (Block* block : body) {
    const LoopHeaderBlock* const inner = block->as<LoopHeaderBlock>();
    if (inner && !inner->is_rep && !hidden_until) hidden_until = inner->footer;
    if (!hidden_until) block->mark = in_reach_;
    if (block == hidden_until) hidden_until = nullptr;

    for (IrInstruction& instruction : block->instructions()) {
      if (!uses_loop_index_register(instruction)) continue;
      if (writes_indexed_output(instruction) ||
          any_of(instruction.source_indices(), [&](int k) { return is_indexed(instruction, k); })) {
        users_.push_back(&instruction);
      }
    }
  }
}

bool LoopIndexUses::is_indexed(const IrInstruction& reader, int k) const {
  const IrInstruction& origin = reader.producer(k) ? *reader.producer(k) : reader;
  return is_indexed_by_loop(operand_index_kind(reader, k)) && reader.source_file(k) != File::OLI &&
         origin.block()->mark == in_reach_;
}

bool LoopIndexUses::writes_indexed_output(const IrInstruction& instruction) const {
  return instruction.dest.file == File::OLI && instruction.block()->mark == in_reach_;
}

bool LoopIndexUses::can_be_substituted() const {
  const auto has_direct_form = [&](File file) {
    return file != File::KC_AL && (file != File::VLI || unit_.is_vertex() || unit_.is_pixel());
  };
  return all_of(users_, [&](const IrInstruction* user) {
    return all_of(user->source_indices(), [&](int k) { return has_direct_form(user->source_file(k)); });
  });
}

void LoopIndexUses::materialise_constant_buffer_reads() {
  if (unit_.target().traits.constants_in_register_file) return;

  for (IrInstruction* reader : users_) {
    for (int k : reader->source_indices()) {
      if (reader->source_file(k) != File::CLI || !is_indexed(*reader, k)) continue;
      IrOperand address = reader->source(k).with_swizzle(SWIZZLE_IDENTITY);
      address.negate = address.absolute = false;
      const IrOperand buffer = fixed_value(unit_, buffer_of_constants(unit_));
      IrInstruction& load = unit_.new_instruction(Opcode::CONSTANT_BUFFER_READ, ALL_LANES, {buffer, address});
      if (!unit_.is_linked()) {
        load.dest = unit_.registers.new_temporary();
        bind_operands(load);
      }
      insert_before(*reader, load);
      set_source_value(*reader, k, unit_.is_linked() ? IrOperand(load) : IrOperand(*load.dest.value));
    }
  }
}

void LoopIndexUses::substitute_loop_index(int index) {
  for (IrInstruction* user : users_) {
    // The header of an inner loop without an index: its readers are among the users, and do without it from now on.
    if (user->is(OpcodeCategory::LOOP_INDEX)) continue;
    for (int k : user->source_indices()) {
      if (is_indexed(*user, k)) substitute_source(*user, k, add_wrapping(user->source_index_value(k), index));
    }
    if (writes_indexed_output(*user)) substitute_output(*user, add_wrapping(user->dest.index_value, index));
  }
  for (IrInstruction* user : users_) {
    if (user->is(OpcodeCategory::LOOP_INDEX)) user->erase();
  }
}

void LoopIndexUses::substitute_source(IrInstruction& reader, int k, int number) {
  switch (reader.source_file(k)) {
    case File::CLI:
      set_source_value(reader, k, float_constant(unit_, number));
      if (reader.producer(k)) reader.producer(k)->dest.mask |= source_components_read(reader, k);
      break;
    case File::VLI:
      set_source_value(reader, k, input_register(unit_, add_wrapping(number, -unit_.indexed.input_offset)));
      break;
    case File::TRI:
      set_source_value(reader, k, int_literal(unit_, add_wrapping(number, -unit_.indexed.array_offset)));
      break;
    default: set_source_value(reader, k, int_literal(unit_, number)); break;
  }
}

void LoopIndexUses::substitute_output(IrInstruction& writer, int number) {
  unit_.remove_root(writer);
  if (!unit_.is_linked()) {
    writer.dest = {unit_.indexed.interpolant_file, number, writer.dest.mask};
    return bind_operands(writer);
  }

  // Of the copies that stand for the outputs that it might have hit, one receives the value and the others do not.
  writer.number_by_id();
  for (IrInstruction* copy : PtrVector<IrInstruction>(unit_.scratch(), writer.users())) {
    if (!copy->is(Opcode::INDEXED_COPY)) continue;
    if (copy->dest.index_value != number) copy->set_producer(1, copy->merge_producer());
    copy->rebuild(Opcode::MOVE, {copy->source(1)});
  }
}

bool subroutines_may_read_loop_index(const ShaderUnit& unit) {
  RetryStrategy& retry = unit.compiler().retry;
  if (!unit.has(UnitFlag::INDEX_OUTSIDE_LOOP)) return false;
  retry.went_by_call_inlining |= retry.call_inlining;
  return !retry.call_inlining;
}

void hand_index_to_enclosing_loop(LoopHeaderBlock& loop) {
  for (IrInstruction& tie : loop.instructions()) {
    if (!tie.is(OpcodeCategory::LOOP_INDEX)) continue;
    LoopHeaderBlock& outer = *loop.enclosing_loop;
    outer.uses_index = true;
    outer.append(tie);
    if (tie.producer(1)) tie.set_producer(1, outer.control);
  }
}

}  // namespace tessu::compiler
