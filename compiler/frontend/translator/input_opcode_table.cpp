/*
 * Maps each input opcode that needs work to the function that translates it. A row holds either a
 * statement, which gets the raw instruction, or a sequence, which gets an Expansion;
 * find_input_opcode reaches the row through an index built at compile time. Opcodes with a close
 * counterpart go through translate_directly, which makes the IR instruction and fits the sources
 * to it. Control flow is handed to the FlowBuilder in the Translation, which is told of openings,
 * closings and jumps in program order. Constructs that cannot be translated have rows that abort.
 */
#include "compiler/frontend/translator/input_opcode_table.h"

#include "compiler/frontend/operands/input_registers.h"
#include "compiler/frontend/operands/source_operands.h"
#include "compiler/frontend/sequences/canned_sequences.h"

namespace tessu::compiler {
namespace {

// Opcodes that have a counterpart in the representation

IrOperand direct_source(Expansion& e, const IrInstruction& instruction, int i) {
  // Where a target's lighting takes three sources, each brings one of its arguments.
  constexpr Swizzle LIGHTING_ARGUMENTS("xyw_");
  // Sources count from 1, so sources 1, 2 and 3 take lanes x, y and w of the one input vector. On
  // a target whose instruction has a single source, the vector is passed whole by the lines below.
  if (instruction.is(Opcode::LIGHTING) && instruction.source_count() > 1)
    return splat(e.source(0), LIGHTING_ARGUMENTS[i - 1]);
  // If the IR instruction takes more sources than the input has, the last input source is
  // repeated: with one input source, sources 1 and 2 both read e.source(0).
  const IrOperand& source = e.source(min(i, e.input.shape.sources) - 1);
  // The scalar unit reads one value for each source: lane W for the first, lane X for any other.
  return instruction.info().runs_on_scalar_unit() ? splat(source, i == 1 ? W : X) : source;
}

void translate_directly(Expansion& e, Opcode opcode) {
  // The strict form needs both the flag on this instruction and strict mode for the target; either
  // alone leaves the plain opcode.
  const bool strict = il::ArithmeticControl::Strict::get(e.control) && e.unit.compiler().target_strict_mode();
  // The instruction is made before its sources, because direct_source asks it for its opcode, its
  // source count and the unit it runs on.
  IrInstruction& instruction = e.unit.new_instruction(strict ? strict_form(opcode) : opcode);
  for (int i : from_to(1, instruction.source_count())) {
    instruction.set_source(i, direct_source(e, instruction, i));
  }
  // On some targets an instruction with a single value does not fill all lanes by itself, and then
  // the value is spread to them separately.
  if (instruction.info().has(Capability::SINGLE_VALUED) && e.translation.target.splits_scalar_result(instruction)) {
    e.result().write_and_spread(instruction, ALL_LANES);
  } else {
    e.result().write(instruction);
  }
}

// The opcode is a template argument so that each instance is an ordinary function whose address
// fits in the table.
template <Opcode OPCODE>
void direct(Expansion& e) {
  translate_directly(e, OPCODE);
}

template <Opcode OPCODE>
void lane_by_lane(Expansion& e) {
  // Collecting the lanes in a temporary leaves the destination alone until all of them are read.
  // With r0.xy converted from r0.yx, writing x directly would destroy the value that y still
  // needs.
  const IrOperand value = e.code.temporary();
  // Lanes that the result does not want get no instruction, and the temporary stays unwritten
  // there.
  for (int lane : e.result().wanted_lanes()) e.code.emit(OPCODE, into(value, lane), {splat(e.source(0), lane)});
  e.write(Opcode::MOVE, {value});
}

// Flow control

void if_compare(Translation& t, const InputInstruction& input) {
  const il::BranchCompare compare = il::BranchControl::Compare::get(input.control);
  // The field can hold numbers outside the known compares, so this check comes before the target
  // lowers it.
  if (number_of(compare) >= il::COMPARE_COUNT) t.unit.abort(ErrorCode::MALFORMED_PROGRAM);
  // The condition compares single values: lane X of each operand, after the operand's own swizzle.
  const IrOperand a = splat(translate_source_operand(t, input.sources[0]), X);
  const IrOperand b = splat(translate_source_operand(t, input.sources[1]), X);
  // The target builds the branch in the current block first; open_if then takes that branch and
  // starts the body.
  t.flow.open_if(t.target.lower_register_compare(compare, a, b, t.code.block()));
}

void if_boolean(Translation& t, const InputInstruction& input) {
  const InputOperand& condition = input.sources[0];
  // The branch reads a boolean constant by its register, so other register types and indirect
  // addressing are refused.
  if (condition.type != il::RegisterType::BOOLEAN_CONSTANT || !condition.is_direct()) {
    t.unit.abort(ErrorCode::UNSUPPORTED);
  }
  IrInstruction& branch = t.code.make(Opcode::BRANCH_BOOLEAN, {}, {named_register(t, condition)});
  // The input instruction carries no compare of its own, so the branch gets a fixed one.
  branch.stored_compare = CompareKind::NOT_EQUAL;
  t.flow.open_if(branch);
}

// Wraps a FlowBuilder step without arguments as a Statement. The step is a template argument, so
// the table needs no state, and the instruction itself is ignored.
template <void (FlowBuilder::*STEP)()>
void flow(Translation& t, const InputInstruction&) {
  (t.flow.*STEP)();
}

// Like flow, for steps that need the label in the instruction, such as calls and the start of a
// subroutine.
template <void (FlowBuilder::*STEP)(int)>
void flow_with_label(Translation& t, const InputInstruction& input) {
  (t.flow.*STEP)(input.label());
}

void loop(Translation& t, const InputInstruction& input) {
  // Repeat tells open_loop which of the two kinds of loop this is, so one handler serves both.
  t.flow.open_loop(il::LoopControl::Repeat::get(input.control));
}
void break_loop(Translation& t, const InputInstruction&) { t.flow.jump(BlockKind::BREAK); }
void continue_loop(Translation& t, const InputInstruction&) { t.flow.jump(BlockKind::CONTINUE); }
void leave_function(Translation& t, const InputInstruction& input) {
  // A return is a jump to the label that the instruction names, not an end of the function;
  // close_function handles the end.
  t.flow.jump_to_label(Opcode::JUMP_TO_LABEL, input.label());
}
// This jump has no label in the input, so 0 is passed in its place.
void leave_ifs(Translation& t, const InputInstruction&) { t.flow.jump_to_label(Opcode::JUMP_OUT_OF_IFS, 0); }

// For the constructs that have no translation. To pass over one would run its body as if it were not there.
void malformed(Translation& t, const InputInstruction&) { t.unit.abort(ErrorCode::MALFORMED_PROGRAM); }
// Differs from malformed in the error reported: the program may be valid, but this compiler does
// not translate it.
void unsupported(Translation& t, const InputInstruction&) { t.unit.abort(ErrorCode::UNSUPPORTED); }

using Op = il::Opcode;

// The function's type picks the constructor, and with it whether the row is a statement or a
// sequence. Rows may stand in any order, as lookups go through ROW_NUMBERS. An opcode without a
// row is treated as leaving no trace, so a construct that must not be skipped needs a row even if
// that row just aborts. Several opcodes may share a function, but an opcode should have one row.
constexpr InputOpcodeEntry INPUT_OPCODE_TABLE[] = {
    {Op::MOVE, direct<Opcode::MOVE>},
    {Op::MOVE_ALIAS, direct<Opcode::MOVE>},
    {Op::ADD, direct<Opcode::ADD>},
    {Op::MULTIPLY, direct<Opcode::MUL>},
    {Op::MULTIPLY_ADD, direct<Opcode::MAD>},
    {Op::DOT3, direct<Opcode::DOT3>},
    {Op::DOT4, direct<Opcode::DOT4>},
    {Op::MAXIMUM, direct<Opcode::MAX>},
    {Op::MINIMUM, direct<Opcode::MIN>},
    {Op::FLOOR, direct<Opcode::FLOOR>},
    {Op::FRACTION, direct<Opcode::FRACTION>},
    {Op::TRUNCATE, direct<Opcode::TRUNCATE>},
    {Op::EXP2, direct<Opcode::EXP2>},
    {Op::SQRT, direct<Opcode::SQRT>},
    {Op::SINE, direct<Opcode::SINE>},
    {Op::COSINE, direct<Opcode::COSINE>},
    {Op::LIGHTING, direct<Opcode::LIGHTING>},
    {Op::FLOAT_TO_INTEGER, lane_by_lane<Opcode::FLOAT_TO_INT>},

    {Op::ABSOLUTE, sequences::absolute},
    {Op::BLEND, sequences::blend},
    {Op::CEILING, sequences::ceiling},
    {Op::CLAMP, sequences::clamp},
    {Op::MODULO, sequences::modulo},
    {Op::ROUND, sequences::round},
    {Op::SIGN, sequences::sign},
    {Op::SUBTRACT, sequences::subtract},
    {Op::MOVE_COLOUR, sequences::move},
    {Op::MOVE_EXPANDED, sequences::move},
    {Op::MOVE_ADDRESS, sequences::move_address},
    {Op::MOVE_IF_NONZERO, sequences::move_if_nonzero},
    {Op::MOVE_MARKED, sequences::move_marked},
    {Op::SELECT, sequences::select},
    {Op::SET_COMPARE, sequences::set_compare},

    {Op::RECIPROCAL, sequences::reciprocal},
    {Op::RECIPROCAL_SQRT, sequences::reciprocal_sqrt},
    {Op::DIVIDE, sequences::divide},
    {Op::NORMALISE, sequences::normalise},
    {Op::EXP, sequences::exp},
    {Op::EXP2_PARTS, sequences::exp2_parts},
    {Op::LOG, sequences::log},
    {Op::LOG2, sequences::log2},
    {Op::LOG2_PARTS, sequences::log2_parts},
    {Op::POWER, sequences::power},
    {Op::REDUCE_ANGLE, sequences::reduce_angle},
    {Op::COSINE_SINE, sequences::cosine_sine},
    {Op::COSINE_SINE_ALIAS, sequences::cosine_sine},
    {Op::TANGENT, sequences::tangent},
    {Op::ARC_COSINE, sequences::arc_cosine},
    {Op::ARC_SINE, sequences::arc_sine},
    {Op::ARC_TANGENT, sequences::arc_tangent},

    {Op::CROSS, sequences::cross},
    {Op::DISTANCE, sequences::distance},
    {Op::DISTANCE_VECTOR, sequences::distance_vector},
    {Op::DOT2_ADD, sequences::dot2_add},
    {Op::FACE_FORWARD, sequences::face_forward},
    {Op::LENGTH, sequences::length},
    {Op::REFLECT, sequences::reflect},
    {Op::DETERMINANT, sequences::determinant},
    {Op::TRANSPOSE, sequences::transpose},
    {Op::MATRIX_4X4, sequences::matrix_of_4},
    {Op::MATRIX_4X3, sequences::matrix_of_4},
    {Op::MATRIX_3X4, sequences::matrix_of_3},
    {Op::MATRIX_3X3, sequences::matrix_of_3},
    {Op::MATRIX_3X2, sequences::matrix_of_3},

    {Op::SAMPLE, sequences::sample},
    {Op::SAMPLE_WITH_LEVEL, sequences::sample},
    {Op::SAMPLE_WITH_GRADIENTS, sequences::sample},
    {Op::SAMPLE_MULTISAMPLED, sequences::sample},
    {Op::QUERY_SAMPLE_WEIGHTS, sequences::sample},
    {Op::QUERY_SAMPLE_LEVEL, sequences::query_sample_level},
    {Op::DERIVATIVE_X, sequences::derivative_x},
    {Op::DERIVATIVE_Y, sequences::derivative_y},
    {Op::DERIVATIVE_WIDTH, sequences::derivative_width},
    {Op::KILL, sequences::kill},

    {Op::DECLARE_INPUT_RANGE, declare_input_range},
    {Op::DECLARE_LANE_CODES, declare_lane_codes},
    {Op::DECLARE_PIXEL_INPUT, declare_pixel_input},
    {Op::DECLARE_PIXEL_INPUT_ALIAS, declare_pixel_input},
    {Op::DECLARE_INTERFACE_INPUT, declare_interface_input},
    {Op::DECLARE_INTERFACE_OUTPUT, declare_interface_output},
    {Op::DECLARE_SAMPLER, declare_sampler},
    {Op::DECLARE_ARRAY, declare_array},
    {Op::OPCODE_122, keep_opcode_122_control},
    {Op::DEFINE, define_constant},
    {Op::DEFINE_BOOLEAN, define_constant},
    {Op::DECLARE_VERTEX_INPUT, declare_vertex_input},
    {Op::FETCH_VERTEX, fetch_vertex},
    {Op::STREAM_WRITE, write_stream},

    {Op::IF_COMPARE, if_compare},
    {Op::IF_BOOLEAN, if_boolean},
    {Op::ELSE, flow<&FlowBuilder::open_else>},
    {Op::END_IF, flow<&FlowBuilder::close_if>},
    {Op::LOOP, loop},
    {Op::END_LOOP, flow<&FlowBuilder::close_loop>},
    {Op::BREAK, break_loop},
    {Op::CONTINUE, continue_loop},
    {Op::CALL, flow_with_label<&FlowBuilder::call>},
    {Op::END_INLINED_CALL, flow_with_label<&FlowBuilder::end_inlined_call>},
    {Op::SUBROUTINE, flow_with_label<&FlowBuilder::open_subroutine>},
    {Op::END_SUBROUTINE, flow<&FlowBuilder::close_function>},
    {Op::END_MAIN, flow<&FlowBuilder::close_function>},
    {Op::RETURN, leave_function},
    {Op::JUMP_OUT_OF_IFS, leave_ifs},

    {Op::IF_TEST_A, malformed},
    {Op::IF_TEST_B, malformed},
    {Op::OPEN_LOOP, malformed},
    {Op::OPEN_CASES, malformed},
    {Op::REPEAT_POINT, malformed},
    {Op::REPEAT_RESTART, malformed},
    {Op::REPEAT_END, malformed},
    {Op::END_STAGE, unsupported},
    {Op::UNSUPPORTED, unsupported},
};

// By opcode: one more than its row, or 0.
constexpr auto ROW_NUMBERS = [] {
  // Starts at 0 throughout, so an opcode that no row mentions reads as absent.
  std::array<uint8_t, il::OPCODE_COUNT> numbers{};
  // A byte is enough for up to 255 rows; beyond that the count would wrap to 0, which means no
  // row.
  uint8_t number = 0;
  // The increment comes before the store, so the first row, MOVE, gets 1 and MOVE_ALIAS gets 2. If
  // an opcode had two rows, the later one would win.
  for (const InputOpcodeEntry& entry : INPUT_OPCODE_TABLE) numbers[number_of(entry.opcode)] = ++number;
  return numbers;
}();

}  // namespace

const InputOpcodeEntry* find_input_opcode(il::Opcode opcode) {
  // The opcode's number must be below il::OPCODE_COUNT, as the index is not checked here.
  const int number = ROW_NUMBERS[number_of(opcode)];
  // Undoes the offset of one: number 2 leads to row 1, MOVE_ALIAS. The pointer refers to the
  // constant table, so the caller does not own it and it stays valid.
  return number == 0 ? nullptr : &INPUT_OPCODE_TABLE[number - 1];
}

}  // namespace tessu::compiler
