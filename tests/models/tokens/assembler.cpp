/*
 * Turns program text into a token stream by recursive descent. The text is cut into lines, remarks
 * are dropped, and each piece between semicolons becomes a Statement that appends its own tokens.
 * A Statement consumes its text from the front: an instruction is first parsed whole, from
 * mnemonic through control and operands to trailing words, and then handed to encode_instruction.
 * Whether some statement settled the ending decides if an END is added last.
 */
#include "tests/models/tokens/assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/models/tokens/syntax.h"

namespace tessu::test {
namespace {

using il::Opcode;

class Statement {
 public:
  explicit Statement(std::string_view text) : text_(text), rest_(text_) { skip_spaces(); }

  // Answers whether the statement settles how the stream ends.
  bool assemble_into(Tokens& tokens) {
    // Blank lines, lines with only a remark and doubled semicolons end up here and add nothing.
    if (rest_.empty()) return false;
    if (rest_ == "unterminated") return true;
    for (const auto& [word, type] : syntax::HEADERS) {
      if (rest_ != word) continue;
      tokens.insert(tokens.end(), {il::LANGUAGE_TOKEN, il::VersionToken{type}.encode()});
      return false;
    }
    // Raw words are not looked at, so an END written this way does not count and another one is
    // still appended.
    if (accept("raw")) {
      append_words(tokens, false);
      return false;
    }
    const Instruction parsed = instruction();
    encode_instruction(parsed, tokens);
    return parsed.opcode == Opcode::END;
  }

 private:
  [[noreturn]] void fail(const std::string& wanted) const {
    throw std::invalid_argument("expected " + wanted + " at '" + std::string(rest_) + "' in '" + text_ + "'");
  }

  char peek() const { return rest_.empty() ? '\0' : rest_.front(); }
  // Looks past a minus, at worst at the null that ends text_. So -1 is a number, while -r0 is the
  // start of a source.
  bool at_number() const { return std::isdigit(static_cast<unsigned char>(peek() == '-' ? rest_.data()[1] : peek())); }
  bool at(std::string_view word) const { return rest_.substr(0, word.size()) == word; }

  void skip_spaces() {
    while (peek() == ' ') rest_.remove_prefix(1);
  }

  bool accept(std::string_view word) {
    // An empty word would match anywhere, so an empty suffix must not count as found.
    if (word.empty() || !at(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }

  // Punctuation may have spaces around it.
  bool accept_mark(std::string_view mark) {
    skip_spaces();
    const bool found = accept(mark);
    skip_spaces();
    return found;
  }

  void expect_mark(std::string_view mark) {
    if (!accept_mark(mark)) fail(std::string(mark));
  }

  void end_operand() {
    if (!rest_.empty()) expect_mark(",");
  }

  // The longest match wins because some words begin others: end also starts endif, and c starts
  // colour. Words in a table must not be empty, since their first character is read.
  template <typename T, size_t N>
  std::optional<T> accept_longest(const syntax::Word<T> (&words)[N]) {
    const syntax::Word<T>* longest = nullptr;
    for (const auto& word : words) {
      if (word.text[0] != peek() || !at(word.text)) continue;
      if (longest == nullptr || word.text.size() > longest->text.size()) longest = &word;
    }
    if (longest == nullptr) return std::nullopt;
    accept(longest->text);
    return longest->meaning;
  }

  // The rest is always a tail of text_, so it ends in the null that the conversions need.
  void advance_to(const char* end) {
    if (end == rest_.data()) fail("a number");
    rest_.remove_prefix(static_cast<size_t>(end - rest_.data()));
  }

  // Parsing in 64 bits lets a full bit pattern through: 0xffffffff is read as 4294967295 and
  // narrows to -1, which has the same bits. Without 0x the base is 10, so a leading zero does not
  // mean octal.
  int32_t integer() {
    char* end = nullptr;
    const long long value = std::strtoll(rest_.data(), &end, at("0x") ? 16 : 10);
    advance_to(end);
    return static_cast<int32_t>(value);
  }

  // Where floats are due, 1 becomes 0x3f800000, but 0x7fc00000 is taken as the bits themselves, so
  // that any pattern can be written.
  il::Token word(bool is_float) {
    if (!is_float || at("0x")) return static_cast<il::Token>(integer());
    char* end = nullptr;
    const float value = std::strtof(rest_.data(), &end);
    advance_to(end);
    return bits_of(value);
  }

  void append_words(Tokens& words, bool are_floats) {
    for (skip_spaces(); !rest_.empty(); end_operand()) words.push_back(word(are_floats));
  }

  Instruction instruction() {
    Instruction parsed{opcode()};
    const il::DestinationModifier result = suffixes(parsed);
    control(parsed);
    skip_spaces();

    // An opcode of unknown shape takes all its operands for sources.
    if (il::shape_of(parsed.opcode).value_or(il::Shape{}).destinations > 0 && !rest_.empty()) {
      parsed.destination = destination(result);
      end_operand();
    }
    const bool defines = parsed.opcode == Opcode::DEFINE && parsed.destination;
    // Sources end at the first number. A def skips them altogether, so that a value such as .5,
    // which does not start with a digit, still reaches the float conversion.
    for (; !defines && !rest_.empty() && !at_number(); end_operand()) parsed.sources.push_back(source());
    append_words(parsed.words, defines && parsed.destination->type != il::RegisterType::INTEGER_CONSTANT);
    return parsed;
  }

  // The test for op comes first and then demands a number, so no mnemonic in the table may start
  // with these letters.
  Opcode opcode() {
    if (accept("op")) return static_cast<Opcode>(integer());
    if (const auto named = accept_longest(syntax::MNEMONICS)) return *named;
    fail("a mnemonic");
  }

  il::DestinationModifier suffixes(Instruction& parsed) {
    // The number of a relation depends on the opcode: _ge gives 3 in if_ge but 2 in set_ge.
    for (int relation = 0; relation < il::COMPARE_COUNT; ++relation) {
      if (accept(syntax::relation_suffix(parsed.opcode, relation))) parsed.control = relation;
    }
    il::DestinationModifier result;
    result.saturate = accept(syntax::SATURATE);
    result.scale = accept_longest(syntax::SCALES).value_or(il::Scale::NONE);
    // Tried on both sides of the scale, so mov_sat_x2 and mov_x2_sat mean the same.
    result.saturate |= accept(syntax::SATURATE);
    if (!rest_.empty() && peek() != ' ' && peek() != '(') fail("the end of the mnemonic");
    return result;
  }

  // Bits are combined, not replaced: dcl_sampler(2) gives 0xa00 | 2 = 0xa02, while dcl_pixel(=0xf)
  // gives just 0xf. In (5, _, 0x77) the _ leaves the first extra token unset and the second is
  // still read.
  void control(Instruction& parsed) {
    const bool given = accept_mark("(");
    if (!given || !accept_mark("=")) parsed.control |= syntax::usual_control(parsed.opcode);
    if (!given) return;
    parsed.control |= word(false);
    for (std::optional<il::Token>* extra : {&parsed.first_extra, &parsed.second_extra}) {
      if (accept_mark(",") && !accept("_")) *extra = word(false);
    }
    expect_mark(")");
  }

  // A missing number means 0. Numeric types need the # because the digits of type and number would
  // otherwise run together.
  Operand named_register() {
    if (accept("type")) {
      const auto type = static_cast<il::RegisterType>(integer());
      return {type, accept("#") ? integer() : 0};
    }
    const auto type = accept_longest(syntax::REGISTERS);
    if (!type) fail("a register");
    return {*type, at_number() ? integer() : 0};
  }

  Operand addressed_register() {
    Operand operand = named_register();
    if (accept("[")) {
      if (!at_number()) address(operand);
      if (at_number() || accept_mark("+")) operand.immediate = integer();
      expect_mark("]");
    }
    if (accept(":")) operand.second.push_back(addressed_register());
    return operand;
  }

  // A relative token has room for a register number and one selector, so an address register keeps
  // only its first selector here. Any other register is stored as a complete source, which may
  // itself be indexed.
  void address(Operand& operand) {
    if (accept("loop")) {
      operand.relative = il::RelativeToken{0, 0, true};
      return;
    }
    const Operand index = source();
    if (index.type == il::RegisterType::ADDRESS) {
      operand.relative = il::RelativeToken{index.number, number_of(index.source_modifier().selectors[0])};
    } else {
      operand.index.push_back(index);
    }
  }

  Operand destination(il::DestinationModifier modifier) {
    Operand operand = addressed_register();
    const bool masked = accept(".");
    modifier.lanes = masked ? lane_modes() : operand.destination_modifier().lanes;
    // The modifier is set only if the text asks for one. A written mask counts even if it names
    // all lanes, so r0 and r0.xyzw stay different.
    if (masked || modifier.saturate || modifier.scale != il::Scale::NONE) operand.modifier = modifier.encode();
    return operand;
  }

  // Each lane accepts only its own letter, 0, 1 or _, and is kept if none is there. So .xz writes
  // lanes 0 and 2, and .x_01 writes x, keeps y and sets z to 0 and w to 1.
  il::LaneModes lane_modes() {
    il::LaneModes modes = {};
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      if (accept(syntax::SELECTORS.substr(lane, 1))) {
        modes[lane] = il::LaneMode::WRITE;
      } else if (accept("0")) {
        modes[lane] = il::LaneMode::WRITE_ZERO;
      } else if (accept("1")) {
        modes[lane] = il::LaneMode::WRITE_ONE;
      } else {
        accept("_");
      }
    }
    return modes;
  }

  Operand source() {
    const bool negated = accept("-");
    const bool absolute = accept("|");
    Operand operand = addressed_register();
    const il::SourceModifier implied = operand.source_modifier();
    il::SourceModifier modifier = implied;
    const bool swizzled = accept(".");
    if (swizzled) swizzle(modifier);
    source_suffixes(modifier);
    if (absolute) expect_mark("|");
    // Suffixes may stand inside or outside the bars; both places set the same flags.
    source_suffixes(modifier);
    modifier.absolute = absolute;
    // The leading minus flips every lane, so it cancels a minus on a single lane.
    for (bool& negate : modifier.negate) negate = negate != negated;
    if (swizzled || modifier.encode() != implied.encode()) operand.modifier = modifier.encode();
    return operand;
  }

  // Missing lanes repeat the last selector together with its sign: .x-y becomes x, -y, -y, -y. At
  // least one selector is required.
  void swizzle(il::SourceModifier& modifier) {
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      const bool negate = accept("-");
      const size_t selector = syntax::SELECTORS.find(peek());
      if (selector != std::string_view::npos) {
        rest_.remove_prefix(1);
        modifier.selectors[lane] = static_cast<il::Selector>(selector);
        modifier.negate[lane] = negate;
      } else if (lane == 0 || negate) {
        fail("a selector");
      } else {
        modifier.selectors[lane] = modifier.selectors[lane - 1];
        modifier.negate[lane] = modifier.negate[lane - 1];
      }
    }
  }

  void source_suffixes(il::SourceModifier& modifier) {
    while (peek() == '_') {
      if (const auto flag = accept_longest(syntax::SOURCE_FLAGS)) {
        modifier.*(*flag) = true;
      } else if (const auto divisor = accept_longest(syntax::DIVISORS)) {
        modifier.divisor = *divisor;
      } else {
        fail("a source modifier");
      }
    }
  }

  // Must stay declared before rest_, which is initialised from it and views its characters.
  const std::string text_;
  std::string_view rest_;
};

// Removes and answers the text up to the separator.
std::string_view take_until(std::string_view& text, char separator) {
  const std::string_view piece = text.substr(0, text.find(separator));
  // The last piece has no separator after it, so the step past one is limited to what is left.
  text.remove_prefix(std::min(text.size(), piece.size() + 1));
  return piece;
}

}  // namespace

Tokens assemble(std::string_view text) {
  Tokens tokens;
  bool ended = false;
  while (!text.empty()) {
    std::string_view line = take_until(text, '\n');
    // Remarks go before the line is split, so a semicolon inside one does not start a statement.
    line = line.substr(0, line.find("//"));
    while (!line.empty()) {
      const std::string_view statement = take_until(line, ';');
      // For a blank piece find_last_not_of gives npos, and adding 1 wraps to 0, which leaves an
      // empty statement.
      ended |= Statement(statement.substr(0, statement.find_last_not_of(' ') + 1)).assemble_into(tokens);
    }
  }
  if (!ended) encode_instruction({Opcode::END}, tokens);
  return tokens;
}

}  // namespace tessu::test
