// An ALU word holds one vector and one scalar operation, which read their sources before either writes. It has three
// source slots: the vector operation takes A, B and C in turn, and the scalar operation takes both operands from C.
#pragma once

#include <initializer_list>
#include <optional>

#include "compiler/backend/velkor/microcode/machine_word.h"
#include "compiler/core/ir/instruction.h"

namespace tessu::compiler::velkor {

enum class Bank : uint8_t { TEMPORARY, CONSTANT, LITERAL };
enum class Indexing : uint8_t { NONE, BY_LOOP, BY_ADDRESS };

struct AluSource {
  int number = 0;
  Swizzle swizzle;
  Bank bank = Bank::TEMPORARY;
  Indexing indexing = Indexing::NONE;
  bool negate = false;
  bool absolute = false;

  bool is_temporary() const { return bank == Bank::TEMPORARY; }
  AluSource operator-() const { return {number, swizzle, bank, indexing, !negate, absolute}; }
  AluSource swizzled(Swizzle again) const { return {number, swizzle.then(again), bank, indexing, negate, absolute}; }
  // What one lane reads, in all four.
  AluSource lane(int which) const { return swizzled(Swizzle::replicate(which)); }
};

struct AluDestination {
  int number = 0;
  WriteMask mask = Lanes();  // Only an export writes constants, and zeros only where the word leaves no lane alone.
  bool saturate = false;
  bool is_export = false;
  Indexing indexing = Indexing::NONE;
};

// A scalar operation reads lane w of its first source and lane x of its second.
struct AluOperation {
  static constexpr int MAX_SOURCES = 3;

  AluOperation(Opcode opcode, const AluDestination& dest, std::initializer_list<AluSource> operands = {})
      : opcode(opcode), dest(dest) {
    for (const AluSource& source : operands) add_source(source);
  }
  void add_source(const AluSource& source) { sources[source_count++] = source; }

  Opcode opcode;
  AluDestination dest;
  std::array<AluSource, MAX_SOURCES> sources;
  int source_count = 0;
};

inline AluOperation vector_move(const AluDestination& dest, const AluSource& source) {
  return {Opcode::MAX, dest, {source, source}};
}
inline AluOperation scalar_move(const AluDestination& dest, const AluSource& source) {
  return {Opcode::SCALAR_MAX, dest, {source.lane(W), source.lane(W)}};
}

struct AluPair {
  std::optional<AluOperation> vector;
  std::optional<AluOperation> scalar;
};

// None when no word can say it.
std::optional<AluFetchWord> encode_alu_word(const AluPair& pair, PredicateMode predicate);

uint32_t encode_swizzle(Swizzle swizzle);

}  // namespace tessu::compiler::velkor
