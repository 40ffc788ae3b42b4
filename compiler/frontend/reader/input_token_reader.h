// Hands the translator one instruction at a time, and on the way acts as a small preprocessor. It
//
//   - decides the ifs whose conditions are known constants, and drops their dead arms;
//   - spells out the conditional forms:  break_if c  ->  if c; break; end_if
//   - drops the code that follows a break, a continue or a return;
//   - inlines calls, when the retry strategy asks for that.
//
// What it delivers is properly nested, and a jump is the last thing in its arm, loop body or function. A stream that
// cannot be made so ends the compile as malformed.
#pragma once

#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/support/hash_set.h"
#include "compiler/frontend/reader/known_constants.h"
#include "compiler/frontend/reader/token_stream.h"

namespace tessu::compiler {

class InputTokenReader {
 public:
  InputTokenReader(ShaderUnit& unit, InputProgram program);

  // The next instruction, which lasts until the next call; null at the end.
  // A RETURN has as its label that of the END_INLINED_CALL at which it lands, or FUNCTION_END_LABEL.
  const InputInstruction* scan_input();

 private:
  // Calls that branch out recursively would otherwise take time and memory without end.
  static constexpr int MAX_INLINED_INSTRUCTIONS = 1 << 14;

  enum class Verdict : uint8_t { DELIVER, SWALLOW, END };

  // An open if, loop or inlined call.
  struct Construct {
    enum class Kind : uint8_t { IF, DECIDED_IF, LOOP, INLINED_CALL };

    Kind kind = Kind::IF;
    bool in_else_arm = false;
    bool then_arm_taken = false;  // DECIDED_IF
    bool has_jumped = false;      // an if: at the end of its then arm; a call: to its end
    int label = 0;
    TokenStream::Position return_position = 0;
    int replay_floor = 0;  // of the caller
  };

  void load_request_constants();
  void read_next();
  bool skips_current();
  Verdict process_current();

  Verdict record_definition();
  void spell_out(il::Opcode test, il::Opcode action);
  Verdict open_if(std::optional<bool> outcome);
  Verdict begin_else_arm();
  Verdict close_if();
  Verdict close_loop();
  Verdict jump_in_loop();
  // Whether calls are inlined, noting that the attempt went by the switch.
  bool inlines_calls() const;
  Verdict call();
  Verdict return_from_function();
  Verdict end_subroutine();
  Verdict end_function(Verdict verdict);

  Construct& innermost_if();
  TokenStream::Position find_subroutine(int label);
  [[noreturn]] void reject() const { unit_->abort(ErrorCode::MALFORMED_PROGRAM); }

  ShaderUnit* unit_;
  TokenStream stream_;
  KnownConstants constants_;
  InputInstruction current_;

  Vector<Construct> open_;
  // The rest of a conditional form, last first. These have no operands but a call's label.
  struct Replay {
    il::Opcode opcode;
    il::Token label;
  };
  Vector<Replay> replay_;
  int replay_floor_ = 0;  // the entries below it wait for an inlined call to end

  bool skipping_ = false;  // up to the end of the innermost arm, loop body or function
  int skipped_depth_ = 0;

  bool inlines_calls_;
  HashMap<TokenStream::Position> subroutines_;  // by label: where the body of the first of that label begins
  bool subroutines_found_ = false;
  int call_depth_ = 0;
  int inlined_calls_ = 0;
  int inlined_instructions_ = 0;
};

}  // namespace tessu::compiler
