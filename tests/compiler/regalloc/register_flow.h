// Judges an allocation by what each instruction reads, without any notion of liveness or interference.
//
// A snapshot of a unit is run along a random path with a label for each result in place of its value. Copies hand
// labels on, so they may come and go. An allocation is right when every other instruction reads the labels that it read
// before.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "compiler/core/ir/shader_unit.h"

namespace tessu::test {

class RegisterFlow {
 public:
  explicit RegisterFlow(const compiler::ShaderUnit& unit);

  // Describes the first read that the unit, as it now stands, gets wrong; empty when there is none.
  std::string compare_with(const compiler::ShaderUnit& allocated) const;

 private:
  using Name = int;  // of a fixed or a virtual register
  using Label = int;

  struct Access {
    Name name;
    compiler::Lanes lanes;
  };

  struct Step {
    int id;
    bool is_copy;
    bool ends_group;
    Access write;
    Access merge;
    bool merges_within_group;
    std::vector<Access> reads;
  };

  struct Read {
    int id;
    std::vector<Label> labels;
  };

  class Machine;

  std::vector<Read> run(const compiler::ShaderUnit& unit, uint64_t seed) const;

  std::map<int, std::vector<Step>> steps_;  // by block
  std::vector<Access> inputs_;
};

}  // namespace tessu::test
