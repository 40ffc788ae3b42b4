// Runs microcode for one vertex or pixel at a time, as the graphics processor would, but strictly: it stops with an
// error where the processor would go on with whatever a register happened to hold.
//
//   const Program program(words, size);
//   Executor executor(program, constants, resources);
//   const Results& results = executor.run_vertex(0);
//   if (results.error.empty()) use(results.exports[EXPORT_POSITION].lanes);
#pragma once

#include "platform/host/paintwren/microcode/environment.h"
#include "platform/host/paintwren/microcode/program.h"

namespace tessu::host::gpu {

// A loop ends early once no thread of its group runs in it. Run alone, a thread is all of its group; among others that
// still run, it waits out the loop's count with its predicate false, and nothing that it did before may wake it.
enum class Company { ALONE, OTHERS_RUN_ON };

class Executor {
 public:
  static constexpr int TEMPORARY_COUNT = 64;
  static constexpr uint32_t DEFAULT_STEP_LIMIT = 1 << 22;
  // Indices travel as floats, which count exactly up to here.
  static constexpr uint32_t MAX_INDEX = 1 << 24;

  // All three must outlive the executor.
  Executor(const Program& program, const Constants& constants, Resources& resources,
           uint32_t step_limit = DEFAULT_STEP_LIMIT, Company company = Company::ALONE)
      : program_(program), constants_(constants), resources_(resources), step_limit_(step_limit), company_(company) {}

  // The results last until the next run. The vertex index arrives in r0.x and the stream index in r2.x.
  const Results& run_vertex(uint32_t vertex_index, uint32_t stream_index = 0);
  // Each interpolant arrives in the register that has the number of the vertex program's export.
  const Results& run_pixel(const Value* interpolants, size_t count);

 private:
  enum class Stage { VERTEX, PIXEL };

  struct Loop {
    int32_t remaining;
    int32_t step;
    std::optional<int32_t> index;
  };

  // What lasts for one run only.
  struct State {
    std::optional<bool> predicate;
    std::optional<int32_t> address;
    Scalar previous_scalar;
    Scalar level;
    Value gradient_x;
    Value gradient_y;
    std::bitset<4> allocated;                      // By ExportKind.
    bool address_is_new = false;                   // No memory export has used the exported address yet.
    std::array<uint64_t, LANE_COUNT> in_flight{};  // For each lane, the temporaries that a fetch has yet to reach.
    std::optional<size_t> work_address;            // Within a clause.
    size_t flow_index = 0;
    // The first export of a value that nothing defined: a fault unless the pixel turns out to be killed.
    std::string undefined_export;
  };

  void reset(Stage stage);
  const Results& run();
  std::optional<size_t> run_flow_word(const FlowWord& word);
  size_t start_loop(const FlowWord& word);
  size_t end_loop(const FlowWord& word);
  void run_clause(const FlowWord& exec);

  void execute(const ArithmeticWord& word);
  void execute(const FetchWord& word);
  Value fetch(const FetchWord& word, const Value& operand);
  Value sample(const FetchWord& word, const Value& coordinates);
  void apply(Effect effect, Scalar result);
  void export_results(const ArithmeticWord& word, const Value& vector, const Value& scalar);
  void export_to_memory(const Value& value, Lanes lanes);

  bool is_enabled(Predication predication);
  std::optional<int> locate(int number, Indexing indexing, int count) const;
  Value read(const Source& source, Lanes used = ALL_LANES);
  void write(const Destination& destination, const Value& value);
  void note_fetch_in_flight(const Destination& destination);

  bool failed() const { return !results_.error.empty(); }
  void fail(const std::string& problem);
  std::string place() const;

  const Program& program_;
  const Constants& constants_;
  Resources& resources_;
  const uint32_t step_limit_;
  const Company company_;

  Stage stage_ = Stage::VERTEX;
  State state_;
  std::array<Value, TEMPORARY_COUNT> temporaries_;
  std::vector<Loop> loops_;
  std::vector<size_t> return_points_;
  Results results_;
};

}  // namespace tessu::host::gpu
