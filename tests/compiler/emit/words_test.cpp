// The bits of the words, where running them would not show a difference, and what no word can say.
#include <gtest/gtest.h>

#include "compiler/backend/velkor/microcode/fetch_word.h"
#include "compiler/backend/velkor/microcode/microcode_buffer.h"
#include "tests/models/compiler/test_compiler.h"
#include "tests/models/microcode/printer.h"

namespace tessu::compiler::velkor {
namespace {

using Parts = std::array<uint32_t, 3>;

// Checks the microcode encoders bit by bit and the buffer that groups words into clauses. Small
// helpers build operands and one-sided ALU pairs; the encoders turn these into an optional word of
// three 32-bit parts, which is compared with literal values or expected to be empty. The clause
// tests instead append words and flow to a MicrocodeBuffer, finish it, and read the listing back
// through the host's program parser.
constexpr PredicateMode ALWAYS = PredicateMode::ALWAYS;

// An encoder that refuses returns an empty optional, and value() then throws, so a refusal fails
// the test instead of comparing garbage.
Parts parts_of(const std::optional<AluFetchWord>& word) { return bit_cast<Parts>(word.value().parts); }

// The array reference of five chars admits just four letters and the terminating null, so a
// swizzle of the wrong length does not compile.
AluSource r(int number, const char (&swizzle)[5] = "xyzw") { return {number, Swizzle(swizzle)}; }
AluSource c(int number, Indexing indexing = Indexing::NONE) { return {number, {}, Bank::CONSTANT, indexing}; }
AluSource k(int number) { return {number, {}, Bank::LITERAL}; }
AluSource absolute(AluSource source) {
  source.absolute = true;
  return source;
}

AluPair vector(Opcode opcode, std::initializer_list<AluSource> sources) {
  return {AluOperation(opcode, {1, ALL_LANES}, sources), {}};
}
AluPair scalar(Opcode opcode, std::initializer_list<AluSource> sources) {
  return {{}, AluOperation(opcode, {1, Lanes("x")}, sources)};
}

TEST(AluWords, LayOutTheirFields) {
  WriteMask xy_one("xy");
  xy_one.set(W, LaneWrite::ONE);
  // Swizzles are stored relative to their own lane, two bits each: xxxx becomes 0, 3, 2, 1 from x
  // to w, which is 0x6c, wwww is 0x1b, and xyzw is 0. The low three bytes of the last part hold
  // the operand numbers, as in 02 03 84 for r2, r3 and r4, where 0x80 marks the absolute value. An
  // empty half carries the opcode of a move with no lane to write.
  const struct {
    AluPair pair;
    Parts parts;
  } CASES[] = {
      {{}, {0x14000000, 0, 0xe2000000}},
      {vector(Opcode::MAD, {r(2, "xxxx"), -r(3, "wwww"), absolute(r(4, "wzyx"))}),
       {0x140f0001, 0x026c1b77, 0xeb020384}},
      {vector(Opcode::MUL, {k(1), k(2)}), {0x140f0001, 0x20000000, 0x21010200}},
      {vector(Opcode::ADD, {c(200), c(7, Indexing::BY_ADDRESS)}), {0x140f0001, 0x60000000, 0x20c80700}},
      {scalar(Opcode::SCALAR_ADD, {c(9), r(5)}), {0xb4100100, 0x00000004, 0xc2000009}},
      {{vector_move({62, xy_one, false, true}, r(1)), {}}, {0x148b803e, 0, 0xe2010100}},
      {{{}, scalar_move({0, Lanes("x"), false, true}, r(1, "yyyy"))}, {0x14108000, 0x00000081, 0xe2000001}},
  };
  for (const auto& [pair, parts] : CASES) EXPECT_EQ(parts_of(encode_alu_word(pair, ALWAYS)), parts);
}

TEST(AluWords, RefuseWhatTheyCannotSay) {
  const Indexing LOOP = Indexing::BY_LOOP;
  // Several refusals follow from shared fields. A constant number such as 200 already uses the
  // 0x80 bit that marks an absolute register, so absolute(c(1)) has no encoding. MAD fills all
  // three operand slots and leaves none for EXP2. One bit, 0x8000, marks an export for the whole
  // word, so an exported move cannot go with a scalar result kept in a register.
  const AluPair CASES[] = {
      vector(Opcode::MOVE_IF_EQUAL, {r(1), r(2)}),
      vector(Opcode::FLOOR, {r(64)}),
      vector(Opcode::FLOOR, {absolute(c(1))}),
      vector(Opcode::ADD, {k(1), c(1)}),
      vector(Opcode::ADD, {c(1, LOOP), c(1, Indexing::BY_ADDRESS)}),
      vector(Opcode::MAD, {c(1), c(2, LOOP), c(3)}),
      scalar(Opcode::SCALAR_MUL, {r(1), c(1)}),
      scalar(Opcode::SCALAR_MUL, {r(1), r(2)}),
      scalar(Opcode::SCALAR_MUL, {-c(1), r(2)}),
      scalar(Opcode::SCALAR_MAX, {c(1), r(2)}),
      {vector(Opcode::MAD, {r(1), r(2), r(3)}).vector, scalar(Opcode::EXP2, {r(1)}).scalar},
      {vector_move({0, Lanes("y"), false, true}, r(1)), scalar(Opcode::EXP2, {r(1)}).scalar},
  };
  // The loop must bind by reference, since the case number is the distance of the element from the
  // start of the array.
  for (const AluPair& pair : CASES) EXPECT_FALSE(encode_alu_word(pair, ALWAYS)) << "case " << &pair - CASES;
}

TEST(FetchWords, LayOutTheirFields) {
  FetchOperation operation{Opcode::VERTEX_FETCH, 2, Swizzle("yzxw")};
  operation.dest = 3;
  operation.mask = Lanes("xyw");
  FetchAttributes attributes;
  attributes.input_number = attributes.resource_index = 6;
  attributes.offset = 1;
  attributes.select = Swizzle("z0x1");

  // The sizes 20 and 8 are in bytes and end up in 32-bit units: 20 / 4 = 5 is the low byte of the
  // last part, and 8 / 4 + offset 1 = 3 is the byte above it.
  const VertexElementDescription element{0, {1, 0, 0, 1}, 0x26, 3, 20, 8};
  EXPECT_EQ(parts_of(encode_vertex_fetch_word(operation, attributes, element, PredicateMode::WHEN_FALSE)),
            (Parts{0x44683040, 0xc3269be2, 0x00000305}));

  // Register, mask and selection carry over from the vertex fetch, so the low twelve bits stay
  // 0xbe2. In three-bit steps from x these are 2 for z, 4 for zero, 7 for the lane that the mask
  // leaves out, and 5 for one.
  operation.opcode = Opcode::SAMPLE_GRADIENTS;
  EXPECT_EQ(parts_of(encode_texture_fetch_word(operation, attributes, PredicateMode::WHEN_TRUE)),
            (Parts{0x24603041, 0x9ffffbe2, 0x80000003}));
}

// The flow words of a listing, each with its length.
std::string outline(Span<const uint32_t> words) {
  const host::gpu::Program program(words.begin(), words.size() * sizeof(uint32_t));
  // Starting from the parser's error makes a malformed program differ from the expected outline.
  std::string text = program.error();
  for (const host::gpu::FlowWord& word : program.flow()) {
    text += traits_of(word.opcode).name + (word.length ? std::to_string(word.length) : "") + " ";
  }
  return text;
}

TEST(Clauses, HoldSixWordsAndTheLastEndsTheProgram) {
  test::TestCompiler test;
  ShaderUnit& unit = test.new_unit();
  // w is a word, k keeps three together, a allocates and j jumps to the end.
  const auto outline_of = [&](std::string_view steps) {
    MicrocodeBuffer code(unit);
    int jump = -1;
    for (const char step : steps) {
      if (step == 'w') code.append_alu({}, ALWAYS);
      if (step == 'k') code.keep_together(3);
      if (step == 'a') code.append_flow(flow_word(FlowOpcode::ALLOCATE).set<flow::Exports>(ExportKind::POSITION));
      if (step == 'j') jump = code.append_flow(flow_word(FlowOpcode::JUMP));
    }
    // The label is taken after every step, so the jump leads past the last word.
    if (jump >= 0) code.set_target(jump, code.label());
    code.terminate_program();
    return outline(code.finish());
  };
  // A clause takes six words, so the seventh opens another. In the next case 4 + 3 would pass six,
  // and the three kept words move on together. The last two need an empty exec_end, once because
  // nothing follows the allocation and once as the target of the jump. A nop makes the number of
  // flow words even.
  EXPECT_EQ(outline_of("wwwwwww"), "exec6 exec_end1 ");
  EXPECT_EQ(outline_of("wwwwkwww"), "exec4 exec_end3 ");
  EXPECT_EQ(outline_of("wa"), "exec1 allocate1 exec_end nop ");
  EXPECT_EQ(outline_of("wjw"), "exec1 jump exec_end1 exec_end ");
}

TEST(Clauses, CountTheWordsThatKeepBothUnitsBusy) {
  test::TestCompiler test;
  MicrocodeBuffer code(test.new_unit());
  const AluPair add = vector(Opcode::ADD, {r(1), r(2)});
  const AluPair exponent = scalar(Opcode::EXP2, {r(3)});
  code.append_alu(add, ALWAYS);
  code.append_alu(exponent, ALWAYS);
  code.append_alu({add.vector, exponent.scalar}, ALWAYS);
  code.append_alu({}, ALWAYS);
  EXPECT_EQ(code.paired_count(), 1);
  // The two single words count 1 each, the paired one 2 and the empty one 0, which makes 4.
  EXPECT_EQ(code.work_count(), 4);
}

}  // namespace
}  // namespace tessu::compiler::velkor
