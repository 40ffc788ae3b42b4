/*
 * Reserves runs of registers for what the program indexes, and then shifts the indices to match.
 * RangeLayout does the work, and place_indexed_ranges calls its steps in the order of the layout:
 * a reservation raises end_, above which the next range starts. The operands are relocated last,
 * when the offsets in unit.indexed are known.
 */
#include "compiler/frontend/completion/indexed_ranges.h"

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {
namespace {

using File = RegisterFile;

// A range that is declared as such, or else the span of the single declarations.
RegisterRange either(RegisterRange declared, RegisterRange spanned) { return declared.empty() ? spanned : declared; }

class RangeLayout {
 public:
  RangeLayout(ShaderUnit& unit, const TranslationRecord& record)
      : unit_(unit),
        target_(unit.target()),
        interpolants_(either(record.input_register_range, record.declared_register_range)),
        vertex_inputs_(either(record.vertex_input_range, record.declared_vertex_input_range)) {}

  void expand_indexed_output_writes() {
    for_each_instruction(unit_, [&](IrInstruction& write) {
      if (write.has_destination && is_one_of(write.dest.file, File::OLI, File::ORI)) expand_indexed_output_write(write);
    });
  }

  void reserve_input_range() {
    if (interpolants_.empty()) return;
    const int offset = place_inputs(interpolants_, target_.registers.first_pixel_register);
    for (int number : from_to(interpolants_.first, interpolants_.last)) {
      reserve(number + offset);
      Register* const input = unit_.registers.find_register(unit_.indexed.interpolant_file, number);
      // A number that no instruction names still keeps its register, because an index may reach
      // it.
      if (!input) continue;
      keep_definitions(*input);
      for (const IrInstruction* definition : input->definitions) {
        target_.note_input_register(*definition, number + offset);
      }
      if (!target_.traits.keeps_input_numbers) fix(*input, number + offset);
    }
  }

  void reserve_array_range() {
    if (!target_.has(TargetFlag::ARRAYS_IN_REGISTERS) || unit_.arrays.in_use.count() == 0) return;
    const int lowest = unit_.is_vertex()  ? target_.registers.first_vertex_register
                       : unit_.is_pixel() ? target_.registers.first_pixel_register
                                          : 0;
    // One offset serves all arrays, so they lie without gaps in the order of in_use. With end_ at
    // 2, a lowest register of 0 and arrays of 4 and 3 elements, array_offset is 2, the arrays take
    // 2 to 5 and 6 to 8, and end_ becomes 9.
    int next = unit_.indexed.array_offset = max(end_, lowest);
    for (int array : unit_.arrays.in_use) {
      for (int element = 0; element < unit_.arrays.sizes.get(array); ++element) reserve(next++);
    }
  }

  void reserve_slot_range() {
    if (vertex_inputs_.empty()) return;
    unit_.indexed_vertex_inputs = vertex_inputs_;
    // A target that keeps its slots gets a lowest register of 0 and so an offset of 0: nothing is
    // reserved or fixed, but the definitions still become roots and the range still counts as
    // placed.
    const bool renumbers = !target_.has(TargetFlag::KEEPS_INPUT_SLOTS);
    const int lowest = renumbers ? max(end_, target_.registers.first_vertex_register) : 0;
    const int offset = place_inputs(vertex_inputs_, lowest);
    const File file = target_.target_register_file(il::RegisterType::VERTEX_INPUT);
    for (int number : from_to(vertex_inputs_.first, vertex_inputs_.last)) {
      if (renumbers) reserve(number + offset);
      Register* const input = unit_.registers.find_register(file, number);
      if (!input) continue;
      keep_definitions(*input);
      if (renumbers) fix(*input, number + offset);
    }
  }

  // The outputs keep their numbers, and need nothing here.
  void relocate_operand_registers() {
    for_each_instruction(unit_, [&](IrInstruction& tie) {
      Destination& indexed = tie.dest;
      if (indexed.file == File::TRI) indexed.index_value += unit_.indexed.array_offset;
      if (!is_one_of(indexed.file, File::VLI, File::TBI) || !indexes_inputs(*indexed.value)) return;
      // The steps before leave inputs_placed_ false when the range is empty or the record reports
      // no indexing. Other stages pass, with the offset as it stands.
      if (!inputs_placed_ && (unit_.is_vertex() || unit_.is_pixel())) unit_.abort(ErrorCode::MISSING_DECLARATION);
      indexed.index_value += unit_.indexed.input_offset;
    });
  }

 private:
  // A write to an output takes its index from a register of the same file as a read of an input does.
  static bool indexes_inputs(const Register& index) {
    // A live reader that writes to ORI uses the register to pick an output, and says nothing of
    // inputs.
    return any_of(index.uses, [&](const IrInstruction* reader) {
      return reader->is_live() && reader->dest.file != File::ORI &&
             any_of(reader->sources(), [&](const IrOperand& source) { return source.value == &index; });
    });
  }

  void expand_indexed_output_write(IrInstruction& write) {
    if (interpolants_.empty()) unit_.abort(ErrorCode::MISSING_DECLARATION);
    IrInstruction* last = &write;
    for (int number : from_to(interpolants_.first, interpolants_.last)) {
      Register& output = unit_.registers.get_register(unit_.indexed.interpolant_file, number);
      Register& view = output.component_view(write.dest.mask);
      // Here the outputs take their own numbers as hardware numbers. Reserving them raises end_,
      // which is what puts arrays and vertex inputs above them.
      if (target_.pins_indexed_temporaries()) {
        reserve(number);
        fix(view, number);
      }
      if (IrInstruction* interface = output.interface_instruction()) interface->edit_declaration().indexed = true;

      IrInstruction& copy = unit_.new_instruction(Opcode::INDEXED_COPY, {view, write.dest.mask}, {*write.dest.value});
      // The write may have hit another output, so each copy also reads what its output held
      // before.
      copy.set_merge_source(view);
      bind_operands(copy);
      copy.dest.index_value = number;
      // Going on from the last copy keeps the copies in ascending order behind the write.
      last = &insert_after(*last, copy);
    }
  }

  // Answers how far the inputs lie above their numbers.
  int place_inputs(RegisterRange range, int lowest_register) {
    inputs_placed_ = true;
    // Inputs only move up: a range from 2 with a lowest register of 5 gets offset 3, so input 2
    // lands in register 5, while a range from 6 gets 0 and stays.
    return unit_.indexed.input_offset = max(lowest_register - range.first, 0);
  }

  // A target that spills can compact its inputs later, once a retry has asked for that.
  void reserve(int number) {
    const bool compacts = target_.has(TargetFlag::SPILLS_REGISTERS) && unit_.compiler().retry.input_compaction;
    // Registers count from 0, so a number equal to the count is already one too many.
    if (number >= target_.registers.general_register_count && !compacts) unit_.abort(ErrorCode::OUT_OF_REGISTERS);
    unit_.physical.reserve(number);
    unit_.physical.exclude_from_allocation(number);
    end_ = max(end_, number + 1);
  }

  static void fix(Register& reg, int number) {
    reg.fixed = true;
    reg.hardware_number = number;
  }

  // No instruction names the input that an index picks.
  void keep_definitions(const Register& input) {
    for (IrInstruction* definition : input.definitions) {
      if (definition->is_live()) unit_.add_root(*definition);
    }
  }

  ShaderUnit& unit_;
  TargetDescription& target_;
  const RegisterRange interpolants_;
  const RegisterRange vertex_inputs_;
  int end_ = 0;  // of the registers that are reserved so far
  bool inputs_placed_ = false;
};

}  // namespace

void place_indexed_ranges(ShaderUnit& unit, const TranslationRecord& record) {
  RangeLayout layout(unit, record);
  layout.expand_indexed_output_writes();
  if (unit.is_pixel() && record.indexes_interpolants) layout.reserve_input_range();
  layout.reserve_array_range();
  if (unit.is_vertex() && record.indexes_vertex_inputs) layout.reserve_slot_range();
  layout.relocate_operand_registers();
}

}  // namespace tessu::compiler
