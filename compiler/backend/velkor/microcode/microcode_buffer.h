// A program as it grows: the flow words, and the ALU and fetch words that they run in clauses. Finished, it is the
// flow words, padded to an even number, followed by the others.
#pragma once

#include "compiler/backend/velkor/microcode/alu_word.h"
#include "compiler/backend/velkor/microcode/flow_word.h"

namespace tessu::compiler::velkor {

class MicrocodeBuffer {
 public:
  explicit MicrocodeBuffer(ShaderUnit& unit);

  // These join the open clause, and end the compile with UNSUPPORTED for what no word can say.
  void append_alu(const AluPair& pair, PredicateMode predicate);
  void append_vector(const AluOperation& operation, PredicateMode predicate) { append_alu({operation, {}}, predicate); }
  void append_scalar(const AluOperation& operation, PredicateMode predicate) { append_alu({{}, operation}, predicate); }
  void append_fetch(const std::optional<AluFetchWord>& word);

  // Whether the next word is to wait for the results of all fetches before it.
  void set_wait(bool wait) { next_word_waits_ = wait; }
  bool wait_is_pending() const { return next_word_waits_; }
  bool fetch_may_be_in_flight() const { return fetch_may_be_in_flight_; }

  // So many words that follow will share a clause.
  void keep_together(int count);
  void close_clause();

  // Each of these closes the clause first. Answers the word's index.
  int append_flow(const FlowWord& word);
  // The index of the next flow word, as the target of a branch.
  int label();
  // Ends the main program, which subroutines may follow.
  void terminate_program();

  void set_target(int branch, int target) { flow_[branch].set<flow::Target>(target); }

  // Pads the flow words. Nothing can be appended afterwards.
  Span<const uint32_t> finish();

  int flow_count() const { return flow_.size(); }
  int work_count() const { return work_.size(); }
  int fetch_count() const { return fetch_count_; }
  // Of the ALU words, those that keep both units busy.
  int paired_count() const { return paired_count_; }
  bool begins_with_fetch() const;

 private:
  void append_work(const std::optional<AluFetchWord>& word, uint32_t slot);
  FlowWord exec_word(FlowOpcode opcode) const;

  ShaderUnit& unit_;
  Vector<FlowWord> flow_;
  Vector<AluFetchWord> work_;
  int fetch_count_ = 0;
  int paired_count_ = 0;

  int clause_length_ = 0;
  uint32_t clause_slots_ = 0;
  bool next_word_waits_ = false;
  bool fetch_may_be_in_flight_ = false;
};

}  // namespace tessu::compiler::velkor
