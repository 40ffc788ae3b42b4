#include "tests/models/tokens/printer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/models/tokens/assembler.h"
#include "tests/models/tokens/blocks.h"
#include "tests/models/tokens/syntax.h"

namespace tessu::test {
namespace {

using il::Opcode;
using std::string;

string hex(il::Token word) {
  char digits[16];
  std::snprintf(digits, sizeof digits, word < 10 ? "%u" : "0x%x", word);
  return digits;
}

// The shortest text that reads back as the same bits.
string float_text(il::Token bits) {
  constexpr int MOST_DIGITS = 9;
  const float value = float_of(bits);
  for (int precision = 1; precision <= MOST_DIGITS && std::isfinite(value); ++precision) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.*g", precision, value);
    if (bits_of(std::strtof(digits, nullptr)) == bits) return digits;
  }
  return hex(bits);
}

string joined(const std::vector<string>& pieces) {
  string text;
  for (const string& piece : pieces) text += (text.empty() ? "" : ", ") + piece;
  return text;
}

string raw_text(const Tokens& words) {
  std::vector<string> pieces;
  for (const il::Token word : words) pieces.push_back(hex(word));
  return "raw " + joined(pieces);
}

char selector_text(size_t selector) { return selector < syntax::SELECTORS.size() ? syntax::SELECTORS[selector] : '?'; }

string source_text(const Operand& operand);

string address_text(const Operand& operand) {
  string text;
  if (const auto& relative = operand.relative) {
    text = relative->by_loop_counter
               ? "loop"
               : "a" + std::to_string(relative->address_register) + "." + selector_text(relative->lane);
  }
  for (const Operand& index : operand.index) text = source_text(index);
  if (operand.immediate) text += (text.empty() ? "" : " + ") + std::to_string(*operand.immediate);
  return text.empty() ? text : "[" + text + "]";
}

string register_text(const Operand& operand) {
  string text(syntax::text_of(syntax::REGISTERS, operand.type));
  if (text.empty()) text = "type" + std::to_string(number_of(operand.type)) + "#";
  text += std::to_string(operand.number) + address_text(operand);
  for (const Operand& second : operand.second) text += ":" + register_text(second);
  return text;
}

string destination_text(const Operand& operand) {
  if (!operand.modifier) return register_text(operand);
  const il::LaneModes modes = operand.destination_modifier().lanes;
  const bool by_position = *std::max_element(modes.begin(), modes.end()) != il::LaneMode::WRITE;
  string text = register_text(operand) + ".";
  for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
    const char marks[] = {'_', selector_text(lane), '0', '1'};
    if (by_position || modes[lane] == il::LaneMode::WRITE) text += marks[number_of(modes[lane])];
  }
  return text;
}

string swizzle_text(const il::SourceModifier& modifier, bool negated) {
  std::vector<string> lanes;
  for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
    lanes.push_back(string(modifier.negate[lane] != negated ? "-" : "") +
                    selector_text(number_of(modifier.selectors[lane])));
  }
  const bool replicated = std::count(lanes.begin(), lanes.end(), lanes[0]) == il::LANE_COUNT;
  return "." + (replicated ? lanes[0] : lanes[0] + lanes[1] + lanes[2] + lanes[3]);
}

string source_text(const Operand& operand) {
  if (!operand.modifier) return register_text(operand);
  const il::SourceModifier modifier = operand.source_modifier();
  const bool negated = std::count(modifier.negate.begin(), modifier.negate.end(), true) == il::LANE_COUNT;
  string text = register_text(operand) + swizzle_text(modifier, negated);
  for (const auto& [suffix, flag] : syntax::SOURCE_FLAGS) {
    if (modifier.*flag) text += suffix;
  }
  text += syntax::text_of(syntax::DIVISORS, modifier.divisor);
  if (modifier.absolute) text = "|" + text + "|";
  return negated ? "-" + text : text;
}

string control_text(const Instruction& instruction, uint32_t control) {
  const uint32_t usual = syntax::usual_control(instruction.opcode);
  std::vector<string> pieces = {(control & usual) == usual ? hex(control & ~usual) : "=" + hex(control)};
  if (instruction.first_extra || instruction.second_extra) {
    pieces.push_back(instruction.first_extra ? hex(*instruction.first_extra) : "_");
  }
  if (instruction.second_extra) pieces.push_back(hex(*instruction.second_extra));
  const string text = joined(pieces);
  return text == "0" ? "" : "(" + text + ")";
}

string mnemonic_text(const Instruction& instruction) {
  using Relation = il::BranchControl::Compare;
  string text(syntax::text_of(syntax::MNEMONICS, instruction.opcode));
  if (text.empty()) text = "op" + std::to_string(number_of(instruction.opcode));
  const auto relation = syntax::relation_suffix(instruction.opcode, number_of(Relation::get(instruction.control)));
  text += relation;
  if (instruction.destination) {
    const il::DestinationModifier modifier = instruction.destination->destination_modifier();
    text += syntax::text_of(syntax::SCALES, modifier.scale);
    if (modifier.saturate) text += syntax::SATURATE;
  }
  return text + control_text(instruction, instruction.control & ~(relation.empty() ? 0 : Relation::MASK));
}

string word_text(const Instruction& instruction, il::Token word) {
  if (instruction.opcode != Opcode::DEFINE || !instruction.destination) return hex(word);
  const bool is_integer = instruction.destination->type == il::RegisterType::INTEGER_CONSTANT;
  return is_integer ? std::to_string(static_cast<int32_t>(word)) : float_text(word);
}

// Reserved bits and undefined field values have no text, and would be lost.
bool reads_back(const string& statement, const Tokens& words) {
  try {
    return assemble(statement + "; unterminated") == words;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

string to_string(const Instruction& instruction) {
  std::vector<string> operands;
  if (instruction.destination) operands.push_back(destination_text(*instruction.destination));
  for (const Operand& source : instruction.sources) operands.push_back(source_text(source));
  for (const il::Token word : instruction.words) operands.push_back(word_text(instruction, word));
  return mnemonic_text(instruction) + (operands.empty() ? "" : " " + joined(operands));
}

string print_tokens(const Tokens& tokens) {
  string text;
  size_t printed = 0;
  size_t depth = 0;
  bool ended = false;
  const auto print_up_to = [&](size_t end, const string& statement) {
    const Tokens words(tokens.data() + printed, tokens.data() + end);
    const bool faithful = reads_back(statement, words);
    text += string(2 * depth, ' ') + (faithful ? statement : raw_text(words)) + "\n";
    printed = end;
    return faithful;
  };

  if (tokens.size() >= 2) {
    print_up_to(2, string(syntax::text_of(syntax::HEADERS, il::VersionToken::decode(tokens[1]).type)));
  }
  size_t position = printed;
  while (const auto instruction = ended ? std::nullopt : decode_instruction(tokens, position)) {
    if (closes_block(instruction->opcode) && depth > 0) --depth;
    ended = print_up_to(position, to_string(*instruction)) && instruction->opcode == Opcode::END;
    if (opens_block(instruction->opcode)) ++depth;
  }
  if (printed < tokens.size()) print_up_to(tokens.size(), "");
  return ended ? text : text + "unterminated\n";
}

}  // namespace tessu::test
