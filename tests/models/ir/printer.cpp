/*
 * Turns shader IR into text, from single opcodes, swizzles and masks up to whole units. The unit
 * form prints a line for each block and calls the instruction form for what the block holds; that
 * in turn joins a destination, a mnemonic and the operands. Opcode names come from opcodes.def,
 * and the reverse lookup is built from the same names, so both directions stay in step. The text
 * leaves out what is usual, such as a full mask or an identity swizzle, so whatever does appear is
 * worth noticing.
 */
#include "tests/models/ir/printer.h"

#include <cctype>
#include <map>
#include <sstream>

#include "compiler/core/ir/predicates.h"

namespace tessu::test {
namespace {

using namespace compiler;

std::string register_name(RegisterFile file, int number) { return regfile_info(file).name + std::to_string(number); }

// The kind decides the form: an integer 1 prints as 1i and a float 1 as 1, so the two cannot be
// confused. A reference splits its bits into halves with the low one first, so 0x20005 prints as
// ref5:2.
std::string to_string(LiteralKey key) {
  std::ostringstream text;
  switch (key.kind) {
    case LiteralKind::NONE: return "_";
    case LiteralKind::FLOAT: text << key.as_float(); break;
    case LiteralKind::REFERENCE: text << "ref" << (key.bits & 0xffff) << ':' << (key.bits >> 16); break;
    default: text << key.as_int() << 'i';
  }
  return text.str();
}

// Prints the literal's values as the swizzle picks them. A swizzle that selects one channel
// everywhere is first cut down to lane x, so yyyy over 0.5 1 2 3 gives {1} instead of four equal
// values.
std::string literal_values(const IrInstruction& definition, Swizzle swizzle) {
  if (swizzle.replicated_selector() >= 0) swizzle = SWIZZLE_NONE.with(X, swizzle.replicated_selector());
  std::string text;
  for (int lane : swizzle.channel_lanes())
    text += (text.empty() ? "" : " ") + to_string(definition.literal().keys[swizzle[lane]]);
  return "{" + text + "}";
}

std::string to_string(const IrOperand& operand) {
  std::string text =
      operand.producer ? "%" + std::to_string(operand.producer->id()) : register_name(operand.file, operand.number);
  // An operand without a producer may still name a value; its first definition then tells whether
  // there is a literal to show.
  const IrInstruction* definition = operand.producer ? operand.producer
                                    : operand.value  ? operand.value->first_definition()
                                                     : nullptr;
  // The qualifier is needed: the to_string overloads in this unnamed namespace hide the ones
  // declared in the header from a plain call.
  if (operand.swizzle != SWIZZLE_IDENTITY && operand.swizzle != SWIZZLE_NONE)
    text += "." + test::to_string(operand.swizzle);
  if (definition && is_literal_definition(*definition) && !definition->literal().defined.empty()) {
    text += literal_values(*definition, operand.swizzle);
  }
  // The bars go on before the sign, so an operand with both modifiers reads -|a|, the negation
  // being outermost.
  if (operand.absolute) text = "|" + text + "|";
  return operand.negate ? "-" + text : text;
}

std::string destination(const IrInstruction& instruction) {
  const Destination& dest = instruction.dest;
  std::string text = "%" + std::to_string(instruction.id());
  if (!instruction.has_destination && !instruction.has(InstructionFlag::FIXED_WRITE)) return text;
  const bool fixed = instruction.has(InstructionFlag::FIXED_DESTINATION);
  // The register is shown only when it is not the expected one, file R with the instruction's own
  // id. Thus %17 alone means number 17 of file R; any other place follows a colon, and a fixed
  // destination always follows an exclamation mark.
  if (fixed || dest.file != RegisterFile::R || dest.number != instruction.id()) {
    text += (fixed ? "!" : ":") + register_name(dest.file, dest.number);
  }
  if (regfile_index_kind(dest.file) != IndexKind::NONE) text += "[" + std::to_string(dest.index_value) + "]";
  return dest.mask == ALL_LANES ? text : text + "." + test::to_string(dest.mask);
}

std::string mnemonic(const IrInstruction& instruction) {
  // Indexed by the number of the stored comparison, so the order must follow that enumeration.
  constexpr const char* RELATIONS[] = {"eq", "ne", "gt", "ge", "lt", "le", "ieq", "ine", "none"};
  std::string text = name_of(instruction.opcode());
  if (is_branch(instruction)) text += std::string("_") + RELATIONS[number_of(instruction.stored_compare)];
  // The scale is a power of two: 2 prints _x4, -1 prints _d2, and 0 prints nothing.
  if (instruction.output_scale > 0) text += "_x" + std::to_string(1 << instruction.output_scale);
  if (instruction.output_scale < 0) text += "_d" + std::to_string(1 << -instruction.output_scale);
  if (instruction.saturate) text += "_sat";
  if (instruction.is(OpcodeCategory::FETCH, OpcodeCategory::FETCH_WIDE))
    text += "(" + std::to_string(instruction.fetch().resource_index) + ")";
  if (instruction.is(OpcodeCategory::WINDOW_READ)) text += "(" + std::to_string(instruction.fetch().input_number) + ")";
  if (is_literal_definition(instruction)) text += " " + literal_values(instruction, SWIZZLE_IDENTITY);
  return text;
}

std::string edges(const char* arrow, const PtrVector<Block>& blocks) {
  std::string text = blocks.empty() ? "" : arrow;
  for (const Block* block : blocks) text += " b" + std::to_string(block->id());
  return text;
}

}  // namespace

std::string name_of(Opcode opcode) {
  // Stays in place for values that opcodes.def does not list, such as COUNT.
  std::string text = "none";
  switch (opcode) {
#define OPCODE(name, ...) \
  case Opcode::name:      \
    text = #name;         \
    break;
#include "compiler/core/opcodes/opcodes.def"
    default: break;
  }
  for (char& letter : text) letter = static_cast<char>(std::tolower(letter));
  return text;
}

// The table is built on the first call by naming each value below COUNT. Names are held in lower
// case and the lookup does not fold case, so the argument must be lower case too.
Opcode opcode_named(const std::string& name) {
  static const std::map<std::string, Opcode> OPCODES = [] {
    std::map<std::string, Opcode> opcodes;
    for (int i = 0; i < number_of(Opcode::COUNT); ++i)
      opcodes[name_of(static_cast<Opcode>(i))] = static_cast<Opcode>(i);
    return opcodes;
  }();
  return OPCODES.at(name);
}

std::string to_string(Swizzle swizzle) {
  std::string text;
  // Selectors 0 to 3 are channels, 4 selects nothing, and 5 and 6 are the constants 0 and 1.
  for (int lane : ALL_LANES) text += "xyzw_01"[swizzle[lane]];
  return text;
}

std::string to_string(WriteMask mask) {
  std::string text;
  for (int lane : ALL_LANES) {
    if (mask.computed_lanes().has(lane)) {
      text += "xyzw"[lane];
    } else if (!mask.constant_lanes().empty()) {
      // With computed lanes alone, the others are skipped and x with y reads xy. Once a lane holds
      // a constant, every lane takes up a character, so that a 0 or 1 stands at the position of
      // its own lane.
      text += "._01"[number_of(mask[lane])];
    }
  }
  return text.empty() ? "_" : text;
}

std::string to_string(const IrInstruction& instruction) {
  std::string text = destination(instruction) + " = " + mnemonic(instruction);
  for (int i : instruction.all_source_indices()) {
    // Sources count from 1. Those beyond source_count are extra dependencies, and for a partial
    // write the very last is the value whose unwritten lanes are kept. With three counted sources
    // of five in a partial write, the fourth prints as after and the fifth as keep.
    const bool merges = instruction.is_partial_write() && i == instruction.total_sources();
    text += std::string(i == 1 ? " " : ", ") + (merges ? "keep " : i > instruction.source_count() ? "after " : "");
    text += to_string(instruction.source(i));
  }
  if (instruction.is_pinned()) text += "  pinned";
  if (instruction.has(InstructionFlag::CLAUSE_BOUNDARY)) text += "  waits";
  if (instruction.has(InstructionFlag::GROUPED)) text += "  &";
  return text;
}

std::string to_string(const ShaderUnit& unit) {
  std::string text;
  for (const Block& block : unit.blocks()) {
    text += "b" + std::to_string(block.id()) + " " + block.kind_name() + edges("  <-", block.predecessors) +
            edges("  ->", block.successors) + "\n";
    for (const IrInstruction& instruction : block.instructions()) text += "  " + to_string(instruction) + "\n";
  }
  return text;
}

}  // namespace tessu::test
