/*
 * Shrinks by greedy trial: each candidate is the current program with one local change, and it
 * takes the program's place only if the predicate accepts its encoding. Removal passes repeat
 * until one changes nothing; then a simplification pass runs, and any success there leads back to
 * removal, since a plainer instruction may free others. With a predicate that answers
 * consistently, the result is a program that no single candidate improves.
 */
#include "tests/models/tokens/shrinker.h"

#include <algorithm>

#include "tests/models/tokens/blocks.h"

namespace tessu::test {
namespace {

using il::Opcode;
using Code = std::vector<Instruction>;

// Both ends are included, so equal positions drop a single instruction.
Code without(Code code, size_t first, size_t last) {
  code.erase(code.begin() + static_cast<std::ptrdiff_t>(first), code.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  return code;
}

// Without the instruction or its whole block; and for an if or a loop, with one arm or the body in its place.
std::vector<Code> shorter_forms(const Code& code, size_t position) {
  const Opcode opcode = code[position].opcode;
  // The interpreter does not miss it, but the input would get no linkage.
  if (opcode == Opcode::DECLARE_PIXEL_INPUT) return {};
  const std::vector<size_t> closers = match_blocks(code).value_or(std::vector<size_t>{});
  if (closers.empty()) return {without(code, position, position)};
  const size_t middle = closers[position];
  const size_t last = closers[middle];
  if (opcode == Opcode::ELSE) return {without(code, position, middle - 1)};
  if (closes_block(opcode)) return {};

  std::vector<Code> forms = {without(code, position, last)};
  // For an if at 2 with its else at 5 and its end at 8, the first form leaves 3 and 4, the second
  // 6 and 7. The later range is cut first, so that the earlier positions still hold.
  if (opens_block(opcode) && opcode != Opcode::SUBROUTINE) {
    forms.push_back(without(without(code, middle, last), position, position));
    if (middle != last) forms.push_back(without(without(code, last, last), position, middle));
  }
  return forms;
}

// Each form is strictly plainer than the source, so that shrinking ends.
std::vector<Operand> plainer_sources(const Operand& source, il::ShaderType shader) {
  std::vector<Operand> forms;
  // An input needs no earlier write, so the code that computed the temporary may become removable.
  if (source.type == il::RegisterType::TEMPORARY) {
    const bool is_pixel = shader == il::ShaderType::PIXEL;
    forms.push_back({is_pixel ? il::RegisterType::INTERPOLANT : il::RegisterType::VERTEX_INPUT, 0, source.modifier});
  }
  if (source.relative) forms.push_back({source.type, source.number, source.modifier});
  // No modifier at all is tried first, then the swizzle alone. A form equal to the source is
  // skipped, or simplify could adopt it without end.
  for (const auto modifier :
       {std::optional<il::Token>{}, {il::SourceModifier{source.source_modifier().selectors}.encode()}}) {
    if (!source.modifier || source.modifier == modifier) continue;
    forms.push_back(source);
    forms.back().modifier = modifier;
  }
  return forms;
}

std::vector<Instruction> plainer_forms(const Instruction& instruction, il::ShaderType shader) {
  std::vector<Instruction> forms;
  const std::optional<Operand>& destination = instruction.destination;
  // An ADD of a and b gives a move of a and a move of b. A move is left out, since it would yield
  // itself for ever.
  if (destination && instruction.opcode != Opcode::MOVE) {
    for (const Operand& source : instruction.sources) forms.push_back({Opcode::MOVE, 0, {}, {}, destination, {source}});
  }
  if (destination && destination->modifier) {
    Operand plain = *destination;
    // The first round keeps just the lanes; once nothing else is left, the next drops the modifier
    // and writes the whole register.
    plain.modifier = il::DestinationModifier{destination->destination_modifier().lanes}.encode();
    if (plain.modifier == destination->modifier) plain.modifier.reset();
    forms.push_back(instruction);
    forms.back().destination = plain;
  }
  for (size_t i = 0; i < instruction.sources.size(); ++i) {
    for (const Operand& source : plainer_sources(instruction.sources[i], shader)) {
      forms.push_back(instruction);
      forms.back().sources[i] = source;
    }
  }
  return forms;
}

class Shrinker {
 public:
  Shrinker(Program program, const std::function<bool(const Tokens&)>& still_fails)
      : program_(std::move(program)), still_fails_(still_fails) {}

  // Simplifying has many more candidates than removing, so it waits until nothing can be removed.
  Tokens run() {
    while (remove_instructions() || simplify_instructions()) continue;
    return encode_program(program_);
  }

 private:
  bool adopt(const Code& code) {
    if (!still_fails_(encode_program({program_.version, code}))) return false;
    program_.instructions = code;
    return true;
  }

  // From the end, since readers must go before what they read.
  bool remove_instructions() {
    bool changed = false;
    // Each form cuts only at this position or after it, so the positions still to be visited stay
    // valid when one is adopted.
    for (size_t position = program_.instructions.size(); position-- > 0;) {
      const std::vector<Code> forms = shorter_forms(program_.instructions, position);
      changed |= std::any_of(forms.begin(), forms.end(), [&](const Code& code) { return adopt(code); });
    }
    return changed;
  }

  bool simplify_instructions() {
    bool changed = false;
    for (size_t position = program_.instructions.size(); position-- > 0;) {
      while (simplify(position)) changed = true;
    }
    return changed;
  }

  bool simplify(size_t position) {
    Code code = program_.instructions;
    for (const Instruction& form : plainer_forms(program_.instructions[position], program_.version.type)) {
      // Overwrites the form rejected before it, so each candidate differs from the program in this
      // instruction alone.
      code[position] = form;
      if (adopt(code)) return true;
    }
    return false;
  }

  Program program_;
  const std::function<bool(const Tokens&)>& still_fails_;
};

}  // namespace

// Tokens that do not decode come back unchanged.
Tokens shrink(const Tokens& tokens, const std::function<bool(const Tokens&)>& still_fails) {
  std::optional<Program> program = decode_program(tokens);
  return program ? Shrinker(std::move(*program), still_fails).run() : tokens;
}

}  // namespace tessu::test
