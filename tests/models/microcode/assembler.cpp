/*
 * Encodes hand-written arithmetic, fetch and flow words into the bytes of a program. A Word sets
 * bit fields in its own buffer as its methods are chained, while the Assembler only records steps.
 * The final layout puts all flow words first and the work words of the clauses after them, so
 * addresses can be settled only once every step is known. Two facts about a work word, whether it
 * is a fetch and whether it waits, travel beside its bytes and end up in the flow word that runs
 * it.
 */
#include "tests/models/microcode/assembler.h"

#include "compiler/include/bits.h"

namespace tessu::test::assembly {
namespace {

// The position of a character is its encoded value: x to w are 0 to 3, then 0 is 4, 1 is 5 and _
// is 7. The lookups do not test for a miss, so callers must keep to these characters.
constexpr std::string_view SELECTION_NAMES = "xyzw01?_";

// Bits count from the lowest of byte 0, so a field may cross bytes. Writing 0b1011 to a field of
// width 4 at bit 6 sets the top two bits of byte 0 and puts 0b10 at the bottom of byte 1. Bits of
// the value beyond the width are dropped, which the relative swizzles rely on.
void write(uint8_t* word, Field field, uint32_t value) {
  for (int bit = field.first; bit < field.first + field.width; ++bit, value >>= 1) {
    word[bit / 8] = (word[bit / 8] & ~(1 << bit % 8)) | (value & 1) << bit % 8;
  }
}

Source source_in(Bank bank, int number, std::string_view swizzle) {
  Source source{bank, static_cast<uint8_t>(number)};
  // A short swizzle repeats, so xy reads x, y, x, y. It must not be empty, as its length is the
  // divisor.
  for (int lane = 0; lane < LANE_COUNT; ++lane)
    source.swizzle[lane] = SELECTION_NAMES.find(swizzle[lane % swizzle.size()]);
  return source;
}

}  // namespace

Source r(int number, std::string_view swizzle) { return source_in(Bank::TEMPORARY, number, swizzle); }
Source c(int number, std::string_view swizzle) { return source_in(Bank::CONSTANT, number, swizzle); }
Source k(int number, std::string_view swizzle) { return source_in(Bank::LITERAL, number, swizzle); }

Source operator-(Source source) {
  source.negate = !source.negate;
  return source;
}

Source indexed(Source source, Indexing indexing) {
  source.indexing = indexing;
  return source;
}

// Both halves get a harmless maximum, and the zeroed buffer leaves their lane masks empty.
Word::Word() {
  using namespace arithmetic_layout;
  set(VECTOR_OPCODE, number_of(VectorOpcode::MAXIMUM));
  set(SCALAR_OPCODE, number_of(ScalarOpcode::MAXIMUM));
  for (const SourceFields& fields : SOURCES) set(fields.is_temporary);
}

Word Word::fetch(FetchOpcode opcode, int temporary, std::string_view selections, const Source& source, int resource) {
  using namespace fetch_layout;
  Word word;
  // Wipes the arithmetic defaults that the constructor has just set, since those bits mean other
  // things in a fetch word.
  word.bytes_ = {};
  word.is_fetch_ = true;
  word.set(OPCODE, number_of(opcode)).set(DESTINATION, temporary).set(SOURCE, source.number).set(RESOURCE, resource);
  // Reads four characters, so unlike a swizzle the selections must be given in full.
  for (int lane = 0; lane < LANE_COUNT; ++lane)
    word.set(SELECTION_X.next(lane), SELECTION_NAMES.find(selections[lane]));
  // A vertex fetch takes one index lane; the other fetches take three coordinate lanes and the
  // computed level.
  if (opcode == FetchOpcode::VERTEX) return word.set(INDEX_LANE, source.swizzle[X]);
  for (const Lane lane : {X, Y, Z}) word.set(COORDINATE_X.next(lane), source.swizzle[lane]);
  return word.set(COMPUTES_LEVEL);
}

Word& Word::vector(VectorOpcode opcode, const Target& target, const std::vector<Source>& sources) {
  set_target(arithmetic_layout::VECTOR_DESTINATION, target);
  for (size_t slot = 0; slot < sources.size(); ++slot) set_source(slot, sources[slot]);
  return set(arithmetic_layout::VECTOR_OPCODE, number_of(opcode));
}

// The scalar operand goes into the last source slot. A vector operation that fills every slot
// shares it, and the later call wins.
Word& Word::scalar(ScalarOpcode opcode, const Target& target, const Source& source) {
  set_target(arithmetic_layout::SCALAR_DESTINATION, target);
  set_source(std::size(arithmetic_layout::SOURCES) - 1, source);
  return set(arithmetic_layout::SCALAR_OPCODE, number_of(opcode));
}

Word& Word::when(Predication predication) { return set(arithmetic_layout::PREDICATION, number_of(predication)); }

Word& Word::set(Field field, uint32_t value) {
  write(bytes_.data(), field, value);
  return *this;
}

Word& Word::waiting() {
  waits_ = true;
  return *this;
}

// The export flag belongs to the whole word, and an exported number goes into the vector
// destination even for a scalar target. Two halves in one word must therefore agree on whether
// they export and on the register.
void Word::set_target(const arithmetic_layout::DestinationFields& fields, const Target& target) {
  using namespace arithmetic_layout;
  Lanes lanes = NO_LANES;
  for (const char name : target.lanes) lanes |= lane_bit(static_cast<int>(SELECTION_NAMES.find(name)));
  set(fields.lanes, lanes).set(EXPORT, target.exports);
  set(target.exports ? VECTOR_DESTINATION.number : fields.number, target.number);
}

void Word::set_source(size_t slot, const Source& source) {
  using namespace arithmetic_layout;
  const SourceFields& fields = SOURCES[slot];
  // Each lane stores its distance from itself, so the identity swizzle is all zeros. Lane z
  // reading x gives 0 - 2, of which the field keeps the low bits.
  for (int lane = 0; lane < LANE_COUNT; ++lane) set(fields.swizzle_x.next(lane), source.swizzle[lane] - lane);
  set(fields.negate, source.negate).set(fields.constant, source.number);
  set(fields.is_temporary, source.bank == Bank::TEMPORARY);
  // A temporary has its own index flag. Constants share two for the word, one for the first
  // constant set and one for all later ones, so the order in which operands are set matters.
  const bool is_indexed = source.indexing != Indexing::NONE;
  if (source.bank == Bank::TEMPORARY) {
    set(fields.relative, is_indexed).set(fields.absolute, source.absolute);
    return;
  }
  set(constant_count_++ == 0 ? FIRST_CONSTANT_INDEXED : LATER_CONSTANTS_INDEXED, is_indexed);
  // One bit for the whole word serves both literals and indexing by address.
  if (source.bank == Bank::LITERAL || source.indexing == Indexing::BY_ADDRESS) set(CONSTANT_SELECT);
}

Assembler& Assembler::flow(FlowOpcode opcode, const std::vector<Setting>& settings) {
  steps_.push_back({opcode, settings, {}});
  return *this;
}

Assembler& Assembler::allocate(ExportKind kind) {
  return flow(FlowOpcode::ALLOCATE, {{flow_layout::EXPORT_KIND, number_of(kind)}});
}

Assembler& Assembler::exec(const std::vector<Word>& words, FlowOpcode opcode) {
  steps_.push_back({opcode, {}, words});
  return *this;
}

std::vector<uint8_t> Assembler::bytes() const {
  using namespace flow_layout;
  // Flow words are packed in pairs into the size of a work word, rounded up: three steps take up
  // two work words, and the first clause then begins at address 2.
  std::vector<uint8_t> program((steps_.size() + 1) / 2 * WORK_WORD_SIZE);
  for (size_t index = 0; index < steps_.size(); ++index) {
    const Step& step = steps_[index];
    // Looks up the flow word afresh on each call, because appending work words below may move the
    // buffer.
    const auto set = [&](Field field, size_t value) { write(&program[index * FLOW_WORD_SIZE], field, value); };
    set(OPCODE, number_of(step.opcode));
    // The clause begins at the present end of the program, so its address must be taken before its
    // words are appended.
    if (!step.words.empty()) {
      set(CLAUSE_ADDRESS, program.size() / WORK_WORD_SIZE);
      set(CLAUSE_LENGTH, step.words.size());
    }
    int slot = 0;
    // Each word owns two flags in the flow word, hence the step of two per slot.
    for (const Word& word : step.words) {
      set(FIRST_IS_FETCH.next(2 * slot), word.is_fetch_);
      set(FIRST_IS_SERIALISED.next(2 * slot++), word.waits_);
      program.insert(program.end(), word.bytes_.begin(), word.bytes_.end());
    }
    // Comes last, so an explicit setting overrides a field worked out above.
    for (const Setting& setting : step.settings) set(setting.field, setting.value);
  }
  return program;
}

}  // namespace tessu::test::assembly
