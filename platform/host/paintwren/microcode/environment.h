// All that a running program reads from outside itself, and all that it leaves behind.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/paintwren/microcode/words.h"

namespace tessu::host::gpu {

constexpr int FLOAT_CONSTANT_COUNT = 256;
constexpr int LOOP_CONSTANT_COUNT = 32;
constexpr int BOOLEAN_CONSTANT_COUNT = 256;

struct LoopConstant {
  int32_t count = 0;
  int32_t start = 0;
  int32_t step = 0;
};

// The constants of one stage. Those that nobody loads are 0.
struct Constants {
  std::array<Float4, FLOAT_CONSTANT_COUNT> floats{};    // The caller's: c0 and up.
  std::array<Float4, FLOAT_CONSTANT_COUNT> literals{};  // The program's own, from its constant list: k0 and up.
  std::array<LoopConstant, LOOP_CONSTANT_COUNT> loops{};
  std::bitset<BOOLEAN_CONSTANT_COUNT> booleans;
};

// A program finds where to write by adding (0, stream index, 0, 0) to a literal that its loader fills in with this.
constexpr Float4 stream_address_literal(uint32_t slot) { return {static_cast<float>(slot), 0, 0, 0}; }

struct Gradients {
  Float4 along_x{};
  Float4 along_y{};
};

struct SampleRequest {
  FetchOpcode opcode = FetchOpcode::SAMPLE;
  uint32_t sampler = 0;
  Float4 coordinates{};  // x, y and z.
  bool unnormalised = false;

  // The level of detail is `level`, plus what the gradients give when `computes_level` holds.
  float level = 0;
  bool computes_level = true;
  std::optional<Gradients> gradients;  // When the program supplies its own.
};

// What fetches read. By default nothing is attached.
class Resources {
 public:
  static constexpr Float4 DEFAULT_VALUE = {0, 0, 0, 1};

  virtual ~Resources() = default;
  virtual Float4 fetch_vertex(uint32_t /*input*/, uint32_t /*index*/) { return DEFAULT_VALUE; }
  virtual Float4 sample(const SampleRequest& /*request*/) { return DEFAULT_VALUE; }
};

struct MemoryWrite {
  uint32_t slot = 0;
  uint32_t element = 0;
  Value value;  // Its defined lanes are those written.
};

struct Results {
  // Empty when the program ran to its end. Otherwise it says where and why it stopped, and the rest means nothing.
  std::string error;

  std::array<Value, EXPORT_COUNT> exports;  // The defined lanes are those written.
  std::vector<MemoryWrite> memory_writes;
  bool killed = false;

  uint32_t steps = 0;  // Flow words and work words run.
  // Words that used a fetched value without waiting for it: a race on the processor, though not in this model.
  uint32_t unserialised_reads = 0;
};

}  // namespace tessu::host::gpu
