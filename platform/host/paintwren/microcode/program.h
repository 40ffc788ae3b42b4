// A program, decoded once to be run many times. Its bytes are flow words followed by work words, and only the clauses
// tell where the first kind ends and which of the second are fetches.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/host/paintwren/microcode/words.h"

namespace tessu::host::gpu {

// Nothing, for a word that no clause runs.
using WorkWord = std::variant<std::monostate, ArithmeticWord, FetchWord>;

class Program {
 public:
  Program() : Program(nullptr, 0) {}
  Program(const void* bytes, size_t size);

  // The first thing found wrong with the words, or nothing. A program with an error can be listed but not run.
  const std::string& error() const { return error_; }

  const std::vector<FlowWord>& flow() const { return flow_; }
  // By address.
  const std::vector<WorkWord>& work() const { return work_; }

 private:
  void decode_flow(const uint8_t* bytes, size_t size);
  void decode_clause(const uint8_t* bytes, const FlowWord& exec);
  void report(const char* kind, size_t index, const std::string& problem);

  std::vector<FlowWord> flow_;
  std::vector<WorkWord> work_;
  std::string error_;
};

}  // namespace tessu::host::gpu
