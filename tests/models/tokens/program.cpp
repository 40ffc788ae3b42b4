#include "tests/models/tokens/program.h"

#include "compiler/include/il/controls.h"

namespace tessu::test {
namespace {

constexpr size_t HEADER_SIZE = 2;

// Reading past the end gives zeros, which announce nothing further, so one check at the end is enough.
class Cursor {
 public:
  Cursor(const Tokens& tokens, size_t position) : tokens_(tokens), position_(position) {}

  il::Token take() { return ++position_ <= tokens_.size() ? tokens_[position_ - 1] : 0; }
  bool overran() const { return position_ > tokens_.size(); }
  size_t position() const { return position_; }

 private:
  const Tokens& tokens_;
  size_t position_;
};

il::Addressing addressing_of(const Operand& operand) {
  if (operand.relative) return il::Addressing::RELATIVE;
  return operand.index.empty() ? il::Addressing::DIRECT : il::Addressing::INDEXED;
}

// The operand token without its other bits.
il::Token named_part(const Operand& operand) {
  return il::OperandToken{operand.type,           operand.number,          operand.modifier.has_value(),
                          addressing_of(operand), !operand.second.empty(), operand.immediate.has_value()}
      .encode();
}

Operand decode_operand(Cursor& cursor) {
  const il::Token word = cursor.take();
  const auto token = il::OperandToken::decode(word);
  Operand operand{token.type, token.number};
  if (token.has_modifier) operand.modifier = cursor.take();
  if (token.addressing == il::Addressing::RELATIVE) operand.relative = il::RelativeToken::decode(cursor.take());
  if (token.addressing == il::Addressing::INDEXED) operand.index.push_back(decode_operand(cursor));
  if (token.has_immediate) operand.immediate = static_cast<int32_t>(cursor.take());
  if (token.two_dimensional) operand.second.push_back(decode_operand(cursor));
  operand.other_bits = word ^ named_part(operand);
  return operand;
}

void encode_operand(const Operand& operand, Tokens& tokens) {
  tokens.push_back(named_part(operand) | operand.other_bits);
  if (operand.modifier) tokens.push_back(*operand.modifier);
  if (operand.relative) tokens.push_back(operand.relative->encode());
  for (const Operand& index : operand.index) encode_operand(index, tokens);
  if (operand.immediate) tokens.push_back(static_cast<il::Token>(*operand.immediate));
  for (const Operand& second : operand.second) encode_operand(second, tokens);
}

// The words that an instruction announces beyond those of its shape.
int data_length(const Instruction& instruction) {
  if (instruction.opcode == il::Opcode::COMMENT) return il::CommentToken::Length::get(instruction.words[0]);
  if (instruction.opcode == il::Opcode::DATA_BLOCK) return static_cast<int>(instruction.first_extra.value_or(0));
  return 0;
}

}  // namespace

il::SourceModifier Operand::source_modifier() const {
  return modifier ? il::SourceModifier::decode(*modifier) : il::SourceModifier::implied(type);
}

il::DestinationModifier Operand::destination_modifier() const {
  return modifier ? il::DestinationModifier::decode(*modifier) : il::DestinationModifier::implied(type);
}

std::optional<Instruction> decode_instruction(const Tokens& tokens, size_t& position) {
  Cursor cursor(tokens, position);
  const auto token = il::InstructionToken::decode(cursor.take());
  const std::optional<il::Shape> shape = il::shape_of(token.operation());
  if (!shape) return std::nullopt;

  Instruction instruction{token.operation(), token.opcode == il::Opcode::EXTENDED ? 0 : token.control};
  if (token.has_first_extra) instruction.first_extra = cursor.take();
  if (token.has_second_extra) instruction.second_extra = cursor.take();
  if (shape->destinations > 0) instruction.destination = decode_operand(cursor);
  for (int i = 0; i < shape->sources; ++i) instruction.sources.push_back(decode_operand(cursor));
  for (int i = 0; i < shape->words; ++i) instruction.words.push_back(cursor.take());
  for (int i = data_length(instruction); i > 0 && !cursor.overran(); --i) instruction.words.push_back(cursor.take());
  if (cursor.overran()) return std::nullopt;
  position = cursor.position();
  return instruction;
}

void encode_instruction(const Instruction& instruction, Tokens& tokens) {
  il::InstructionToken token{instruction.opcode, instruction.control, instruction.first_extra.has_value(),
                             instruction.second_extra.has_value()};
  if (token.opcode >= il::FIRST_EXTENDED_OPCODE && token.control == 0) {
    token.control = number_of(token.opcode) - number_of(il::FIRST_EXTENDED_OPCODE);
    token.opcode = il::Opcode::EXTENDED;
  }
  tokens.push_back(token.encode());
  if (instruction.first_extra) tokens.push_back(*instruction.first_extra);
  if (instruction.second_extra) tokens.push_back(*instruction.second_extra);
  if (instruction.destination) encode_operand(*instruction.destination, tokens);
  for (const Operand& source : instruction.sources) encode_operand(source, tokens);
  tokens.insert(tokens.end(), instruction.words.begin(), instruction.words.end());
}

std::optional<Program> decode_program(const Tokens& tokens) {
  if (tokens.size() < HEADER_SIZE) return std::nullopt;
  Program program{il::VersionToken::decode(tokens[1])};
  size_t position = HEADER_SIZE;
  while (std::optional<Instruction> instruction = decode_instruction(tokens, position)) {
    if (instruction->opcode == il::Opcode::END) return program;
    program.instructions.push_back(std::move(*instruction));
  }
  return std::nullopt;
}

Tokens encode_program(const Program& program) {
  Tokens tokens = {il::LANGUAGE_TOKEN, program.version.encode()};
  for (const Instruction& instruction : program.instructions) encode_instruction(instruction, tokens);
  encode_instruction({il::Opcode::END}, tokens);
  return tokens;
}

}  // namespace tessu::test
