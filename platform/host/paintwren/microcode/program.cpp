/*
 * Decodes a program in two passes and keeps the first problem it meets. The flow words come first,
 * because only their clauses tell where they end. Then each is judged in turn, and if it passes
 * and runs a clause, the clause's work words are decoded and judged too. A problem is a string,
 * empty when there is none, and finding one does not stop the decoding of the words after it.
 */
#include "platform/host/paintwren/microcode/program.h"

#include <algorithm>

namespace tessu::host::gpu {
namespace {

constexpr size_t FLOW_WORDS_PER_WORK_WORD = WORK_WORD_SIZE / FLOW_WORD_SIZE;

template <typename Opcode>
std::string unknown(const char* unit, Opcode opcode) {
  return std::string("unknown ") + unit + " opcode " + std::to_string(static_cast<int>(opcode));
}

bool is_exec(const FlowWord& word) { return word.opcode == FlowOpcode::EXEC || word.opcode == FlowOpcode::EXEC_END; }

std::string problem_with(const FlowWord& word, size_t flow_count, size_t work_count) {
  if (!traits_of(word.opcode).name) return unknown("flow", word.opcode);
  if (word.opcode == FlowOpcode::ALLOCATE && word.export_kind == ExportKind::NONE) return "allocates nothing";
  if (!is_exec(word)) return word.target < flow_count ? "" : "the target lies outside the program";
  if (word.length == 0) return "";
  if (word.length > MAX_CLAUSE_LENGTH) return "the clause is too long";
  // A clause may not begin among the flow words. With five of them read, target 2 fails, as 2 * 2
  // is below 5, and target 3 is the lowest that passes.
  const bool inside = word.target * FLOW_WORDS_PER_WORK_WORD >= flow_count && word.target + word.length <= work_count;
  return inside ? "" : "the clause lies outside the program";
}

// Lanes that both halves of an export claim have already been taken from both by decode_export(),
// so no export collides here.
bool halves_collide(const ArithmeticWord& word) {
  const Destination& vector = word.vector.destination;
  const Destination& scalar = word.scalar.destination;
  return vector.number == scalar.number && vector.indexing == scalar.indexing && (vector.lanes & scalar.lanes) != 0;
}

std::string problem_with(const ArithmeticWord& word) {
  if (!word.vector.traits.name) return unknown("vector", word.vector.opcode);
  if (!word.scalar.traits.name) return unknown("scalar", word.scalar.opcode);
  if (word.predication != Predication::ALWAYS && word.predication < Predication::IF_FALSE) return "unknown predication";
  if (halves_collide(word)) return "both halves write the same lane";
  // A scalar operation of this kind makes decode_sources() read c as a constant, whatever its type
  // bit says, so a vector operation with three operands cannot have c for itself.
  if (word.vector.traits.operand_count == 3 && takes_constant_and_temporary(word.scalar.opcode)) {
    return "both halves claim source c";
  }
  return "";
}

std::string problem_with(const FetchWord& word) {
  if (!traits_of(word.opcode).name) return unknown("fetch", word.opcode);
  const auto is_known = [](Selection selection) { return selection <= Selection::ONE || selection == Selection::KEEP; };
  return std::all_of(word.selections.begin(), word.selections.end(), is_known) ? "" : "unknown destination select";
}

}  // namespace

// Every 12 bytes get a slot in work_, those that hold flow words too, so that a clause's address
// is its index.
Program::Program(const void* bytes, size_t size) : work_(size / WORK_WORD_SIZE) {
  if (size == 0 || size % WORK_WORD_SIZE != 0) {
    error_ = "a program cannot be " + std::to_string(size) + " bytes long";
    return;
  }
  const auto* start = static_cast<const uint8_t*>(bytes);
  decode_flow(start, size);
  for (size_t index = 0; index < flow_.size(); ++index) {
    const std::string problem = problem_with(flow_[index], flow_.size(), work_.size());
    report("flow", index, problem);
    // decode_clause() reads at the address without a check of its own, so a clause that failed the
    // range check must not reach it.
    if (problem.empty() && is_exec(flow_[index])) decode_clause(start, flow_[index]);
  }
}

// The flow words end where the lowest clause begins.
void Program::decode_flow(const uint8_t* bytes, size_t size) {
  size_t count = size / FLOW_WORD_SIZE;
  while (flow_.size() < count) {
    const FlowWord& word = flow_.emplace_back(decode_flow_word(bytes + flow_.size() * FLOW_WORD_SIZE));
    // In 48 bytes there is room for 8 flow words, but a clause at work word 2 lowers the count to
    // 4. An empty clause runs nothing, so its target says nothing about the end.
    if (is_exec(word) && word.length > 0) count = std::min<size_t>(count, word.target * FLOW_WORDS_PER_WORK_WORD);
  }
}

void Program::decode_clause(const uint8_t* bytes, const FlowWord& exec) {
  for (uint32_t slot = 0; slot < exec.length; ++slot) {
    const size_t address = exec.target + slot;
    const uint8_t* word = bytes + address * WORK_WORD_SIZE;
    if ((exec.fetches >> slot & 1) != 0) {
      report("work", address, problem_with(work_[address].emplace<FetchWord>(decode_fetch_word(word))));
    } else {
      report("work", address, problem_with(work_[address].emplace<ArithmeticWord>(decode_arithmetic_word(word))));
    }
  }
}

void Program::report(const char* kind, size_t index, const std::string& problem) {
  if (error_.empty() && !problem.empty()) error_ = kind + (" word " + std::to_string(index)) + ": " + problem;
}

}  // namespace tessu::host::gpu
