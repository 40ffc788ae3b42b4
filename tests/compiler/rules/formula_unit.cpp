/*
 * Parses a formula into instructions, runs the rewrite rules on its root and spells the outcome as
 * a formula again. build() consumes the text in rest_ from the front, shares repeated subformulas
 * through named_ and ends by connecting the root to an output. check_identity() first builds noisy
 * variations, in which only the complaints of simplify_root() count, and then the plain formula,
 * whose spelling is compared. The noise comes from noise_ alone; while that is empty, the
 * strew_over() calls change nothing.
 */
#include "tests/compiler/rules/formula_unit.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "compiler/core/flow/dominators.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/peephole.h"
#include "compiler/core/rules/algebra.h"
#include "tests/models/ir/printer.h"

namespace tessu::test {
namespace {

using namespace compiler;

constexpr int VARIATIONS = 30;
constexpr int MOST_TURNS = 8;
constexpr std::string_view LANE_NAMES = "xyzw";
constexpr std::string_view NAME_CHARACTERS = "abcdefghijklmnopqrstuvwxyz0123456789_";
// The order must be that of CompareKind: parsing casts the index to it, and spelling looks the
// text up by its number.
constexpr const char* RELATIONS[] = {"/eq", "/ne", "/gt", "/ge", "/lt", "/le", "/ieq", "/ine"};

std::string spell_constant(LiteralKey key) {
  std::ostringstream text;
  // Small integers may be stored as float bits, where 3 would print as about 4.2e-45. Subnormal
  // values are therefore spelt as integers, here #3.
  if (key.kind == LiteralKind::INTEGER || std::fpclassify(key.as_float()) == FP_SUBNORMAL) {
    text << '#' << key.as_int();
  } else {
    text << key.as_float();
  }
  return text.str();
}

bool decides(const IrInstruction& i) { return is_branch(i) || i.is(OpcodeCategory::KILL); }

}  // namespace

// Counts down so that the plain formula comes last and is still in root_ when it is spelt. The
// variation is also the seed, so a failure can be repeated.
std::string FormulaUnit::check_identity(const Identity& identity) {
  for (int variation = VARIATIONS; variation >= 0; --variation) {
    noise_ = variation > 0 ? std::optional<Random>(variation) : std::nullopt;
    build(identity.before);
    const std::string complaint = simplify_root();
    if (!complaint.empty()) return std::string(identity.before) + ": " + complaint;
  }
  const std::string outcome = spell(*root_);
  return outcome == identity.after ? "" : std::string(identity.before) + "  ->  " + outcome;
}

IrInstruction& FormulaUnit::build(std::string_view formula) {
  start_over();
  named_.clear();
  constants_ = 0;
  has_second_output_ = false;
  // What the chains' constants add up to.
  constant(literal_keys(LiteralKind::FLOAT, {bits_of(3.0f), bits_of(6.0f), bits_of(12.0f), bits_of(21.0f)}));
  // Here 1, 3 and 6 are bare integer bits under the float kind, for sums such as 5 - 2 and
  // products such as 2 * 3 in the integer chains.
  constant(literal_keys(LiteralKind::FLOAT, {bits_of(2.0f), 1, 3, 6}));

  rest_ = formula;
  root_ = parse_atom().producer;
  if (!rest_.empty()) throw std::invalid_argument("left over: " + std::string(rest_));
  publish(*root_);
  // Has to follow publish(), which adds blocks when the root is a branch.
  compute_dominators(unit());
  return *root_;
}

// Repeats the rules while they ask for another turn. Seven calls are allowed: if the seventh still
// asks, turns reaches 8 and the rules are reported as not coming to rest. A root without a reader,
// such as a kill, is passed with operand 0 and no user.
std::string FormulaUnit::simplify_root() {
  int turns = 0;
  const std::string complaint = check_rewrite([&] {
    IrInstruction* const user = root_->users().get(0);
    while (++turns < MOST_TURNS && simplify(user, user ? 1 : 0, *root_).has(SimplifyFlag::AGAIN)) {
    }
  });
  return turns < MOST_TURNS ? complaint : "the rules do not come to rest";
}

void FormulaUnit::enable_all_rules() {
  // The range runs over the numbers of the options, so it depends on the order in which Option
  // declares them.
  for (int option : from_to(number_of(Option::SUM_COMPONENTS_TO_DOT), number_of(Option::CANONICALISE_BRANCH_COMPARE))) {
    enable(static_cast<Option>(option));
  }
  for (Option option : {Option::FUSE_ADD_INTO_DOT, Option::FACTOR_SCALAR_OUT_OF_DOT, Option::SIMPLIFY_INDEX_OPERANDS}) {
    enable(option);
  }
  target().limits.literal_range_low = -MAX_OUTPUT_SCALE;
  target().limits.literal_range_high = MAX_OUTPUT_SCALE;
}

// Reading formulas

bool FormulaUnit::take(std::string_view word) {
  // A word that does not match leaves rest_ as it was, so callers can try one word after another.
  if (rest_.substr(0, word.size()) != word) return false;
  rest_.remove_prefix(word.size());
  return true;
}

std::string FormulaUnit::take_all(std::string_view characters) {
  const std::string word(rest_.substr(0, rest_.find_first_not_of(characters)));
  rest_.remove_prefix(word.size());
  return word;
}

IrOperand FormulaUnit::parse_term() {
  // The sign is taken before the bars, so -|a| negates the absolute value, while |-a| reaches this
  // line again inside them.
  if (take("-")) return -parse_term();
  const bool absolute = take("|");
  IrOperand term = parse_atom();
  if (take(".")) {
    const std::string names = take_all(LANE_NAMES);
    for (int lane : ALL_LANES) {
      // Lanes past the last selector repeat it: .yx selects y, x, x, x.
      term.swizzle.set(lane, static_cast<int>(LANE_NAMES.find(names[std::min<size_t>(lane, names.size() - 1)])));
    }
  }
  term.absolute = absolute && take("|");
  return term;
}

IrOperand FormulaUnit::parse_atom() {
  if (!std::isalpha(rest_[0])) return parse_constant();
  // A subformula that was spelt before is reused, so both mul(a, b) in one formula are the same
  // instruction with two readers. One-letter names are skipped here, since a would match the start
  // of add.
  for (const auto& [spelling, known] : named_) {
    if (spelling.size() > 1 && take(spelling)) return *known;
  }
  const std::string_view start = rest_;
  const std::string name = take_all(NAME_CHARACTERS);
  if (name.size() == 1) return leaf(name[0]);

  IrInstruction& made = parse_operation(name);
  // The key is the text consumed since start, with suffixes and sources, so add(a, b) and add(a,
  // c) stay apart.
  named_.emplace(start.substr(0, start.size() - rest_.size()), &made);
  return made;
}

IrOperand FormulaUnit::parse_constant() {
  const auto number = [&] { return LiteralKey::of_float(std::stof(take_all("-0123456789."))); };
  LiteralKeys keys;
  if (take("[")) {
    // All four numbers have to be given, as std::stof throws on an empty word.
    for (LiteralKey& key : keys) {
      key = number();
      take_all(" ]");
    }
    return constant(keys);
  }
  // Base 0 lets std::stoi read both #3 and #0x3f800000.
  keys.fill(take("#") ? LiteralKey::of_int(std::stoi(take_all("-0123456789xabcdef"), nullptr, 0)) : number());
  return constant(keys).with_swizzle(Swizzle::replicate(X));
}

IrInstruction& FormulaUnit::parse_operation(const std::string& name) {
  IrInstruction& made = unit().new_instruction(opcode_named(name));
  for (int kind : from_to(0, static_cast<int>(std::size(RELATIONS)) - 1)) {
    if (take(RELATIONS[kind])) made.stored_compare = static_cast<CompareKind>(kind);
  }
  made.saturate = take("/sat");
  made.output_scale = static_cast<int8_t>(take("/x2") ? 1 : take("/d2") ? -1 : 0);
  made.flags.set(InstructionFlag::PINNED, take("/pinned"));
  if (take(":")) made.dest.mask = WriteMask(take_all(LANE_NAMES).c_str());

  for (int k = 1; take("(") || take(", "); ++k) {
    IrOperand source = parse_term();
    // Sources beyond those of the opcode become the merge source, which is left without noise.
    if (k > made.source_count()) {
      made.set_merge_source(*source.producer);
      continue;
    }
    strew_over(source);
    made.set_source(k, source);
  }
  if (!take(")")) throw std::invalid_argument("unclosed before " + std::string(rest_));
  // Appended after its sources have been parsed, so that they stand before it in the block.
  current_block().append(made);
  if (!decides(made)) strew_over(made);
  return made;
}

// Letters before i are inputs, counted from a. The others convert an input to integers, scaled up
// first so that the integers differ more; i is made from the same input as a.
IrInstruction& FormulaUnit::leaf(char name) {
  IrInstruction*& known = named_[std::string(1, name)];
  if (known) return *known;
  if (name == 'u') return *(known = constant_register_operand(unit(), RegisterFile::C, UNKNOWN_REGISTER).producer);
  if (name < 'i') return *(known = &input(name - 'a'));
  IrInstruction& spread_out = add(Opcode::MOVE, ALL_LANES, {input(name - 'i')});
  spread_out.output_scale = MAX_OUTPUT_SCALE;
  return *(known = &add(Opcode::FLOAT_TO_INT, ALL_LANES, {spread_out}));
}

// Each call takes the next constant register, counted from 0 in each build, well below the number
// that u uses.
IrOperand FormulaUnit::constant(const LiteralKeys& keys) {
  IrInstruction& definition = *constant_register_operand(unit(), RegisterFile::C, constants_++).producer;
  for (int lane : ALL_LANES) definition.edit_literal().define(lane, keys[lane]);
  add_literal_candidate(definition, {keys[X].bits, keys[Y].bits, keys[Z].bits, keys[W].bits}, LANE_COUNT);
  return definition;
}

void FormulaUnit::publish(IrInstruction& root) {
  if (!decides(root)) {
    output(of_integers ? add(Opcode::INT_TO_FLOAT, ALL_LANES, {root}) : root);
    return;
  }
  if (!is_branch(root)) {
    // A kill has no value to show, so an input is written and the kill decides whether it counts.
    output(input(0));
    return;
  }
  // The if is opened with a placeholder compare, which the root then replaces as the header's
  // branch. The phi picks input 0 or 1, so a wrong decision shows in the output.
  IfHeaderBlock& header = begin_if(CompareKind::EQUAL, input(0));
  header.branch->erase();
  header.branch = &header.append(root);
  begin_else(header);
  end_if(header);
  output(header.footer->append(unit().new_instruction(Opcode::PHI, ALL_LANES, {input(0), input(1)})));
}

// Variations

void FormulaUnit::strew_over(IrOperand& operand) {
  // A quarter of the operands get another swizzle: 30% of these repeat one channel, 35% are
  // rotated to yzwx and 35% are shuffled at random.
  if (strews(25)) {
    const auto channel = [&] { return noise_->below(LANE_COUNT); };
    const Swizzle shuffle{channel(), channel(), channel(), channel()};
    operand = operand.swizzled(strews(30) ? Swizzle::replicate(channel()) : strews(50) ? Swizzle("yzwx") : shuffle);
  }
  if (of_integers) return;
  if (strews(7)) operand = operand.abs();
  if (strews(20)) operand = -operand;
}

void FormulaUnit::strew_over(IrInstruction& instruction) {
  if (!of_integers && !instruction.info().is_integer_compare() && !is_group(instruction)) {
    instruction.saturate |= strews(6);
    if (strews(8)) instruction.output_scale = strews(50) ? 1 : -1;
  }
  if (strews(12) && !instruction.is_partial_write()) {
    // Narrowing is for writes of several lanes; a single lane keeps its mask and just gains a
    // merge source.
    instruction.dest.mask &= instruction.written_lanes().count() > 1 ? Lanes(strews(50) ? "yw" : "xyz") : ALL_LANES;
    instruction.set_merge_source(of_integers ? *constant({}).producer : input(0));
  }
  // The flag is set by the first hit, so a build gets at most one extra output. It gives the
  // instruction a second reader, whose value the rules must preserve.
  if (strews(8) && !std::exchange(has_second_output_, true)) {
    output(of_integers ? add(Opcode::INT_TO_FLOAT, ALL_LANES, {instruction}) : instruction);
  }
}

// Writing formulas

std::string FormulaUnit::spell(const IrOperand& term) const {
  if (const std::optional<LiteralKey> constant = constant_of(term)) return spell_constant(*constant);
  std::string text;
  if (source_constant_values(term, ALL_LANES)) {
    // Each constant is written with a space before it, and the first space is dropped below.
    for (int lane : term.swizzle.used_lanes()) text += " " + spell_constant(*source_constant(term, lane));
    return "[" + text.substr(1) + "]";
  }

  text = spell(*term.producer);
  if (!term.swizzle.is_identity()) {
    text += '.';
    // Repeated selectors at the end are dropped afterwards, so y, x, x, x is spelt .yx, just as
    // parse_term() reads it.
    for (int lane : term.swizzle.used_lanes()) text += LANE_NAMES[term.swizzle[lane]];
    while (text.back() == text[text.size() - 2]) text.pop_back();
  }
  return (term.negate ? "-" : "") + (term.absolute ? "|" + text + "|" : text);
}

std::string FormulaUnit::spell(const IrInstruction& instruction) const {
  // Only one-letter names are used. Longer spellings are the text as it was parsed, and the rules
  // may have changed the instruction since.
  for (const auto& [name, known] : named_) {
    if (known == &instruction && name.size() == 1) return name;
  }
  std::string text = name_of(instruction.opcode());
  if (is_branch(instruction)) text += RELATIONS[number_of(instruction.stored_compare)];
  if (instruction.saturate) text += "/sat";
  if (instruction.output_scale != 0)
    text += instruction.output_scale == 1 ? "/x2" : instruction.output_scale == -1 ? "/d2" : "/?";
  if (instruction.is_pinned()) text += "/pinned";
  if (!instruction.written_lanes().full()) {
    text += ':';
    for (int lane : instruction.written_lanes()) text += LANE_NAMES[lane];
  }
  for (int k : instruction.source_indices()) text += (k == 1 ? "(" : ", ") + spell(term_of(instruction, k));
  if (instruction.is_partial_write()) text += ", " + spell(*instruction.merge_producer());
  return text + ")";
}

}  // namespace tessu::test
