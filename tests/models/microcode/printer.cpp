/*
 * Lists a decoded program by walking its flow words and, under each exec, the work words of its
 * clause. A variant's visitor picks the word_text overload, so arithmetic, fetch and undecoded
 * words share one path. Both halves of an arithmetic word go through the same operation printer.
 * Defaults such as identity swizzles, full masks and filler halves are left out to keep the lines
 * short.
 */
#include "tests/models/microcode/printer.h"

#include <iomanip>
#include <sstream>

namespace tessu::test {
namespace {

using namespace host::gpu;

constexpr char LANE_NAMES[] = "xyzw";

template <typename Opcode>
std::string name_of(Opcode opcode) {
  const char* name = traits_of(opcode).name;
  // An opcode without a name still prints its number, for instance ?37, so a strange word stays
  // visible in the listing.
  return name ? name : "?" + std::to_string(static_cast<int>(opcode));
}

// Register 3 of bank c prints as c3, or as c[loop+3] or c[address+3] when indexed.
std::string register_name(char bank, int number, Indexing indexing) {
  if (indexing == Indexing::NONE) return bank + std::to_string(number);
  return bank + std::string(indexing == Indexing::BY_LOOP ? "[loop+" : "[address+") + std::to_string(number) + "]";
}

std::string export_name(const Destination& destination) {
  switch (destination.number) {
    case EXPORT_ADDRESS: return "stream_address";
    case EXPORT_MEMORY: return "memory";
    case EXPORT_DEPTH: return "depth";
    case EXPORT_POSITION: return "position";
    case EXPORT_POINT_SIZE: return "point_size";
    default: return register_name('o', destination.number, destination.indexing);
  }
}

// The lanes are a parameter of their own because an export's zero and one lanes are printed
// against the same destination as the computed ones.
std::string destination_text(const Destination& destination, Lanes lanes, bool exports) {
  if (lanes == NO_LANES) return "_";
  std::string text = exports ? export_name(destination) : register_name('r', destination.number, destination.indexing);
  if (lanes == ALL_LANES) return text;
  text += '.';
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    if (has_lane(lanes, lane)) text += LANE_NAMES[lane];
  }
  return text;
}

std::string source_text(const Source& source) {
  std::string swizzle;
  for (const uint8_t lane : source.swizzle) swizzle += LANE_NAMES[lane];
  // A swizzle of one repeated letter shrinks to that letter, so xxxx prints as .x, while the full
  // identity is dropped below.
  if (swizzle == std::string(LANE_COUNT, swizzle[0])) swizzle.resize(1);

  // The letters follow the order of the Bank enumeration: temporary, constant, literal.
  std::string text = register_name("rck"[static_cast<int>(source.bank)], source.number, source.indexing);
  if (swizzle != LANE_NAMES) text += "." + swizzle;
  if (source.absolute) text = "|" + text + "|";
  return source.negate ? "-" + text : text;
}

template <typename Opcode, int MAX_OPERANDS>
std::string operation_text(const Operation<Opcode, MAX_OPERANDS>& operation, bool exports) {
  std::string text = name_of(operation.opcode) + (operation.destination.saturate ? "_sat " : " ");
  text += destination_text(operation.destination, operation.destination.lanes, exports);
  // The opcode's traits say how many operands it has; the source slots beyond that hold nothing it
  // reads and are skipped.
  for (int i = 0; i < operation.traits.operand_count; ++i) text += ", " + source_text(operation.sources[i]);
  return text;
}

std::string predication_text(Predication predication) {
  if (predication == Predication::ALWAYS) return "";
  return predication == Predication::IF_TRUE ? "(p) " : "(!p) ";
}

std::string word_text(const ArithmeticWord& word) {
  std::string text;
  // Puts the separator only between parts, so a skipped half leaves no stray bars.
  const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "  ||  ") + part; };
  if (!word.vector.is_filler()) add(operation_text(word.vector, word.exports));
  // A scalar operation on its own is labelled, since without a vector part before it nothing else
  // would show which half it is in.
  if (!word.scalar.is_filler()) add((text.empty() ? "scalar " : "") + operation_text(word.scalar, word.exports));
  // Constant lanes exist only for exports, so the destination is named as one whatever the word's
  // flag says.
  if (word.zero_lanes) add("zero " + destination_text(word.vector.destination, word.zero_lanes, true));
  if (word.one_lanes) add("one " + destination_text(word.vector.destination, word.one_lanes, true));
  // The predicate is printed even before a nop, so a condition on an empty word still shows.
  return predication_text(word.predication) + (text.empty() ? "nop" : text);
}

std::string word_text(const FetchWord& word) {
  std::string text = predication_text(word.predication) + name_of(word.opcode) + " ";
  text += register_name('r', word.destination.number, word.destination.indexing) + ".";
  // The encoded selection is the index into these characters, so their order must follow the
  // enumeration; _ marks a lane that is kept.
  for (const Selection selection : word.selections) text += "xyzw01?_"[static_cast<int>(selection)];
  text += ", " + source_text(word.source) + (word.opcode == FetchOpcode::VERTEX ? ", input " : ", sampler ");
  text += std::to_string(word.resource);
  // The set level is added to the computed one when there is one, and stands alone otherwise.
  if (word.adds_set_level) text += word.computes_level ? ", biased" : ", at set level";
  if (word.uses_set_gradients) text += ", with set gradients";
  return text;
}

// For a work word that holds neither kind.
std::string word_text(std::monostate) { return "?"; }

std::string word_text(const FlowWord& word) {
  // The spaces are part of the names, as the opcode and the length are joined on directly. The
  // export kind is the index.
  constexpr const char* EXPORT_KINDS[] = {" nothing ", " position ", " parameters ", " memory "};
  const std::string name = name_of(word.opcode);
  const std::string target = " -> " + std::to_string(word.target);
  const std::string condition = word.sense ? " if " : " if !";
  const std::string constant = std::to_string(word.constant);
  switch (word.opcode) {
    case FlowOpcode::LOOP_START: return (word.repeats ? "repeat" : name) + " i" + constant + target;
    case FlowOpcode::LOOP_END:
      // The end of a loop tests the predicate, whereas calls and jumps below test a boolean
      // constant. A conditional jump to 5 on constant 3 with a false sense ends in -> 5 if !b3.
      return name + " i" + constant + target + (word.conditional ? ", leave" + condition + "p" : "");
    case FlowOpcode::CALL:
    case FlowOpcode::JUMP: return name + target + (word.conditional ? condition + "b" + constant : "");
    case FlowOpcode::ALLOCATE:
      return name + EXPORT_KINDS[static_cast<int>(word.export_kind)] + std::to_string(word.length);
    default: return name;
  }
}

void print_clause(std::ostream& out, const Program& program, const FlowWord& exec) {
  // The address and length come from the flow word itself, so the second test stops a clause that
  // would run past the end of the program.
  for (uint32_t slot = 0; slot < exec.length && exec.target + slot < program.work().size(); ++slot) {
    // Bit n of serialised belongs to word n of the clause: the value 2 marks only the second word
    // as waiting.
    out << std::setw(9) << exec.target + slot << ((exec.serialised >> slot & 1) != 0 ? "  wait " : "  ")
        << std::visit([](const auto& word) { return word_text(word); }, program.work()[exec.target + slot]) << '\n';
  }
}

}  // namespace

std::string print_microcode(const Program& program) {
  std::ostringstream out;
  int index = 0;
  for (const FlowWord& word : program.flow()) {
    out << std::setw(3) << index++ << "  " << word_text(word) << '\n';
    if (word.opcode == FlowOpcode::EXEC || word.opcode == FlowOpcode::EXEC_END) print_clause(out, program, word);
  }
  // Comes after the listing, so the words decoded before the error can still be read.
  if (!program.error().empty()) out << "error: " << program.error() << '\n';
  return out.str();
}

}  // namespace tessu::test
