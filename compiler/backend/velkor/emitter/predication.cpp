/*
 * Writes the ALU words that update the predicate and the count behind it, while a stack of modes
 * records at compile time how the words to come are predicated. Ifs, loops with jumps and
 * subroutines push a mode and must be closed in reverse order. Words that maintain the count run
 * in all threads, whereas jumps touch only the running ones. Loops inside other regions also save
 * the outer count in a slot, which their end reads back.
 */
#include "compiler/backend/velkor/emitter/predication.h"

#include "compiler/backend/velkor/emitter/operands.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/registers/allocated_registers.h"

namespace tessu::compiler::velkor {
namespace {

// The gaps leave room for nested ifs, whose ends each take 1 off. A break inside three of them
// arrives at the loop's end as 19997, still above CONTINUED, and a continue as 9997, which is not.
constexpr float RUNNING = 0;
constexpr float CONTINUED = 10000;
constexpr float BROKEN = 20000;

constexpr PredicateMode ALWAYS = PredicateMode::ALWAYS;

// The three forms of one compare with zero.
struct CompareOpcodes {
  Opcode set_predicate;
  Opcode push_predicate;
  Opcode set_value;
};

// By CompareKind.
constexpr CompareOpcodes COMPARES[] = {
    {Opcode::PREDICATE_SET_EQUAL, Opcode::PREDICATE_PUSH_EQUAL, Opcode::SCALAR_SET_EQUAL},
    {Opcode::PREDICATE_SET_NOT_EQUAL, Opcode::PREDICATE_PUSH_NOT_EQUAL, Opcode::SCALAR_SET_NOT_EQUAL},
    {Opcode::PREDICATE_SET_GREATER, Opcode::PREDICATE_PUSH_GREATER, Opcode::SCALAR_SET_GREATER},
    {Opcode::PREDICATE_SET_GREATER_EQUAL, Opcode::PREDICATE_PUSH_GREATER_EQUAL, Opcode::SCALAR_SET_GREATER_EQUAL},
};

struct Condition {
  CompareOpcodes opcodes;
  AluSource value;
};

// The table has no rows for LESS and LESS_EQUAL, so these use the mirrored compare on the negated
// value: x <= 0 becomes -x >= 0.
Condition condition_of(const IrInstruction& branch) {
  const CompareKind kind = branch.stored_compare;
  if (!branch.is(Opcode::BRANCH) || kind > CompareKind::LESS_EQUAL) branch.unit().abort(ErrorCode::UNSUPPORTED);
  const AluSource value = encode_operand(branch, 1).lane(W);
  // x < 0  <=>  -x > 0
  if (kind >= CompareKind::LESS) return {COMPARES[number_of(mirrored(kind))], -value};
  return {COMPARES[number_of(kind)], value};
}

// The branch reads 1.0 where it is taken and 0.0 where it is not.
bool tests_truth_value(const IrInstruction& branch) {
  const IrOperand& source = branch.source(1);
  // A negated source would read -1.0 and make the count negative.
  return branch.stored_compare == CompareKind::NOT_EQUAL && !source.negate &&
         source.producer->info().is_float_compare() && source.producer->writes_lane(source.swizzle[W]);
}

float count_after(const Block& jump) { return jump.is_break() ? BROKEN : CONTINUED; }

}  // namespace

Predication::Predication(ShaderUnit& unit, MicrocodeBuffer& code)
    : unit_(unit), code_(code), modes_(unit.scratch(), 1, ALWAYS), registers_(unit.scratch()) {}

// An outermost if starts the count afresh, and a flat one needs just the predicate. A nested if
// pushes onto the old count: a thread at 0 that fails the test goes to 1, and one already at 1
// goes to 2 whatever its test says.
void Predication::begin_if(const IrInstruction& branch, bool is_flat) {
  const auto [opcodes, value] = condition_of(branch);
  if (is_outermost()) {
    count_is_kept_ = !is_flat;
    code_.append_scalar({opcodes.set_predicate, is_flat ? AluDestination() : into_count(), {value}}, ALWAYS);
  } else {
    code_.append_vector({opcodes.push_predicate, into_count(), {count(), value}}, ALWAYS);
  }
  modes_.push_back(PredicateMode::WHEN_TRUE);
}

// Without a count the predicate stays as it is and the else arm runs where it is false. Otherwise
// the count is inverted, which lets in only threads kept out by this if, not those stopped further
// out.
void Predication::begin_else() {
  if (count_is_kept_) return code_.append_scalar({Opcode::PREDICATE_INVERT, into_count(), {count()}}, ALWAYS);
  modes_.back() = PredicateMode::WHEN_FALSE;
}

// The mode is popped first, so that is_outermost speaks of the surrounding region. If that is
// unconditional, the count is left as it is, since the next region sets it anew.
void Predication::end_if() {
  pop_mode();
  count_is_kept_ = true;
  if (!is_outermost()) code_.append_scalar({Opcode::PREDICATE_POP, into_count(), {count()}}, ALWAYS);
}

void Predication::begin_loop(LoopJumps jumps) {
  if (!jumps.any()) return;
  if (is_outermost()) {
    run_all_threads();
  } else {
    // Jumps overwrite the count, so the one from outside is saved until end_loop.
    const SaveSlot slot = save_slot(next_slot_++);
    code_.append_scalar(scalar_move({slot.number, Lanes::only(slot.lane)}, count()), ALWAYS);
    // The end of an iteration wakes every thread that has not broken, so those that stay outside must seem to have.
    if (jumps.continues) restore(literal_source(unit_, BROKEN), PredicateMode::WHEN_FALSE);
  }
  modes_.push_back(PredicateMode::WHEN_TRUE);
}

void Predication::jump(const Block& jump) { restore(literal_source(unit_, count_after(jump)), mode()); }

// Multiplies the truth value by the jump's count: for a break, 1.0 gives 20000 and stops the
// thread, while 0.0 gives 0 and lets it run on. The count's lane can serve as scratch, because it
// holds 0 in the running threads that write it.
void Predication::jump_if(const IrInstruction& branch, const Block& jump) {
  auto [opcodes, taken] = condition_of(branch);
  if (!tests_truth_value(branch) || !taken.is_temporary()) {
    code_.append_scalar({opcodes.set_value, into_count(), {taken}}, mode());
    taken = count();
  }
  code_.append_vector({Opcode::MUL, into_count(), {taken, literal_source(unit_, count_after(jump))}}, mode());
  restore(count(), mode());
}

void Predication::end_iteration(LoopJumps jumps) {
  if (!jumps.continues) return;
  // The loop's own mode is on top, so the one below it is that of the surrounding region. If all
  // threads entered and none can break, all of them run again.
  const bool holds_all_threads = modes_[modes_.size() - 2] == ALWAYS;
  if (holds_all_threads && !jumps.breaks) return run_all_threads();

  // count = count > CONTINUED ? BROKEN : RUNNING
  code_.append_vector({Opcode::SET_GREATER, into_count(), {count(), literal_source(unit_, CONTINUED)}}, ALWAYS);
  code_.append_vector({Opcode::MUL, into_count(), {count(), literal_source(unit_, BROKEN)}}, ALWAYS);
  restore(count(), ALWAYS);
}

// Needs the same jumps as begin_loop, or modes and slots fall out of step. Slots are freed in
// reverse order, so the last one taken is this loop's.
void Predication::end_loop(LoopJumps jumps) {
  if (!jumps.any()) return;
  pop_mode();
  if (is_outermost()) return;
  const SaveSlot slot = save_slot(--next_slot_);
  restore({slot.number, Swizzle::replicate(slot.lane)}, ALWAYS);
}

void Predication::prepare_call() {
  // Outside all regions the predicate may be left over from an earlier if, so it is set for all
  // threads. Inside one, the caller's predicate already fits.
  if (is_outermost()) run_all_threads();
}

void Predication::begin_subroutine() {
  // Any slot that has been used may be in use in a caller.
  next_slot_ = slots_used_;
  modes_.push_back(PredicateMode::WHEN_TRUE);
}

void Predication::pop_mode() {
  // The first ALWAYS stays on the stack, so mode() can rely on an entry. One end too many is a
  // malformed program.
  if (modes_.size() == 1) unit_.abort(ErrorCode::MALFORMED_PROGRAM);
  modes_.take_last();
}

int Predication::count_register() {
  if (registers_.empty()) registers_.push_back(take_class_register(unit_, GENERAL_CLASS));
  return registers_.front();
}

// Slots 0 to 2 take lanes x, y and z beside the count. Slot 3 has place 4, which is lane x of the
// second register, and slot 7 has place 8, lane x of the third.
Predication::SaveSlot Predication::save_slot(int index) {
  slots_used_ = max(slots_used_, index + 1);
  if (index < W) return {count_register(), index};

  const int place = index + 1;  // Past the count itself.
  while (registers_.size() <= place / LANE_COUNT) registers_.push_back(take_class_register(unit_, GENERAL_CLASS));
  return {registers_[place / LANE_COUNT], place % LANE_COUNT};
}

void Predication::run_all_threads() {
  code_.append_scalar({Opcode::PREDICATE_SET_EQUAL, into_count(), {literal_source(unit_, RUNNING)}}, ALWAYS);
}

// Loads the count and the predicate together, so a value of 0 makes the thread run and any other
// stops it.
void Predication::restore(const AluSource& value, PredicateMode predicate) {
  code_.append_scalar({Opcode::PREDICATE_RESTORE, into_count(), {value}}, predicate);
}

}  // namespace tessu::compiler::velkor
