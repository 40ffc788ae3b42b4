#include "tests/models/hostile/compile_case.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "compiler/include/compiler.h"
#include "tests/models/execution/executing_compiler.h"
#include "tests/models/hostile/agreed_meaning.h"
#include "tests/models/tokens/printer.h"

namespace tessu::test {
namespace {

template <typename Record>
std::array<uint32_t, sizeof(Record) / sizeof(uint32_t)> words_of(const Record& record) {
  return bit_cast<std::array<uint32_t, sizeof(Record) / sizeof(uint32_t)>>(record);
}

template <typename Record>
bool is_zero(const Record& record) {
  return words_of(record) == words_of(Record{});
}

void apply(const HostChoices::Linkage& linkage, CompileLinkInfo& info) {
  info.mode = linkage.mode;
  info.adds_default_outputs = linkage.adds_default_outputs;
  info.writes_position_to_memory = linkage.writes_position_to_memory;
  info.pixel_input_count = linkage.pixel_input_count;
  for (size_t i = 0; i < MAX_LINKAGE_RECORDS; ++i) {
    info.pixel_inputs[i] = linkage.pixel_inputs[i % std::size(linkage.pixel_inputs)];
  }
}

template <typename Entry>
void make_known(RequestConstants<Entry>& lists, const Entry& entry) {
  std::fill(std::begin(lists.entries), std::end(lists.entries), &entry);
  std::fill(std::begin(lists.counts), std::end(lists.counts), 1);
}

void apply(const HostChoices::Constants& constants, CompileRequest& request) {
  request.free_float_constants.set_range(0, constants.taken_floats - 1, false);
  request.free_int_constants.set_range(0, constants.taken_integers - 1, false);
  request.free_bool_constants.set_range(0, constants.taken_booleans - 1, false);
  if (constants.known == 0) return;
  make_known(request.literals, constants.literal);
  make_known(request.vector_constants, constants.integer);
  make_known(request.bool_constants, constants.boolean);
}

// Linkage, known constants and patches change what the program computes; these flags, where it finds its constants.
bool keeps_meaning(const HostChoices& host) {
  for (const HostFlag flag :
       {HostFlag::CLAMP_LOW_CONSTANTS, HostFlag::LOW_CONSTANT_WINDOW, HostFlag::ALLOCATE_INTEGER_CONSTANTS}) {
    if (host.flags.test(flag)) return false;
  }
  return is_zero(host.linkage) && host.constants.known == 0 && is_zero(host.render_state);
}

std::string compare_values(const Tokens& tokens, const CompileResult& compiled) {
  constexpr int DRAWS = 2;
  const std::optional<Program> program = decode_program(tokens);
  if (!program || !has_agreed_meaning(*program)) return "";
  // A loop may count to a limit that only the host can work out, which this one does not.
  if (leaves_loop_counts_to_host(compiled)) return "";

  Random random(0);
  std::vector<Trial> trials;
  for (int draw = 0; draw < DRAWS; ++draw) {
    Environment environment = Environment::random(random);
    Interpretation run = interpret(*program, environment);
    if (!run.error.empty() || run.wrote_undefined) return "";
    if (run.reliable() && is_whole(run.results)) trials.push_back({std::move(environment), std::move(run.results)});
  }
  const std::string complaint = compare_execution(compiled, trials);
  return complaint.empty() ? "" : complaint + to_string(compiled);
}

template <typename Record>
void print_words(std::ostream& text, const char* name, const Record& record) {
  if (is_zero(record)) return;
  text << "// " << name << ':';
  int index = 0;
  for (const uint32_t word : words_of(record)) {
    if (word != 0) text << " [" << index << "] 0x" << std::hex << word << std::dec;
    ++index;
  }
  text << '\n';
}

// The records of the case's request, and a compile of them as the public entry makes it.
struct CaseCompile {
  explicit CaseCompile(const CompileCase& compile) {
    const HostChoices& choices = compile.host;
    records.set_program(compile.tokens);
    records.request.host_flags = choices.flags;
    apply(choices.linkage, records.link_info);
    apply(choices.constants, records.request);
    if (!is_zero(choices.render_state)) records.render_state() = choices.render_state;
  }

  CompileStatus run(uint32_t instruction_limit) {
    CompilerHostRecord record = host.record();
    record.vertex_instruction_limit = record.pixel_instruction_limit = instruction_limit;
    CompilerHandle* const handle = compiler_create(&record, &record, COMPILER_INTERFACE_VERSION);
    const CompileStatus status = compiler_compile(handle, records.request, records.result);
    compiler_destroy(handle);
    return status;
  }

  CompileRecords records;
  TestHost host;
};

}  // namespace

CompileCase CompileCase::from_bytes(const uint8_t* bytes, size_t size) {
  CompileCase compile;
  const size_t head = std::min(size, sizeof compile.host);
  compile.tokens.resize((size - head) / sizeof(il::Token));
  std::copy_n(bytes, head, reinterpret_cast<uint8_t*>(&compile.host));
  std::copy_n(bytes + head, compile.tokens.size() * sizeof(il::Token),
              reinterpret_cast<uint8_t*>(compile.tokens.data()));
  return compile;
}

std::vector<uint8_t> CompileCase::bytes() const {
  std::vector<uint8_t> bytes(sizeof host + tokens.size() * sizeof(il::Token));
  std::copy_n(reinterpret_cast<const uint8_t*>(&host), sizeof host, bytes.data());
  std::copy_n(reinterpret_cast<const uint8_t*>(tokens.data()), bytes.size() - sizeof host, bytes.data() + sizeof host);
  return bytes;
}

std::string check_compile(const CompileCase& compile) {
  CaseCompile run(compile);
  const CompileStatus status = run.run(compile.host.instruction_limit);
  if (run.host.live_blocks() != 0) return "the compiler keeps memory\n";
  return status == CompileStatus::OK && keeps_meaning(compile.host) ? compare_values(compile.tokens, run.records.result)
                                                                    : "";
}

CompileCost measure_compile(const CompileCase& compile) {
  CaseCompile run(compile);
  const auto start = std::chrono::steady_clock::now();
  const CompileStatus status = run.run(compile.host.instruction_limit);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return {status, seconds.count(), run.host.peak_bytes()};
}

std::string to_string(const CompileCase& compile) {
  std::ostringstream text;
  for (int flag = 0; flag < HOST_FLAG_COUNT; ++flag) {
    if (compile.host.flags.test(static_cast<HostFlag>(flag))) text << "// host flag " << flag << '\n';
  }
  print_words(text, "instruction limit", compile.host.instruction_limit);
  print_words(text, "linkage", compile.host.linkage);
  print_words(text, "constants", compile.host.constants);
  print_words(text, "render state", compile.host.render_state);
  return text.str() + print_tokens(compile.tokens);
}

}  // namespace tessu::test
