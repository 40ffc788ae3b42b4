#include "tests/models/tokens/random_program.h"

#include <algorithm>
#include <utility>

#include "compiler/include/il/controls.h"
#include "tests/models/tokens/random_arithmetic.h"
#include "tests/models/tokens/syntax.h"

namespace tessu::test {
namespace {

using il::Opcode;
using Type = il::RegisterType;

// The target allows four levels, and a subroutine's loop may end up inside its caller's.
constexpr uint32_t OPEN_COUNT = 255;
constexpr int DEEPEST_LOOP = 2;
constexpr int MOST_SUBROUTINES = 2;
constexpr int MOST_SELF_CALL_SITES = 3;  // In the main program, each the start of 32 copies.
constexpr int BOOLEAN_COUNT = 4;
constexpr int PIECES_PERCENT = 25;
constexpr int PIECES_STATEMENTS = 2;  // What an if that writes a register in pieces costs of a block's statements.

// Where a statement stands.
struct Scope {
  int depth = 0;
  int loops = 0;
  int routine = 0;  // 0 is the main program. A routine calls only those after it, unless it may call itself.
};

// Lays out the flow of control; RandomArithmetic fills it in.
class Generator {
 public:
  Generator(uint64_t seed, const ProgramKnobs& knobs)
      : random_(seed), knobs_(knobs), program_{{knobs.type}}, arithmetic_(random_, knobs, program_.instructions) {}

  Tokens generate() {
    write_declarations();
    arithmetic_.write_prologue();
    const std::vector<LaneSet> filled = arithmetic_.defined;
    write_block(knobs_.statements, {});
    write_missing_call({});
    write_outputs();

    if (subroutine_count_ > 0) emit({Opcode::END_MAIN});
    for (int routine = 1; routine <= subroutine_count_; ++routine) {
      arithmetic_.defined = filled;
      write_subroutine(routine);
    }
    return encode_program(program_);
  }

 private:
  bool has(Feature feature) const { return knobs_.features.has(feature); }
  bool draws(Feature feature, int percent) { return has(feature) && random_.chance(percent); }
  bool is_pixel() const { return knobs_.type == il::ShaderType::PIXEL; }

  void emit(Instruction instruction) { program_.instructions.push_back(std::move(instruction)); }
  void emit(Opcode opcode, uint32_t control, std::optional<Operand> destination, std::vector<Operand> sources = {},
            Tokens words = {}) {
    emit({opcode, control, {}, {}, std::move(destination), std::move(sources), std::move(words)});
  }

  void write_declarations() {
    if (has(Feature::LOOPS) && !draws(Feature::RUN_TIME_FLOW, 60)) {
      const il::Token count = random_.pick({0, 1, 2, 2, 2, 3, 3, 3});
      const il::Token start = random_.between(0, 3);
      const il::Token step = random_.between(1, 2);
      emit(Opcode::DEFINE, 0, Operand{Type::INTEGER_CONSTANT, 0}, {},
           {knobs_.features.has(Feature::OPEN_LOOPS) ? OPEN_COUNT : count, start, step, 0});
    }
    if (!is_pixel()) return;
    const auto declare = [&](Opcode opcode, uint32_t control, const std::optional<Operand>& input) {
      emit(opcode, syntax::usual_control(opcode) | control, input);
    };
    declare(Opcode::DECLARE_PIXEL_INPUT, 0, Operand{Type::DIFFUSE, 0});
    for (int i = 0; i < RandomArithmetic::INPUT_COUNT; ++i) {
      declare(Opcode::DECLARE_PIXEL_INPUT, 0, Operand{Type::INTERPOLANT, i});
    }
    for (int i = 0; has(Feature::SAMPLES) && i < RandomArithmetic::SAMPLER_COUNT; ++i) {
      declare(Opcode::DECLARE_SAMPLER, il::SamplerDeclarationControl::Sampler::encode(i), {});
    }
  }

  void write_block(int statements, const Scope& scope) {
    while (statements > 0) {
      const int inner = random_.between(1, std::min(statements, std::max(3, statements / 2)));
      const bool may_nest = scope.depth < knobs_.nesting;
      const bool may_loop = may_nest && scope.loops < (scope.routine == 0 ? DEEPEST_LOOP : 1);
      if (may_nest && draws(Feature::IFS, 14)) {
        write_if(inner, scope);
        statements -= inner;
      } else if (may_loop && draws(Feature::LOOPS, 8)) {
        write_loop(inner, scope);
        statements -= inner;
      } else if (may_nest && draws(Feature::IFS, PIECES_PERCENT)) {
        write_pieces_in_if();
        statements -= PIECES_STATEMENTS;
      } else {
        write_statement(scope);
        --statements;
      }
    }
  }

  void write_statement(const Scope& scope) {
    if (scope.loops > 0 && draws(Feature::JUMPS, 30)) write_jump();
    if (scope.routine > 0 && draws(Feature::RETURNS, 25)) write_exit(Opcode::RETURN);
    if (may_call(scope) && draws(Feature::CALLS, has(Feature::SELF_CALLS) ? 20 : 7)) return write_call(scope);
    if (is_pixel() && draws(Feature::KILLS, 3)) return write_kill();
    arithmetic_.write_statement();
  }

  void write_compare(Opcode opcode) {
    using Compare = il::BranchCompare;
    const Compare relation =
        random_.chance(12)
            ? random_.pick({Compare::EQUAL, Compare::NOT_EQUAL})
            : random_.pick({Compare::GREATER, Compare::GREATER_EQUAL, Compare::LESS_EQUAL, Compare::LESS});
    std::vector<Operand> sides = {arithmetic_.source(), arithmetic_.uniform()};
    if (draws(Feature::LITERALS, 30)) sides[1] = arithmetic_.literal(random_.pick({0.0f, 0.0f, 0.5f, 1.0f}));
    if (random_.chance(50)) std::swap(sides[0], sides[1]);
    emit(opcode, il::BranchControl::Compare::encode(relation), {}, sides);
  }

  Operand boolean() { return {Type::BOOLEAN_CONSTANT, random_.below(BOOLEAN_COUNT)}; }

  // Writes both arms of an if that has just been opened. A lane is defined after it only if both leave it so.
  template <typename Then, typename Else>
  void write_arms(Then write_then, bool has_else, Else write_else) {
    std::vector<LaneSet> other = arithmetic_.defined;
    write_then();
    std::swap(other, arithmetic_.defined);
    if (has_else) {
      emit({Opcode::ELSE});
      write_else();
    }
    for (size_t i = 0; i < other.size(); ++i) arithmetic_.defined[i] &= other[i];
    emit({Opcode::END_IF});
  }

  void write_if(int statements, Scope scope) {
    ++scope.depth;
    if (draws(Feature::RUN_TIME_FLOW, 25)) {
      emit(Opcode::IF_BOOLEAN, 0, {}, {boolean()});
    } else {
      write_compare(Opcode::IF_COMPARE);
    }
    const int in_else = random_.chance(50) ? random_.between(1, std::max(1, statements - 1)) : 0;
    write_arms([&] { write_block(statements - in_else, scope); }, in_else > 0, [&] { write_block(in_else, scope); });
  }

  // One arm writes a register in pieces, and after the if it is read whole: each piece keeps lanes of a value that may
  // lie in another register.
  void write_pieces_in_if() {
    write_compare(Opcode::IF_COMPARE);
    int number = 0;
    const auto pieces = [&] { number = arithmetic_.write_pieces(); };
    if (random_.chance(50)) {
      write_arms(pieces, false, [] {});
    } else {
      write_arms([&] { arithmetic_.write_statement(); }, true, pieces);
    }
    arithmetic_.write_reader(number);
  }

  // A break, continue or return at the end of one arm of an if.
  void write_exit(Opcode exit) {
    write_compare(Opcode::IF_COMPARE);
    const auto stay = [&] { arithmetic_.write_statement(); };
    const auto leave = [&] {
      if (random_.chance(50)) arithmetic_.write_statement();
      emit({exit});
    };
    if (random_.chance(25)) {
      write_arms(stay, true, leave);
    } else {
      write_arms(leave, random_.chance(20), stay);
    }
  }

  void write_jump() {
    const bool breaks = random_.chance(60);
    if (random_.chance(50)) return write_exit(breaks ? Opcode::BREAK : Opcode::CONTINUE);
    write_compare(breaks ? Opcode::BREAK_IF_COMPARE : Opcode::CONTINUE_IF_COMPARE);
  }

  // Some loops keep a count of their own in a float, and leave by it.
  void write_loop(int statements, Scope scope) {
    const int spare = arithmetic_.spare_temporary(scope.routine * DEEPEST_LOOP + scope.loops);
    const Operand counter = swizzled(Type::TEMPORARY, spare, il::replicate(il::Selector::X));
    const Operand counter_lane = masked(Type::TEMPORARY, spare, 1);
    const bool counts = knobs_.features.has(Feature::OPEN_LOOPS) || draws(Feature::JUMPS, 30);
    const bool repeats = random_.chance(35);
    const std::vector<LaneSet> defined_before = arithmetic_.defined;
    const bool had_counter = std::exchange(arithmetic_.has_loop_counter, !repeats);
    ++scope.depth;
    ++scope.loops;

    if (counts) emit(Opcode::MOVE, 0, counter_lane, {arithmetic_.literal(0)});
    emit({Opcode::LOOP, il::LoopControl::Repeat::encode(repeats)});
    if (counts) {
      emit(Opcode::BREAK_IF_COMPARE, il::BranchControl::Compare::encode(il::BranchCompare::GREATER_EQUAL), {},
           {counter, arithmetic_.literal(random_.pick({1.0f, 2.0f, 2.0f, 4.0f}))});
    }
    write_block(statements, scope);
    if (counts) emit(Opcode::ADD, 0, counter_lane, {counter, arithmetic_.literal(1)});
    if (draws(Feature::JUMPS, 5)) emit({Opcode::BREAK});
    emit({Opcode::END_LOOP});

    arithmetic_.defined = defined_before;
    arithmetic_.has_loop_counter = had_counter;
  }

  // A subroutine that calls itself once is inlined as a chain of 32 copies; one that calls twice would make 2^32. A
  // call in its loop would nest 32 loops, where the target allows four.
  bool may_call(const Scope& scope) const {
    if (!has(Feature::SELF_CALLS)) return scope.routine < MOST_SUBROUTINES;
    return scope.routine == 0 ? calls_ < MOST_SELF_CALL_SITES : scope.loops == 0 && calls_ == 0;
  }

  // So that every program calls, and every subroutine calls itself or another.
  void write_missing_call(const Scope& scope) {
    if (has(Feature::SELF_CALLS) && has(Feature::CALLS) && calls_ == 0) write_call(scope);
  }

  void write_call(const Scope& scope) {
    const int routine = random_.between(has(Feature::SELF_CALLS) ? 1 : scope.routine + 1, MOST_SUBROUTINES);
    ++calls_;
    subroutine_count_ = std::max(subroutine_count_, routine);
    const Tokens label = {static_cast<il::Token>(routine)};
    if (draws(Feature::RUN_TIME_FLOW, 25)) return emit(Opcode::CALL_IF_BOOLEAN, 0, {}, {boolean()}, label);
    emit(Opcode::CALL, 0, {}, {}, label);
  }

  void write_subroutine(int routine) {
    emit(Opcode::SUBROUTINE, 0, {}, {}, {static_cast<il::Token>(routine)});
    calls_ = 0;
    const Scope scope = {std::max(0, knobs_.nesting - 1), 0, routine};
    write_block(random_.between(1, knobs_.subroutine_statements), scope);
    write_missing_call(scope);
    emit({Opcode::END_SUBROUTINE});
  }

  // Tests 1 - v in one lane, so that most pixels survive.
  void write_kill() {
    Operand tested = arithmetic_.source();
    il::SourceModifier modifier{il::replicate(tested.source_modifier().selectors[0])};
    modifier.complement = true;
    tested.modifier = modifier.encode();
    emit(Opcode::KILL, 0, {}, {tested});
  }

  // The temporaries are dealt out among the outputs. Now and then the arms of an if each write an output their own way.
  void write_outputs() {
    std::vector<Operand> outputs = {
        {Type::POSITION, 0}, {Type::DIFFUSE, 0}, {Type::INTERPOLANT, 0}, {Type::INTERPOLANT, 1}};
    if (is_pixel()) outputs = {{Type::PIXEL_COLOUR, 0}};
    const int count = static_cast<int>(outputs.size());
    for (int i = 0; i < count; ++i) {
      std::vector<int> share;
      for (int number = i; number < knobs_.temporaries; number += count) share.push_back(number);
      const auto write = [&] { arithmetic_.write_output(outputs[i].type, outputs[i].number, share); };
      if (draws(Feature::IFS, 8)) {
        write_compare(Opcode::IF_COMPARE);
        write_arms(write, true, write);
      } else {
        write();
      }
    }
    if (!is_pixel() && draws(Feature::STREAM_WRITES, 25)) write_streams();
  }

  void write_streams() {
    const Operand value{Type::TEMPORARY, arithmetic_.spare_temporary(0)};
    for (int slot = random_.between(0, 1); slot >= 0; --slot) {
      emit(Opcode::MOVE, 0, value, {arithmetic_.source()});
      emit(Opcode::STREAM_WRITE, il::StreamWriteControl::Slot::encode(slot), {},
           {{Type::INDEX, il::STREAM_INDEX_REGISTER}, value});
    }
  }

  Random random_;
  const ProgramKnobs& knobs_;
  Program program_;
  RandomArithmetic arithmetic_;
  int subroutine_count_ = 0;
  int calls_ = 0;  // In the routine being written.
};

}  // namespace

Tokens random_program(uint64_t seed, const ProgramKnobs& knobs) { return Generator(seed, knobs).generate(); }

}  // namespace tessu::test
