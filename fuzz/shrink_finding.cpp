// shrink_finding <file>: cuts a finding of the compiler's fuzzer down to a case that fails in the same way, prints it
// in the assembler's language, and runs it for the full report.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <fstream>
#include <iterator>
#include <utility>

#include "fuzz/verdict.h"
#include "tests/models/hostile/compile_case.h"
#include "tests/models/tokens/shrinker.h"

using namespace tessu;
using namespace tessu::test;

namespace {

constexpr unsigned PATIENCE_SECONDS = 2;

// The first words that a run in a process of its own writes, without their numbers; empty when it ends well.
std::string symptom_of(const CompileCase& compile) {
  int ends[2];
  if (pipe(ends) != 0) die_on("no pipe\n");
  const pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], STDERR_FILENO);
    alarm(PATIENCE_SECONDS);
    const std::string complaint = check_compile(compile);
    std::cerr << complaint;
    _exit(0);
  }
  close(ends[1]);

  std::string symptom;
  for (char next; read(ends[0], &next, 1) == 1 && (next != '\n' || symptom.empty());) {
    if (next > 'f' && next <= 'z') symptom += next;  // No digit of any number is among these.
  }
  if (!symptom.empty()) kill(child, SIGKILL);
  close(ends[0]);
  int status;
  waitpid(child, &status, 0);
  return symptom.empty() && status != 0 ? "silent end" : symptom;
}

void shrink_case(CompileCase& compile) {
  const std::string symptom = symptom_of(compile);
  if (symptom.empty()) return;

  // Bit by bit for the flags, word by word for the rest.
  auto words = bit_cast<std::array<uint32_t, sizeof(HostChoices) / sizeof(uint32_t)>>(compile.host);
  const auto try_without = [&](uint32_t& word, uint32_t bits) {
    if ((word & bits) == 0) return;
    const uint32_t before = std::exchange(word, word & ~bits);
    if (symptom_of({compile.tokens, bit_cast<HostChoices>(words)}) != symptom) word = before;
  };
  for (int flag = 0; flag < HOST_FLAG_COUNT; ++flag) try_without(words[flag / 32], 1u << flag % 32);
  for (uint32_t& word : words) try_without(word, ~0u);
  compile.host = bit_cast<HostChoices>(words);

  if (!decode_program(compile.tokens)) return;
  compile.tokens = shrink(compile.tokens, [&](const Tokens& tokens) {
    return symptom_of({tokens, compile.host}) == symptom;
  });
}

}  // namespace

int main(int count, char** arguments) {
  std::ifstream file(count == 2 ? arguments[1] : "", std::ios::binary);
  if (!file) {
    std::cerr << "usage: shrink_finding <a file that compiler_fuzzer wrote>\n";
    return EXIT_FAILURE;
  }
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
  CompileCase compile = CompileCase::from_bytes(bytes.data(), bytes.size());
  shrink_case(compile);
  std::cout << to_string(compile) << std::endl;
  const std::string complaint = check_compile(compile);
  std::cout << (complaint.empty() ? "nothing goes wrong\n" : complaint);
}
