// The straight-line half of the random program generator: operands, and the instructions that compute with them.
#pragma once

#include <optional>
#include <vector>

#include "tests/models/tokens/random_program.h"
#include "tests/models/values/random.h"

namespace tessu::test {

// Bit n stands for lane n.
using LaneSet = unsigned;
constexpr LaneSet ALL_LANES = 0xf;

Operand swizzled(il::RegisterType type, int number, const il::Selectors& selectors);
Operand masked(il::RegisterType type, int number, LaneSet lanes);

class RandomArithmetic {
 public:
  static constexpr int INPUT_COUNT = 3;  // Beside v3 or diffuse.
  static constexpr int SAMPLER_COUNT = 3;

  // The lanes of each temporary that hold a value on every path to the end of the code.
  std::vector<LaneSet> defined;
  bool has_loop_counter = false;

  RandomArithmetic(Random& random, const ProgramKnobs& knobs, std::vector<Instruction>& code);

  // Defines the literals, and fills the temporaries that all later code may rely on.
  void write_prologue();
  void write_statement();
  // Writes one of the registers that every path fills whole in two pieces, the second a fetch where there are fetches,
  // and leaves a lane of each as it was. Answers the register.
  int write_pieces();
  // Reads the whole register.
  void write_reader(int number);

  // Computes a whole register, in one piece or two, from the given temporaries among others.
  void write_output(il::RegisterType type, int number, const std::vector<int>& temporaries);

  Operand source();
  Operand uniform();  // Unlikely to equal a computed value.
  Operand literal(float value) const;
  Operand temporary(int number);

  // Registers that no statement touches.
  int spare_temporary(int n) const { return knobs_.temporaries + 1 + n; }

 private:
  bool has(Feature feature) const { return knobs_.features.has(feature); }
  void emit(Instruction instruction);

  il::Selectors selectors(LaneSet lanes);
  Operand input();
  Operand constant();
  Operand plain_source();
  Operand positive(bool may_negate);
  Operand rows();
  Operand destination(il::Opcode opcode);
  int written_temporary();
  Operand decorated(Operand destination);
  uint32_t control(il::Opcode opcode);

  void write_operation();
  void write_repetition();
  void write_chain();
  void write_sample();
  void write_projection();
  void write_indexed_read();

  Random& random_;
  const ProgramKnobs& knobs_;
  std::vector<Instruction>& code_;
  int latest_ = 0;
  int victim_ = 0;
  std::optional<int> pieces_of_;  // While write_pieces writes it.
  LaneSet kept_ = 0;              // The lanes that the next piece leaves as they were.
  int literals_left_;
};

}  // namespace tessu::test
