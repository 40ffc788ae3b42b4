/*
 * Collects flow words in one vector and ALU and fetch words in another, then joins them into one
 * program. Work words gather in an open clause until it is full or something closes it, which adds
 * one exec word to the flow. Until finish, an exec word's address counts from the start of the
 * work words. Finish shifts these addresses in place, so it must run once, after terminate_program
 * and any subroutines.
 */
#include "compiler/backend/velkor/microcode/microcode_buffer.h"

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler::velkor {
namespace {

constexpr int FLOW_WORDS_PER_UNIT = AluFetchWord::BYTES / FlowWord::BYTES;

bool is_exec(const FlowWord& word) { return is_one_of(opcode_of(word), FlowOpcode::EXEC, FlowOpcode::EXEC_END); }
bool branches(const FlowWord& word) { return is_one_of(opcode_of(word), FlowOpcode::LOOP_START, FlowOpcode::JUMP); }

// Two flow words, end to end, are as long as one of the others.
AluFetchWord side_by_side(const FlowWord& first, const FlowWord& second) {
  // The first word fills bits 0 to 47 and the second bits 48 to 95. This needs the upper half of
  // the first word's second part to be clear, and the flow fields there end at bit 15.
  return {{first.parts[0], first.parts[1] | second.parts[0] << 16, second.parts[0] >> 16 | second.parts[1] << 16}};
}

}  // namespace

MicrocodeBuffer::MicrocodeBuffer(ShaderUnit& unit) : unit_(unit), flow_(unit.scratch()), work_(unit.scratch()) {}

void MicrocodeBuffer::append_alu(const AluPair& pair, PredicateMode predicate) {
  paired_count_ += pair.vector && pair.scalar;
  append_work(encode_alu_word(pair, predicate), 0);
}

void MicrocodeBuffer::append_fetch(const std::optional<AluFetchWord>& word) {
  ++fetch_count_;
  append_work(word, flow::SLOT_FETCHES);
  // Set only after the word is appended: if this fetch itself waits, append_work clears the flag,
  // and the new fetch would go unnoticed.
  fetch_may_be_in_flight_ = true;
}

void MicrocodeBuffer::append_work(const std::optional<AluFetchWord>& word, uint32_t slot) {
  if (!word) unit_.abort(ErrorCode::UNSUPPORTED);
  // Taking the request also resets it, so one word waits and the next does not. Once a word has
  // waited, no earlier fetch is outstanding.
  if (std::exchange(next_word_waits_, false)) {
    slot |= flow::SLOT_WAITS;
    fetch_may_be_in_flight_ = false;
  }
  work_.push_back(*word);
  // The third word of a clause, if it both fetches and waits, sets 3 << 4, which is 48.
  clause_slots_ |= slot << 2 * clause_length_;
  if (++clause_length_ == flow::MAX_CLAUSE_LENGTH) close_clause();
}

void MicrocodeBuffer::keep_together(int count) {
  // With four words open, a count of three closes the clause and a count of two does not. A count
  // above six is still split.
  if (clause_length_ + count > flow::MAX_CLAUSE_LENGTH) close_clause();
}

void MicrocodeBuffer::close_clause() {
  // Makes a second close harmless, and keeps exec words without work out of the flow.
  if (clause_length_ == 0) return;
  // A fetch that opens the program in a clause of its own is marked as waiting.
  if (flow_.empty() && clause_length_ == 1 && fetch_count_ == 1) clause_slots_ |= flow::SLOT_WAITS;
  flow_.push_back(exec_word(FlowOpcode::EXEC));
  clause_length_ = 0;
  clause_slots_ = 0;
}

FlowWord MicrocodeBuffer::exec_word(FlowOpcode opcode) const {
  // The open clause's words are already in work_, so ten words with four of them open give address
  // 6.
  return flow_word(opcode)
      .set<flow::ClauseAddress>(work_.size() - clause_length_)
      .set<flow::ClauseLength>(clause_length_)
      .set<flow::ClauseSlots>(clause_slots_);
}

int MicrocodeBuffer::append_flow(const FlowWord& word) {
  close_clause();
  flow_.push_back(word);
  return flow_.size() - 1;
}

int MicrocodeBuffer::label() {
  close_clause();
  // A branch may arrive here from a place where a fetch is still outstanding, so the flag must
  // assume the worst.
  fetch_may_be_in_flight_ = true;
  return flow_.size();
}

void MicrocodeBuffer::terminate_program() {
  close_clause();
  const bool follows_exec = !flow_.empty() && is_exec(flow_.back());
  // The last clause ends the program itself where it can. An empty EXEC_END is added when no
  // clause comes last, or when a jump or loop exists whose target may be the index after it.
  if (follows_exec) flow_.back().set<flow::Operation>(FlowOpcode::EXEC_END);
  // A branch may lead past the last clause.
  if (!follows_exec || any_of(flow_, branches)) flow_.push_back(exec_word(FlowOpcode::EXEC_END));
}

Span<const uint32_t> MicrocodeBuffer::finish() {
  if (flow_.size() % FLOW_WORDS_PER_UNIT != 0) flow_.push_back(flow_word(FlowOpcode::NOP));
  const int flow_units = flow_.size() / FLOW_WORDS_PER_UNIT;
  // Work words follow the flow words and are addressed in the same units. Five flow words are
  // padded to six and fill three units, so address 0 becomes 3.
  for (FlowWord& word : flow_) {
    if (is_exec(word)) word.set<flow::ClauseAddress>(word.get<flow::ClauseAddress>() + flow_units);
  }

  Vector<uint32_t> program(unit_.arena());
  program.reserve((flow_units + work_.size()) * AluFetchWord::BYTES / static_cast<int>(sizeof(uint32_t)));
  const auto append = [&](const AluFetchWord& word) {
    for (uint32_t part : word.parts) program.push_back(part);
  };
  for (int i = 0; i < flow_.size(); i += FLOW_WORDS_PER_UNIT) append(side_by_side(flow_[i], flow_[i + 1]));
  for (const AluFetchWord& word : work_) append(word);
  return {program.begin(), program.size()};
}

bool MicrocodeBuffer::begins_with_fetch() const {
  // Needs at least one flow word. Otherwise only the first word of the first clause counts, as its
  // slot holds the lowest bits.
  if (opcode_of(flow_.front()) == FlowOpcode::ALLOCATE) return true;
  for (const FlowWord& word : flow_) {
    if (is_exec(word)) return (word.get<flow::ClauseSlots>() & flow::SLOT_FETCHES) != 0;
  }
  return false;
}

}  // namespace tessu::compiler::velkor
