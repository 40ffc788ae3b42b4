// The words of a program, taken apart: 48-bit flow words, and the 96-bit arithmetic and fetch words that they run.
// Any bits decode to something; whether it makes sense is for Program to judge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/paintwren/microcode/opcodes.h"
#include "platform/host/paintwren/microcode/value.h"

namespace tessu::host::gpu {

constexpr size_t FLOW_WORD_SIZE = 6;
constexpr size_t WORK_WORD_SIZE = 12;
constexpr uint32_t MAX_CLAUSE_LENGTH = 6;

// The registers that an export can name.
constexpr int INTERPOLANT_COUNT = 32;
constexpr int COLOUR_EXPORT_COUNT = 4;
constexpr int EXPORT_COLOUR = 0;
constexpr int EXPORT_ADDRESS = 32;
constexpr int EXPORT_MEMORY = 33;
constexpr int EXPORT_DEPTH = 61;
constexpr int EXPORT_POSITION = 62;
constexpr int EXPORT_POINT_SIZE = 63;
constexpr int EXPORT_COUNT = 64;

enum class ExportKind : uint8_t { NONE, POSITION, PARAMETERS, MEMORY };

struct FlowWord {
  FlowOpcode opcode = FlowOpcode::NOP;
  uint32_t target = 0;  // An exec counts work words from the program's start, all others count flow words.

  uint32_t length = 0;     // Of a clause; of an allocation, in exports.
  uint8_t fetches = 0;     // One bit for each word of the clause that is a fetch,
  uint8_t serialised = 0;  // and for each that waits until earlier fetches have arrived.

  uint8_t constant = 0;      // The integer constant of a loop, the boolean constant of a jump or call.
  bool repeats = false;      // The loop leaves the loop index alone.
  bool conditional = false;  // Jumps when the boolean, or leaves the loop when the predicate, equals `sense`.
  bool sense = false;

  ExportKind export_kind = ExportKind::NONE;
};

enum class Predication : uint8_t { ALWAYS = 0, IF_FALSE = 2, IF_TRUE = 3 };
enum class Bank : uint8_t { TEMPORARY, CONSTANT, LITERAL };
enum class Indexing : uint8_t { NONE, BY_LOOP, BY_ADDRESS };

struct Source {
  Bank bank = Bank::TEMPORARY;
  uint8_t number = 0;
  Indexing indexing = Indexing::NONE;
  std::array<uint8_t, LANE_COUNT> swizzle = {X, Y, Z, W};
  bool absolute = false;
  bool negate = false;  // After the absolute value.
};

struct Destination {
  uint8_t number = 0;
  Indexing indexing = Indexing::NONE;
  Lanes lanes = NO_LANES;
  bool saturate = false;
};

// One unit's half of an arithmetic word. A scalar operand has its one lane in all four.
template <typename Opcode, int MAX_OPERANDS>
struct Operation {
  Opcode opcode{};
  OpcodeTraits traits;
  Destination destination;
  std::array<Source, MAX_OPERANDS> sources;

  // A maximum that writes nothing fills the half of a word that has no work.
  bool is_filler() const { return opcode == Opcode::MAXIMUM && destination.lanes == NO_LANES; }
};

struct ArithmeticWord {
  Predication predication = Predication::ALWAYS;
  Operation<VectorOpcode, 3> vector;
  Operation<ScalarOpcode, 2> scalar;

  // Both halves of an export write the export register that the vector half names.
  bool exports = false;
  Lanes zero_lanes = NO_LANES;
  Lanes one_lanes = NO_LANES;

  Lanes written_lanes() const { return vector.destination.lanes | scalar.destination.lanes | zero_lanes | one_lanes; }
};

// What a lane of a fetch's destination receives.
enum class Selection : uint8_t { X, Y, Z, W, ZERO, ONE, KEEP = 7 };

struct FetchWord {
  Predication predication = Predication::ALWAYS;
  FetchOpcode opcode = FetchOpcode::VERTEX;
  Source source;
  Destination destination;
  std::array<Selection, LANE_COUNT> selections{};
  uint8_t resource = 0;  // The vertex input or the sampler.

  bool unnormalised = false;
  bool computes_level = false;
  bool adds_set_level = false;
  bool uses_set_gradients = false;
};

FlowWord decode_flow_word(const uint8_t* bytes);
ArithmeticWord decode_arithmetic_word(const uint8_t* bytes);
FetchWord decode_fetch_word(const uint8_t* bytes);

}  // namespace tessu::host::gpu
