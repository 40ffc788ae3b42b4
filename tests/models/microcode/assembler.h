// Puts small programs together by hand, for testing the processor's stand-in without the compiler.
#pragma once

#include <string_view>
#include <vector>

#include "platform/host/paintwren/microcode/layout.h"
#include "platform/host/paintwren/microcode/words.h"

namespace tessu::test::assembly {

using namespace host::gpu;

// A swizzle of one letter reads that lane everywhere.
Source r(int number, std::string_view swizzle = "xyzw");
Source c(int number, std::string_view swizzle = "xyzw");
Source k(int number, std::string_view swizzle = "xyzw");
Source operator-(Source source);
Source indexed(Source source, Indexing indexing);

// With exports set, the number names an export register, otherwise a temporary. The lanes are only
// a view, so the text behind them must live until the target is used.
struct Target {
  int number;
  std::string_view lanes;
  bool exports;
};
inline Target to(int temporary, std::string_view lanes = "xyzw") { return {temporary, lanes, false}; }
inline Target out(int number, std::string_view lanes = "xyzw") { return {number, lanes, true}; }

class Word {
 public:
  // An arithmetic word that does nothing.
  Word();
  // Selections are letters, 0, 1, or _ for a lane that is kept.
  static Word fetch(FetchOpcode opcode, int temporary, std::string_view selections, const Source& source, int resource);

  Word& vector(VectorOpcode opcode, const Target& target, const std::vector<Source>& sources);
  Word& scalar(ScalarOpcode opcode, const Target& target, const Source& source);
  Word& when(Predication predication);
  // Open to tests for any field that has no method of its own; the default suits single-bit flags.
  // It overwrites what earlier calls put there.
  Word& set(Field field, uint32_t value = 1);
  Word& waiting();

 private:
  friend class Assembler;

  void set_target(const arithmetic_layout::DestinationFields& fields, const Target& target);
  void set_source(size_t slot, const Source& source);

  std::array<uint8_t, WORK_WORD_SIZE> bytes_{};
  bool is_fetch_ = false;
  // Kept apart from the bytes because the exec flow word carries it, as it does the fetch flag.
  bool waits_ = false;
  // Counts the constant and literal operands set so far in both halves together, to tell the first
  // from later ones.
  int constant_count_ = 0;
};

inline Word vector(VectorOpcode opcode, const Target& target, const std::vector<Source>& sources) {
  return Word().vector(opcode, target, sources);
}
inline Word scalar(ScalarOpcode opcode, const Target& target, const Source& source) {
  return Word().scalar(opcode, target, source);
}
// The maximum of a value and itself is that value.
inline Word move(const Target& target, const Source& source) {
  return vector(VectorOpcode::MAXIMUM, target, {source, source});
}

// Records steps and encodes nothing until bytes(), which changes no state and may be called again
// after more steps.
class Assembler {
 public:
  struct Setting {
    Field field;
    uint32_t value;
  };

  Assembler& flow(FlowOpcode opcode, const std::vector<Setting>& settings = {});
  Assembler& allocate(ExportKind kind);
  Assembler& exec(const std::vector<Word>& words, FlowOpcode opcode = FlowOpcode::EXEC);
  Assembler& end(const std::vector<Word>& words) { return exec(words, FlowOpcode::EXEC_END); }

  std::vector<uint8_t> bytes() const;

 private:
  // A flow step has settings and no words; an exec has words and no settings.
  struct Step {
    FlowOpcode opcode;
    std::vector<Setting> settings;
    std::vector<Word> words;
  };

  std::vector<Step> steps_;
};

}  // namespace tessu::test::assembly
