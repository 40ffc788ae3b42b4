// Writes a program in the token language, one call to an instruction, so that a generator reads like its shader:
//
//   const Scratch t = code.scratch(TempKind::ONE_LANE);
//   code.dot3(t, v, v);
//   code.reciprocal_sqrt(t, t);
//   code.multiply(unit, t, v);
//
// The first failure is logged and remembered, and nothing is written after it. A generator therefore runs straight to
// its end and learns the outcome from `finish`.
#pragma once

#include <initializer_list>

#include "fixedfunction/emit/operands.h"
#include "fixedfunction/emit/temp_allocator.h"
#include "fixedfunction/emit/token_vector.h"
#include "fixedfunction/support/fft_result.h"

namespace tessu::fft {

// A temporary that is free again at the end of its scope.
class Scratch : public FftTempRegister {
 public:
  Scratch(const FftTempRegister& temp, TempAllocator& owner) : FftTempRegister(temp), owner_(owner) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { owner_.free_temp(*this); }

 private:
  TempAllocator& owner_;
};

class Emitter {
 public:
  // Writes the program's header.
  Emitter(TokenVector& tokens, il::ShaderType type, int temporary_count);

  // Writes the end token. A failure is logged once more, as that of the whole program.
  [[nodiscard]] FftResult finish();
  void fail(FftResult error);

  // A temporary that lasts as long as the program.
  FftTempRegister variable(TempKind kind);
  Scratch scratch(TempKind kind) { return {variable(kind), temporaries_}; }
  void reserve_temporary(int number);

  void declare_vertex_input(const Source& input, int element);
  void declare_pixel_input(const Source& input, uint32_t modes = 0);
  void declare_sampler(int sampler);

  using Out = const Register&;
  using In = const Source&;

  void move(Out d, In a) { operation(il::Opcode::MOVE, d, {a}); }
  void move_colour(Out d, In a) { operation(il::Opcode::MOVE_COLOUR, d, {a}); }
  void add(Out d, In a, In b) { operation(il::Opcode::ADD, d, {a, b}); }
  void subtract(Out d, In a, In b) { operation(il::Opcode::SUBTRACT, d, {a, b}); }
  void multiply(Out d, In a, In b) { operation(il::Opcode::MULTIPLY, d, {a, b}); }
  void multiply_add(Out d, In a, In b, In c) { operation(il::Opcode::MULTIPLY_ADD, d, {a, b, c}); }
  void maximum(Out d, In a, In b) { operation(il::Opcode::MAXIMUM, d, {a, b}); }
  void clamp(Out d, In a, In low, In high) { operation(il::Opcode::CLAMP, d, {a, low, high}); }
  // weight a + (1 - weight) b
  void blend(Out d, In weight, In a, In b) { operation(il::Opcode::BLEND, d, {weight, a, b}); }

  void dot4(Out d, In a, In b) { operation(il::Opcode::DOT4, d, {a, b}); }
  void dot3(Out d, In a, In b) { dot4(d, a.xyz(), b.xyz()); }
  // For biased sources, where a selected zero would not stay zero.
  void dot3_of_colours(Out d, In a, In b) { operation(il::Opcode::DOT3, d, {a, b}); }
  // d = vector * matrix, in the lanes that d writes. Each register of the matrix holds a column.
  void transform(Out d, In vector, In matrix);
  void normalise(Out d, In a);

  // These take single values: sources that read the same in every lane.
  void reciprocal(Out d, In a) { operation(il::Opcode::RECIPROCAL, d, {a}); }
  void reciprocal_sqrt(Out d, In a) { operation(il::Opcode::RECIPROCAL_SQRT, d, {a}); }
  void exp(Out d, In a) { operation(il::Opcode::EXP, d, {a}); }
  void exp2(Out d, In a) { operation(il::Opcode::EXP2, d, {a}); }
  void power(Out d, In base, In exponent) { operation(il::Opcode::POWER, d, {base, exponent}); }

  void sample(Out d, In coordinates, uint32_t control) { operation(il::Opcode::SAMPLE, d, {coordinates}, control); }
  // The compiler stores the register as it is: it applies no selectors here.
  void stream_write(int slot, const Register& value);

  template <typename Then>
  void when(const Comparison& condition, Then then) {
    open_branch(condition);
    then();
    statement(il::Opcode::END_IF);
  }

  template <typename Then, typename Otherwise>
  void when(const Comparison& condition, Then then, Otherwise otherwise) {
    when(condition, [&] {
      then();
      statement(il::Opcode::ELSE);
      otherwise();
    });
  }

 private:
  using Sources = std::initializer_list<Source>;

  void operation(il::Opcode opcode, Out destination, Sources sources, uint32_t control = 0);
  void statement(il::Opcode opcode, Sources sources = {}, uint32_t control = 0);
  void open_branch(const Comparison& condition);
  void make_dest_token(Out destination);
  void make_source_token(In source);
  void push(il::Token token);

  TokenVector& tokens_;
  TempAllocator temporaries_;
  FftResult result_ = FftResult::SUCCESS;
};

}  // namespace tessu::fft
