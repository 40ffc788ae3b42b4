/*
 * Turns a compile case into a slightly different one, or splices part of one program into another.
 * mutate decodes the tokens, edits the instruction list and encodes it again, so that most edits
 * land on whole instructions, operands or blocks; tokens that do not decode are replaced or
 * damaged as raw words, and now and then the host's choices change instead. The choices come from
 * the Random that is handed down through the helpers, except where libFuzzer's own mutator alters
 * bytes. Helpers that pick an instruction need at least one to pick from, which with_code ensures
 * before they run.
 */
#include "fuzz/mutations.h"

#include <algorithm>

#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/generated/generated_programs.h"
#include "tests/models/tokens/assembler.h"
#include "tests/models/tokens/blocks.h"
#include "tests/models/tokens/random_program.h"
#include "tests/models/tokens/syntax.h"

// Supplied by libFuzzer's runtime, which has to be linked in. It changes the bytes in place and
// returns their new length, at most the capacity.
extern "C" size_t LLVMFuzzerMutate(uint8_t* bytes, size_t size, size_t capacity);

namespace tessu::test {
namespace {

using Code = std::vector<Instruction>;
using il::Opcode;

// Numbers 0 to 5: from so small a range, separate instructions often draw the same register and so
// depend on each other.
constexpr int USUAL_REGISTERS = 6;

// libFuzzer's own mutations, which know nothing of the language.
template <typename Record>
void scramble(Record& record) {
  // The capacity equals the size, so nothing is written past the record. The returned length is
  // dropped because a record cannot shrink.
  LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(&record), sizeof record, sizeof record);
}

// Returns a reference, so callers can assign to the element they drew. The range must not be
// empty.
template <typename Range>
auto& any_of(Range& range, Random& random) {
  return range[random.below(static_cast<int>(std::size(range)))];
}

// Takes either one of the three programs generated for a random fixed-function state, or a random
// program of one to eight statements.
Tokens generate(Random& random) {
  if (random.chance(20)) {
    const GeneratedPrograms programs(random_state(random));
    return random.pick({programs.vertex.tokens, programs.pixel.tokens, programs.position_only});
  }
  ProgramKnobs knobs;
  knobs.type = random.pick({il::ShaderType::VERTEX, il::ShaderType::PIXEL});
  knobs.features = Features::from_bits(random.bits());
  knobs.statements = random.between(1, 8);
  knobs.temporaries = 4;
  return random_program(random.bits(), knobs);
}

// Either scrambles the whole record or builds a plausible one. The + 1 lets the input count reach
// the full length of the array, and the loop fills the entries beyond the count too.
void mutate_linkage(HostChoices::Linkage& linkage, Random& random) {
  if (random.chance(40)) return scramble(linkage);
  linkage.mode = LinkMode::LINKED;
  linkage.adds_default_outputs = random.below(2);
  linkage.writes_position_to_memory = random.below(2);
  linkage.pixel_input_count = random.below(std::size(linkage.pixel_inputs) + 1);
  const auto small = [&] { return static_cast<int8_t>(random.below(USUAL_REGISTERS)); };
  for (LinkageRecord& input : linkage.pixel_inputs) {
    input = {static_cast<LinkageUsage>(random.below(8)), small(), small(), 0, {0, 1, 2, 3}};
  }
}

void mutate_render_state(RenderStateRecord& state, Random& random) {
  if (random.chance(30)) return scramble(state);
  const auto key = static_cast<StateKey>(random.below(number_of(StateKey::ADJUST_WINDOW_POSITION) + 1));
  state.set(key, random.below(2));
}

// Of the ten draws, 5 to 9 flip a single flag, while 3 and 4 reset everything except the flags to
// its defaults.
void mutate_host(HostChoices& host, Random& random) {
  const auto flag = static_cast<HostFlag>(random.below(HOST_FLAG_COUNT));
  switch (random.below(10)) {
    case 0: return mutate_linkage(host.linkage, random);
    case 1: return mutate_render_state(host.render_state, random);
    case 2: return random.chance(20) ? scramble(host.instruction_limit) : scramble(host.constants);
    case 3:
    case 4: host = {host.flags}; return;
    default: return host.flags.set(flag, !host.flags.test(flag));
  }
}

// Returns a copy, so the result outlives changes to the code. A destination lends only its type
// and number, because its modifier is encoded differently from a source's. A donor without
// operands yields a default one.
Operand any_operand(const Code& code, Random& random) {
  const Instruction& donor = any_of(code, random);
  if (donor.destination && (donor.sources.empty() || random.chance(50))) {
    return {donor.destination->type, donor.destination->number};
  }
  return donor.sources.empty() ? Operand{} : any_of(donor.sources, random);
}

il::Token source_modifier(il::SourceModifier modifier, Random& random) {
  const auto selector = static_cast<il::Selector>(random.below(number_of(il::Selector::ONE) + 1));
  switch (random.below(6)) {
    case 0: modifier.selectors = il::replicate(selector); break;
    case 1: modifier.negate.fill(!modifier.negate[0]); break;
    // The shift binds tighter than the xor: one of the low 25 bits of the finished token flips,
    // whichever field it belongs to.
    case 2: return modifier.encode() ^ 1u << random.below(25);
    case 3: modifier.absolute = !modifier.absolute; break;
    default: any_of(modifier.selectors, random) = selector;
  }
  return modifier.encode();
}

il::Token destination_modifier(il::DestinationModifier modifier, Random& random) {
  const auto mode = static_cast<il::LaneMode>(random.below(number_of(il::LaneMode::WRITE_ONE) + 1));
  switch (random.below(4)) {
    case 0: modifier.saturate = !modifier.saturate; break;
    case 1: modifier.scale = static_cast<il::Scale>(random.below(il::SCALE_COUNT)); break;
    default: any_of(modifier.lanes, random) = mode;
  }
  return modifier.encode();
}

// Draws 8 to 11 take over the type and number of another operand and keep this one's modifier;
// relative addressing, index and immediate fall back to their defaults.
void mutate_register(Operand& operand, const Code& code, Random& random) {
  switch (random.below(12)) {
    case 0: operand.type = static_cast<il::RegisterType>(random.below(il::REGISTER_TYPE_COUNT)); return;
    case 1: operand.type = random.pick(syntax::REGISTERS).meaning; return;
    // Pairs such as 31 and 32 straddle a power of two, where a limit or a bit field is apt to end.
    case 2: operand.number = random.pick({-1, 15, 16, 31, 32, 63, 64, 255, 256, INT16_MAX}); return;
    case 3: operand.relative = il::RelativeToken{0, random.below(il::LANE_COUNT), random.chance(50)}; return;
    case 4: (random.chance(70) ? operand.index : operand.second) = {any_operand(code, random)}; return;
    case 5: operand.immediate = random.pick({0, 1, 4, -1, 4096, INT32_MAX}); return;
    case 6:
    case 7: operand.number = random.below(USUAL_REGISTERS); return;
    default: const Operand other = any_operand(code, random); operand = {other.type, other.number, operand.modifier};
  }
}

// Keeps what operands the new opcode has room for.
void change_opcode(Instruction& instruction, const Code& code, Random& random) {
  const Opcode opcode =
      random.chance(85) ? random.pick(syntax::MNEMONICS).meaning : static_cast<Opcode>(random.below(il::OPCODE_COUNT));
  // An opcode without a shape gets the default one, so the resizing below still has counts to go
  // by.
  const il::Shape shape = il::shape_of(opcode).value_or(il::Shape{});
  instruction.opcode = opcode;
  instruction.control = syntax::usual_control(opcode);
  instruction.destination =
      shape.destinations > 0 ? std::optional(instruction.destination.value_or(Operand{})) : std::nullopt;
  // Missing sources are borrowed from the code, and the resize after the loop drops surplus ones.
  // Going from one source to three borrows two.
  while (static_cast<int>(instruction.sources.size()) < shape.sources) {
    instruction.sources.push_back(any_operand(code, random));
  }
  instruction.sources.resize(shape.sources);
  instruction.words.resize(shape.words);
}

// The draw is shared by all branches, so what an instruction lacks passes its draws on. With
// words, 6 to 16 change a word. Without words but with sources, 6 to 10 change a source's register
// and 11 to 14 its modifier. What is left goes to the destination: 18 and 19 change its register,
// the rest its modifier. Without a destination those draws change nothing.
void mutate_instruction(Instruction& instruction, const Code& code, Random& random) {
  const int choice = random.below(20);
  if (choice < 4) return change_opcode(instruction, code, random);
  if (choice < 5) {
    instruction.control ^= 1u << random.below(random.chance(50) ? 3 : 14);
  } else if (choice < 6) {
    // emplace discards an extra token that was there, so scrambling starts from a default value
    // and also gives one to an instruction that had none.
    scramble((random.chance(80) ? instruction.first_extra : instruction.second_extra).emplace());
  } else if (!instruction.words.empty() && choice < 17) {
    any_of(instruction.words, random) = random.chance(30)
                                            ? random.pick({0u, 1u, 2u, 3u, 40u, 256u, ~0u, 1u << 31})
                                            : bits_of(random.pick({0.f, 1.f, -1.f, .5f, 2.f, 4.f, -.25f}));
  } else if (!instruction.sources.empty() && choice < 15) {
    Operand& source = any_of(instruction.sources, random);
    if (choice < 11) return mutate_register(source, code, random);
    source.modifier = source_modifier(source.source_modifier(), random);
  } else if (auto& destination = instruction.destination) {
    if (choice > 17) return mutate_register(*destination, code, random);
    destination->modifier = destination_modifier(destination->destination_modifier(), random);
  }
}

// Instructions from `first` up to `end`.
struct Stretch {
  int first, end;
};

// A few whole statements, where the blocks nest at all.
Stretch any_statements(const Code& code, Random& random) {
  // The code must not be empty. If the first instruction drawn closes a block, the loop below does
  // not run and the stretch is empty, but its start is still a valid index.
  const int size = static_cast<int>(code.size());
  const int first = random.below(size);
  const auto closers = match_blocks(code);
  if (!closers) return {first, first + 1};
  int end = first;
  for (int left = random.between(1, 3); left > 0 && end < size && !closes_block(code[end].opcode); --left) {
    // Jumps to the end of the statement: a loop at 4 that closes at 9 moves the end to 10. The
    // second lookup takes an if that has an else on to its endif.
    end = static_cast<int>((*closers)[(*closers)[end]]) + 1;
  }
  return {first, end};
}

// Copies the stretch before erasing it, since erasing invalidates what lay there.
Code cut(Code& code, Stretch stretch) {
  Code removed(code.begin() + stretch.first, code.begin() + stretch.end);
  code.erase(code.begin() + stretch.first, code.begin() + stretch.end);
  return removed;
}

void insert_anywhere(Code& code, const Code& addition, Random& random) {
  code.insert(code.begin() + random.between(0, static_cast<int>(code.size())), addition.begin(), addition.end());
}

// The statements take the place of the nop.
void wrap(Code& code, Stretch stretch, Random& random) {
  // Each frame must decode and hold a nop: the result is dereferenced unchecked, and erasing at
  // end() is undefined.
  constexpr const char* FRAMES[] = {
      "vs; loop; nop; endloop",
      "vs; loop; breakif_gt r0.x, c1.x; nop; endloop",
      "vs; loop; nop; if_lt r1.y, c2.x; continue; endif; mov r1, r0; endloop",
      "vs; if_lt r0.x, c0.x; nop; endif",
      "vs; if_ge r1.z, r2.x; mov r0, r1; else; nop; endif",
      "vs; if_bool b1; nop; else; break; endif",
      "vs; if_gt c3.x, r0.w; nop; return; endif",
  };
  Code frame = decode_program(assemble(random.pick(FRAMES)))->instructions;
  const Code body = cut(code, stretch);
  const auto hole = std::find_if(frame.begin(), frame.end(),
                                 [](const Instruction& line) { return line.opcode == Opcode::NO_OPERATION; });
  // erase returns the place after the nop, which is where the body belongs. The start of the
  // stretch stays valid after the cut, as only instructions from there on were removed.
  frame.insert(frame.erase(hole), body.begin(), body.end());
  code.insert(code.begin() + stretch.first, frame.begin(), frame.end());
}

void mutate_code(Code& code, Random& random) {
  const Stretch stretch = any_statements(code, random);
  switch (random.below(12)) {
    case 0:
    case 1: cut(code, stretch); return;
    case 2: return insert_anywhere(code, cut(code, stretch), random);
    // The braces build a separate copy first, so the insertion does not read from the range it is
    // shifting.
    case 3: return insert_anywhere(code, {code.begin() + stretch.first, code.begin() + stretch.end}, random);
    case 4: return wrap(code, stretch, random);
    // The duplicate goes in front of the original, and the fallthrough then changes the duplicate,
    // leaving the original right behind it.
    case 5: code.insert(code.begin() + stretch.first, Instruction(code[stretch.first])); [[fallthrough]];
    default: return mutate_instruction(code[stretch.first], code, random);
  }
}

// A program without instructions counts as none, because drawing from an empty list has no valid
// result.
std::optional<Program> with_code(const Tokens& tokens) {
  std::optional<Program> program = decode_program(tokens);
  return program && !program->instructions.empty() ? program : std::nullopt;
}

}  // namespace

void mutate(CompileCase& compile, Random& random) {
  Tokens& tokens = compile.tokens;
  std::optional<Program> program = with_code(tokens);
  // Tokens that do not decode are replaced far more readily than a working program. Empty ones
  // must be caught here, since the branches below draw from them.
  if (tokens.empty() || random.chance(program ? 3 : 50)) {
    compile = {generate(random), {compile.host.flags}};
  } else if (random.chance(10)) {
    mutate_host(compile.host, random);
  } else if (!program || random.chance(5)) {
    // The new length is below the old one and may be zero, in which case the next call generates a
    // new program.
    if (random.chance(10)) return tokens.resize(random.below(static_cast<int>(tokens.size())));
    scramble(any_of(tokens, random));
  } else {
    mutate_code(program->instructions, random);
    tokens = encode_program(*program);
  }
}

// Leaves the tokens as they are unless both programs decode and have instructions. The statements
// are cut from the decoded copy, so the donor itself does not change.
void splice(Tokens& tokens, const Tokens& donor, Random& random) {
  std::optional<Program> program = with_code(tokens), other = with_code(donor);
  if (!program || !other) return;
  insert_anywhere(program->instructions, cut(other->instructions, any_statements(other->instructions, random)), random);
  tokens = encode_program(*program);
}

}  // namespace tessu::test
