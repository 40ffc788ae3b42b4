/*
 * Decodes instructions by moving a single position through the token array. Words that are read
 * and payloads that are skipped both go through discard, so they obey the same limit. Flags in an
 * operand's own tokens say which parts follow, which is why the parts must be read in exactly the
 * order used here.
 */
#include "compiler/frontend/reader/token_stream.h"

namespace tessu::compiler {

void TokenStream::read_input_instruction(InputInstruction& instruction) {
  const auto token = il::InstructionToken::decode(next_input_token());
  const std::optional<il::Shape> shape = il::shape_of(token.operation());
  if (!shape) compiler_->abort(ErrorCode::MALFORMED_PROGRAM);

  instruction.opcode = token.operation();
  instruction.control = token.opcode == il::Opcode::EXTENDED ? 0 : token.control;
  instruction.shape = *shape;
  // Stepping back onto the end token makes the next read find it again. The operands and extras
  // keep what they held before.
  if (instruction.opcode == il::Opcode::END) return seek(position_ - 1);

  const auto token_if = [&](bool present) { return present ? std::optional(next_input_token()) : std::nullopt; };
  instruction.first_extra = token_if(token.has_first_extra);
  instruction.second_extra = token_if(token.has_second_extra);
  if (shape->destinations > 0) read_operand(instruction.destination);
  for (int i = 0; i < shape->sources; ++i) read_operand(instruction.sources[i]);
  for (int i = 0; i < shape->words; ++i) instruction.words[i] = next_input_token();

  // A comment gives the length of its payload in its first word, a data block in its first extra;
  // without that extra nothing is skipped.
  if (instruction.opcode == il::Opcode::COMMENT) discard(il::CommentToken::Length::get(instruction.words[0]));
  if (instruction.opcode == il::Opcode::DATA_BLOCK) discard(instruction.first_extra.value_or(0));
}

il::Token TokenStream::next_input_token() {
  discard(1);
  return program_.tokens[position_ - 1];
}

il::Token TokenStream::following_token() {
  const il::Token token = next_input_token();
  seek(position_ - 1);
  return token;
}

void TokenStream::discard(uint32_t count) {
  const uint32_t limit = program_.capacity != 0 ? program_.capacity : UINT32_MAX;
  // The sum is taken in 64 bits: position 2 plus a count of 0xFFFFFFFF would wrap to 1 in 32 bits
  // and pass the check.
  if (uint64_t{position_} + count > limit) compiler_->abort(ErrorCode::MALFORMED_PROGRAM);
  position_ += count;
}

void TokenStream::read_operand(InputOperand& operand) {
  // The caller may pass the same instruction again, so optional parts left by an earlier operand
  // must be cleared.
  operand = {};
  if (!read_register(operand, operand.modifier).two_dimensional) return;

  IndexPart second;
  std::optional<il::Token> unused_modifier;
  // A modifier on the second index is read to keep the position right, then dropped. A third
  // dimension is malformed.
  if (read_register(second, unused_modifier).two_dimensional) compiler_->abort(ErrorCode::MALFORMED_PROGRAM);
  operand.second = second;
}

il::OperandToken TokenStream::read_register(IndexPart& part, std::optional<il::Token>& modifier) {
  using LowHalf = BitField<0, 16>;
  using HighHalf = BitField<16, 16>;

  const auto token = il::OperandToken::decode(next_input_token());
  part.type = token.type;
  part.number = token.number;
  if (token.has_wide_number) {
    // The high half is only peeked at, so the same word is read again as whatever part comes next.
    // A number of 5 followed by a word of 1 makes 0x10005.
    part.wide_number = LowHalf::encode(token.number) | HighHalf::encode(following_token());
  }
  if (token.has_modifier) modifier = next_input_token();
  read_addressing(token, part);
  return token;
}

void TokenStream::read_addressing(const il::OperandToken& token, IndexPart& part) {
  switch (token.addressing) {
    case il::Addressing::DIRECT: break;
    case il::Addressing::RELATIVE: part.relative = il::RelativeToken::decode(next_input_token()); break;
    case il::Addressing::INDEXED: part.index = read_index_register(); break;
    default: compiler_->abort(ErrorCode::MALFORMED_PROGRAM);
  }
  if (token.has_immediate) part.immediate = static_cast<int32_t>(next_input_token());
}

IndexRegister TokenStream::read_index_register() {
  const auto token = il::OperandToken::decode(next_input_token());
  // An index register must itself be plain, so operands cannot nest without end.
  if (token.addressing != il::Addressing::DIRECT || token.has_immediate || token.two_dimensional) {
    compiler_->abort(ErrorCode::MALFORMED_PROGRAM);
  }
  return {
      token.type, token.number,
      token.has_modifier ? il::SourceModifier::decode(next_input_token()) : il::SourceModifier::implied(token.type)};
}

}  // namespace tessu::compiler
