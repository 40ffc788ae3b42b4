/*
 * Hands out a shader's instructions one at a time, leaving out code that cannot be reached and
 * expanding calls in place. scan_input repeats three steps: read_next takes an instruction from
 * the replay stack or the token stream, skips_current drops it inside a dead stretch, and
 * process_current updates the state and decides whether to deliver it, swallow it or end. The
 * handlers work together through the stack of open constructs, where an else, an end or a return
 * finds what it belongs to, and through `skipping_`, which is set while the code being read is
 * dead.
 */
#include "compiler/frontend/reader/input_token_reader.h"

#include "compiler/frontend/context/translation_record.h"

namespace tessu::compiler {
namespace {

using Op = il::Opcode;

bool opens_construct(Op opcode) {
  return is_one_of(opcode, Op::IF_COMPARE, Op::IF_BOOLEAN, Op::IF_TEST_A, Op::IF_TEST_B, Op::LOOP, Op::OPEN_LOOP,
                   Op::OPEN_CASES);
}

// SUBROUTINE is one of them because the start of a body also ends the function before it.
bool ends_function(Op opcode) { return is_one_of(opcode, Op::END, Op::END_MAIN, Op::END_SUBROUTINE, Op::SUBROUTINE); }

struct ConditionalForm {
  Op opcode;
  Op test;
  Op action;
};

// Each row splits a conditional jump or call into a test and an action. No test is itself the
// opcode of a row, so process_current can go on through the table after it has rewritten the
// current instruction.
constexpr ConditionalForm CONDITIONAL_FORMS[] = {
    {Op::BREAK_IF_COMPARE, Op::IF_COMPARE, Op::BREAK}, {Op::CONTINUE_IF_COMPARE, Op::IF_COMPARE, Op::CONTINUE},
    {Op::CALL_IF_BOOLEAN, Op::IF_BOOLEAN, Op::CALL},   {Op::BREAK_IF_TEST_A, Op::IF_TEST_A, Op::BREAK},
    {Op::BREAK_IF_TEST_B, Op::IF_TEST_B, Op::BREAK},   {Op::CALL_IF_TEST_A, Op::IF_TEST_A, Op::CALL},
    {Op::CALL_IF_TEST_B, Op::IF_TEST_B, Op::CALL},     {Op::RETURN_IF_TEST_A, Op::IF_TEST_A, Op::RETURN},
    {Op::RETURN_IF_TEST_B, Op::IF_TEST_B, Op::RETURN},
};

}  // namespace

InputTokenReader::InputTokenReader(ShaderUnit& unit, InputProgram program)
    : unit_(&unit),
      stream_(unit.compiler(), program),
      constants_(unit.scratch()),
      open_(unit.scratch()),
      replay_(unit.scratch()),
      inlines_calls_(unit.compiler().retry.call_inlining),
      subroutines_(unit.scratch()) {
  load_request_constants();
}

void InputTokenReader::load_request_constants() {
  // Booleans and vectors are numbered by their place in the request, from 0; literals bring their
  // own key.
  const CompileRequest& request = unit_->compiler().request();
  int key = 0;
  for (const uint32_t value : request.bool_constants.of(unit_->kind)) {
    constants_.record_boolean_literal(key++, value != 0);
  }
  key = 0;
  for (const RequestVectorConstant& constant : request.vector_constants.of(unit_->kind)) {
    constants_.record_int_literal(key++, bit_cast<ChannelValues>(constant.values));
  }
  for (const RequestLiteral& literal : request.literals.of(unit_->kind)) {
    constants_.record_float_literal(literal.key, bit_cast<ChannelValues>(literal.values));
  }
}

// The result points to the reader's own `current_`, which the next call overwrites. Null means
// that the program has ended.
const InputInstruction* InputTokenReader::scan_input() {
  while (true) {
    read_next();
    if (skips_current()) continue;
    const Verdict verdict = process_current();
    if (verdict != Verdict::SWALLOW) return verdict == Verdict::DELIVER ? &current_ : nullptr;
  }
}

void InputTokenReader::read_next() {
  // Entries below the floor wait for an inlined call to end. When CALL_IF_BOOLEAN is split, its
  // END_IF stays on the stack while the body is read from the stream, and comes out once
  // end_subroutine has restored the floor.
  if (replay_.size() > replay_floor_) {
    const Replay replay = replay_.take_last();
    current_ = {replay.opcode};
    current_.words[0] = replay.label;
    return;
  }
  // The count runs on from one inlined call to the next, as nested calls can multiply a short
  // program into a very long one. Replayed instructions are not counted.
  if (call_depth_ > 0 && ++inlined_instructions_ > MAX_INLINED_INSTRUCTIONS) unit_->abort(ErrorCode::PROGRAM_TOO_LONG);
  stream_.read_input_instruction(current_);
}

// The instruction that closes the skipped stretch is itself processed, and decides whether skipping goes on.
bool InputTokenReader::skips_current() {
  if (!skipping_) return false;
  const Op opcode = current_.opcode;
  // A function that ends inside a nested construct has left it open.
  if (ends_function(opcode) && skipped_depth_ > 0) reject();

  const bool closes = is_one_of(opcode, Op::END_IF, Op::END_LOOP);
  if (skipped_depth_ == 0) {
    if (closes || opcode == Op::ELSE || ends_function(opcode)) return false;
  } else if (closes) {
    --skipped_depth_;
  }
  // Nested constructs are only counted, so that their else and end do not stop the skipping. A
  // conditional break or call is dropped whole, without being split.
  if (opens_construct(opcode)) ++skipped_depth_;
  return true;
}

InputTokenReader::Verdict InputTokenReader::process_current() {
  for (const ConditionalForm& form : CONDITIONAL_FORMS) {
    if (form.opcode == current_.opcode) spell_out(form.test, form.action);
  }

  switch (current_.opcode) {
    case Op::DEFINE:
    case Op::DEFINE_BOOLEAN: return record_definition();
    case Op::IF_COMPARE:
      // Without the option the comparison counts as undecided, and both arms are delivered.
      return open_if(unit_->option_enabled(Option::KNOWN_LITERAL_CONDITIONS) ? constants_.decide_compare(current_)
                                                                             : std::nullopt);
    case Op::IF_BOOLEAN: return open_if(constants_.decide_boolean(current_));
    case Op::ELSE: return begin_else_arm();
    case Op::END_IF: return close_if();
    case Op::LOOP: open_.push_back({Construct::Kind::LOOP}); return Verdict::DELIVER;
    case Op::END_LOOP: return close_loop();
    case Op::BREAK:
    case Op::CONTINUE: return jump_in_loop();
    case Op::CALL: return call();
    case Op::RETURN: return return_from_function();
    case Op::JUMP_OUT_OF_IFS: skipping_ = true; return Verdict::DELIVER;
    case Op::END_SUBROUTINE: return end_subroutine();
    case Op::SUBROUTINE: return end_function(Verdict::DELIVER);
    // With inlining, the bodies that follow have been read at their calls, so the program ends
    // here; otherwise they are still to be delivered.
    case Op::END_MAIN: return end_function(inlines_calls() ? Verdict::END : Verdict::DELIVER);
    case Op::END: return end_function(Verdict::END);
    case Op::STOP_INLINING: inlines_calls_ = false; return Verdict::SWALLOW;
    case Op::END_INLINED_CALL: return Verdict::SWALLOW;  // Only the reader knows where one ends.
    default: return Verdict::DELIVER;
  }
}

InputTokenReader::Verdict InputTokenReader::record_definition() {
  if (unit_->option_enabled(Option::IGNORE_LITERAL_DEFINITIONS)) return Verdict::SWALLOW;
  // The definition is passed on but its value is not recorded, so no condition is decided by it.
  if (!unit_->option_enabled(Option::KNOWN_LITERAL_CONDITIONS)) return Verdict::DELIVER;

  const InputOperand& constant = current_.destination;
  if (constant.type == il::RegisterType::BOOLEAN_CONSTANT) {
    constants_.record_boolean_literal(constant.number, current_.words[0] != 0);
  } else if (current_.opcode == Op::DEFINE && constant.type == il::RegisterType::INTEGER_CONSTANT) {
    constants_.record_int_literal(constant.number, current_.words);
  } else if (current_.opcode == Op::DEFINE && constant.type == il::RegisterType::FLOAT_CONSTANT) {
    constants_.record_float_literal(constant.number, current_.words);
  }
  return Verdict::DELIVER;
}

void InputTokenReader::spell_out(Op test, Op action) {
  // The stack gives back the last entry first, so the end goes in before the action:
  // BREAK_IF_COMPARE is read as IF_COMPARE, BREAK, END_IF. The action takes the label along, which
  // a call needs.
  replay_.push_back({Op::END_IF, 0});
  replay_.push_back({action, current_.words[0]});
  current_.opcode = test;
}

InputTokenReader::Verdict InputTokenReader::open_if(std::optional<bool> outcome) {
  Construct& construct = open_.push_back({outcome ? Construct::Kind::DECIDED_IF : Construct::Kind::IF});
  if (!outcome) return Verdict::DELIVER;
  // Of a decided if, only the arm that is taken reaches the caller; the if, its else and its end
  // are swallowed.
  construct.then_arm_taken = *outcome;
  skipping_ = !*outcome;
  return Verdict::SWALLOW;
}

InputTokenReader::Construct& InputTokenReader::innermost_if() {
  if (open_.empty() || !is_one_of(open_.back().kind, Construct::Kind::IF, Construct::Kind::DECIDED_IF)) reject();
  return open_.back();
}

InputTokenReader::Verdict InputTokenReader::begin_else_arm() {
  Construct& construct = innermost_if();
  if (construct.in_else_arm) reject();
  construct.in_else_arm = true;
  // Keeps whether the end of the first arm is out of reach, because it jumped or was never taken.
  // close_if needs this after `skipping_` has been set anew for the second arm.
  construct.has_jumped = skipping_;

  const bool decided = construct.kind == Construct::Kind::DECIDED_IF;
  skipping_ = decided && construct.then_arm_taken;
  return decided ? Verdict::SWALLOW : Verdict::DELIVER;
}

// What follows an if is dead when no arm comes to its end. An arm that is decided against does not, either.
InputTokenReader::Verdict InputTokenReader::close_if() {
  const Construct construct = innermost_if();
  open_.take_last();

  const bool decided = construct.kind == Construct::Kind::DECIDED_IF;
  // Without an else, the other way past the if is dead only when the condition is known to be
  // true. So a return under a true condition leaves the code after the if dead, while one under an
  // undecided condition does not.
  const bool other_arm_dead = construct.in_else_arm ? construct.has_jumped : decided && construct.then_arm_taken;
  skipping_ = skipping_ && other_arm_dead;
  return decided ? Verdict::SWALLOW : Verdict::DELIVER;
}

InputTokenReader::Verdict InputTokenReader::close_loop() {
  if (open_.empty() || open_.take_last().kind != Construct::Kind::LOOP) reject();
  // A break may lead here, so reading resumes even if the body ended in a jump.
  skipping_ = false;
  return Verdict::DELIVER;
}

// Outside the loops of its own function, a break or a continue does nothing.
InputTokenReader::Verdict InputTokenReader::jump_in_loop() {
  for (const Construct& construct : open_.reversed()) {
    // A loop beyond this point belongs to the caller, and a break in the subroutine must not leave
    // it.
    if (construct.kind == Construct::Kind::INLINED_CALL) break;
    if (construct.kind != Construct::Kind::LOOP) continue;
    skipping_ = true;
    return Verdict::DELIVER;
  }
  return Verdict::SWALLOW;
}

bool InputTokenReader::inlines_calls() const {
  // Asking also records that a decision was made with inlining on, so a decision that rests on the
  // member should come through here.
  unit_->compiler().retry.went_by_call_inlining |= inlines_calls_;
  return inlines_calls_;
}

InputTokenReader::Verdict InputTokenReader::call() {
  // At the depth limit the call is dropped, which also puts an end to the expansion of a
  // subroutine that calls itself.
  if (call_depth_ == il::MAX_CALL_DEPTH) return Verdict::SWALLOW;
  if (!inlines_calls()) return Verdict::DELIVER;

  Construct& construct = open_.push_back({Construct::Kind::INLINED_CALL});
  // Each expansion has a label of its own, from FUNCTION_END_LABEL + 1 upwards, so jumps out of
  // two copies of one body stay apart.
  construct.label = FUNCTION_END_LABEL + ++inlined_calls_;
  // Saved before find_subroutine, whose first search moves the stream.
  construct.return_position = stream_.position();
  construct.replay_floor = std::exchange(replay_floor_, replay_.size());
  ++call_depth_;
  stream_.seek(find_subroutine(current_.label()));
  return Verdict::SWALLOW;
}

// The first call reads the whole stream for its labels.
TokenStream::Position InputTokenReader::find_subroutine(int label) {
  if (!std::exchange(subroutines_found_, true)) {
    stream_.seek(TokenStream::FIRST_INSTRUCTION);
    for (InputInstruction seen; seen.opcode != Op::END;) {
      stream_.read_input_instruction(seen);
      // The first body with a label wins. The position lies just after the SUBROUTINE instruction,
      // so a seek lands on the body itself.
      if (seen.opcode == Op::SUBROUTINE && !subroutines_.find(seen.label())) {
        subroutines_.insert(seen.label(), stream_.position());
      }
    }
  }
  if (const TokenStream::Position* body = subroutines_.find(label)) return *body;
  reject();
}

// A return that lies in no if and no loop needs no jump: it is enough to drop the rest of the function.
InputTokenReader::Verdict InputTokenReader::return_from_function() {
  skipping_ = true;
  current_.words[0] = FUNCTION_END_LABEL;
  bool nested = false;
  // Looks outwards as far as the nearest inlined call. Decided ifs do not count as nesting, since
  // nothing of them was delivered; a return inside one still only drops what follows.
  for (int i = open_.size() - 1; i >= 0; --i) {
    Construct& construct = open_[i];
    if (construct.kind == Construct::Kind::INLINED_CALL) {
      // end_subroutine delivers the end label only if some return jumps to it.
      construct.has_jumped |= nested;
      current_.words[0] = construct.label;
      break;
    }
    nested |= construct.kind != Construct::Kind::DECIDED_IF;
  }
  return nested ? Verdict::DELIVER : Verdict::SWALLOW;
}

InputTokenReader::Verdict InputTokenReader::end_subroutine() {
  // Inside an inlined body this test fails even if STOP_INLINING has been read since, so the body
  // still goes back to its call.
  if (call_depth_ == 0 && !inlines_calls()) return end_function(Verdict::DELIVER);
  if (open_.empty() || open_.back().kind != Construct::Kind::INLINED_CALL) reject();

  const Construct call = open_.take_last();
  stream_.seek(call.return_position);
  replay_floor_ = call.replay_floor;
  // A return ends the body and not the caller, so the code after the call is live.
  skipping_ = false;
  --call_depth_;

  current_.opcode = Op::END_INLINED_CALL;
  current_.words[0] = call.label;
  return call.has_jumped ? Verdict::DELIVER : Verdict::SWALLOW;
}

InputTokenReader::Verdict InputTokenReader::end_function(Verdict verdict) {
  // This also catches an inlined body that runs into another function or the end of the program
  // before its END_SUBROUTINE.
  if (!open_.empty()) reject();
  skipping_ = false;
  return verdict;
}

}  // namespace tessu::compiler
