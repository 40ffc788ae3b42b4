/*
 * Builds a shader unit from a short text program and turns a unit back into a line of text, so
 * that a rewrite can be tested from a table. A program is cut into statements, and each either
 * opens or closes a region, writes an output, or defines a named value from an opcode and its
 * operands. Names resolve through one map, so a value must be defined before it is read, and open
 * regions lie on a stack. The table check writes a program, runs the rewrite and dead code removal
 * on it, and compares the text before and after.
 */
#include "tests/compiler/combine/written_unit.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "compiler/core/flow/dominators.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/opt/liveness/dead_code.h"
#include "tests/models/ir/printer.h"

namespace tessu::test {

using namespace compiler;

namespace {

// Indexed by the output scale plus MAX_OUTPUT_SCALE: the nameless middle entry is scale 0 and _x4
// is 2.
constexpr const char* SCALE_NAMES[] = {"_d8", "_d4", "_d2", "", "_x2", "_x4", "_x8"};

// Erases the first occurrence alone. An empty part counts as not found; otherwise the nameless
// scale 0 would match in `define` and overwrite a _d2 found just before it.
bool take_out(std::string& text, const std::string& part) {
  const size_t at = part.empty() ? std::string::npos : text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
  return at != std::string::npos;
}

// Splits at the first separator: "mul_sat.xy" leaves "mul_sat" and gives "xy". Without a separator
// the text stays whole and the fallback is given.
std::string take_tail(std::string& text, char separator, const char* otherwise) {
  const size_t at = text.find(separator);
  if (at == std::string::npos) return otherwise;
  const std::string tail = text.substr(at + 1);
  text.erase(at);
  return tail;
}

}  // namespace

// Halves are added and multiplied exactly in any order, and are often equal.
WrittenUnit::WrittenUnit() {
  adjust_environment = [](Environment& environment) {
    for (auto& input : environment.inputs) {
      // 0.7 becomes 1.4, rounds to 1 and ends as 0.5.
      for (float& lane : input.second) lane = std::round(2 * lane) / 2;
    }
  };
}

void WrittenUnit::allow_output_scales() {
  target().limits.literal_range_low = -MAX_OUTPUT_SCALE;
  target().limits.literal_range_high = MAX_OUTPUT_SCALE;
}

// A program must close the regions that it opens, since the region stack is not emptied here.
void WrittenUnit::write(const std::string& program) {
  start_over();
  values_ = {{"a", &input(0)}, {"b", &input(1)}, {"c", &input(2)}, {"d", &input(3)}};
  std::istringstream statements(program);
  for (std::string statement; std::getline(statements, statement, ';');) {
    // Operands are then split at blanks alone, so none may contain a blank.
    std::replace(statement.begin(), statement.end(), ',', ' ');
    std::istringstream stream(statement);
    const std::vector<std::string> words{std::istream_iterator<std::string>(stream), {}};
    if (!words.empty()) write_statement(words);
  }
  // Dominators depend on the finished block graph, so they wait for the last statement.
  compute_dominators(unit());
}

void WrittenUnit::write_statement(const std::vector<std::string>& words) {
  const std::string& keyword = words[0];
  if (keyword == "out") {
    output(operand(words[1]));
  } else if (keyword == "if") {
    open_regions_.push_back(&begin_if(CompareKind::GREATER, operand(words[1])));
  } else if (keyword == "loop") {
    open_regions_.push_back(&begin_loop(2));
  } else if (keyword == "else") {
    // The header stays on the stack, because `endif` still has to find it.
    begin_else(open_regions_.back()->to<IfHeaderBlock>());
  } else if (keyword == "endif" || keyword == "endloop") {
    Block& header = *open_regions_.back();
    open_regions_.pop_back();
    // The kind of the header, not the keyword, picks the closing call.
    header.is_if_header() ? end_if(header.to<IfHeaderBlock>()) : end_loop(header.to<LoopHeaderBlock>());
  } else {
    define(words);
  }
}

// Expects name, equals sign, opcode and sources, then perhaps `over` and a value. From "move_x2.z"
// come the mask z and the scale 1, and "move" is left to look up.
void WrittenUnit::define(const std::vector<std::string>& words) {
  std::string name = words[2];
  const Lanes lanes(take_tail(name, '.', "xyzw").c_str());
  const bool saturate = take_out(name, "_sat"), pinned = take_out(name, "_pin");
  int scale = 0;
  for (int candidate : from_to(-MAX_OUTPUT_SCALE, MAX_OUTPUT_SCALE)) {
    if (take_out(name, SCALE_NAMES[candidate + MAX_OUTPUT_SCALE])) scale = candidate;
  }

  IrInstruction& instruction = add(opcode_named(name), lanes, {});
  // The block before the current one is the footer that the last closed region left.
  if (instruction.is_phi()) current_block().prev()->append(instruction);
  instruction.saturate = saturate;
  instruction.output_scale = static_cast<int8_t>(scale);
  if (pinned) unit().pin(instruction);

  const auto over = std::find(words.begin(), words.end(), "over");
  // Source 1 is the fourth word. Without `over` the search gives the end, so the loop takes the
  // remaining words.
  for (int k = 1; words.begin() + 2 + k != over; ++k) {
    instruction.set_source(k, operand(words[2 + k]));
    narrow_source_swizzle(instruction, k);
  }
  if (over != words.end()) {
    IrInstruction& below = value(over[1]);
    // The value below supplies lanes outside the mask: for a write of z, those asked for are x, y
    // and w.
    instruction.set_merge_source({below, Swizzle::identity_on(channels_written_in_chain(&below, ~lanes))});
  }
  // Entered last, so that an instruction may read the earlier value of the name that it redefines.
  values_[words[0]] = &instruction;
}

IrOperand WrittenUnit::operand(std::string text) const {
  const bool negate = take_out(text, "-"), absolute = take_out(text, "|") && take_out(text, "|");
  IrOperand result;
  // A literal has to begin with a digit: 0.5, not .5.
  if (std::isdigit(text[0])) {
    const Lanes lanes(take_tail(text, ':', "xyzw").c_str());
    result = float_literal(unit(), std::stof(text)).swizzled(Swizzle::identity_on(lanes));
  } else {
    char selectors[LANE_COUNT + 1] = {};
    const std::string names = take_tail(text, '.', "xyzw");
    // The last letter fills the remaining lanes: xy reads as xyyy.
    for (size_t lane = 0; lane < LANE_COUNT; ++lane) selectors[lane] = names[std::min(lane, names.size() - 1)];
    result = {value(text), Swizzle(selectors)};
  }
  // The absolute value comes first, so -|b| negates the magnitude.
  return (absolute ? result.abs() : result).negated_if(negate);
}

std::string WrittenUnit::summary() const {
  std::string text;
  for_each_instruction(unit(), [&](const IrInstruction& i) {
    if (is_declaration_category(i) || i.is_root()) return;
    // The scale stands before _sat, and both before the mask; stated outcomes must keep that
    // order.
    text += (text.empty() ? "" : " ") + name_of(i.opcode()) + SCALE_NAMES[i.output_scale + MAX_OUTPUT_SCALE];
    if (i.saturate) text += "_sat";
    if (!i.written_lanes().full()) text += '.';
    for (int lane : i.written_lanes().full() ? Lanes() : i.written_lanes()) text += "xyzw"[lane];
    if (i.is_partial_write()) text += '+';
  });
  return text;
}

void WrittenUnit::expect_outcomes(const Rewrite& rewrite, std::initializer_list<RewriteCase> cases) {
  for (const RewriteCase& test : cases) {
    SCOPED_TRACE(test.program);
    write(test.program);
    // Taken now, because the rewrite changes the unit in place.
    const std::string before = summary();
    const std::string complaint = check_rewrite([&] {
      rewrite(unit());
      // Instructions that the rewrite left unread must not show in the summary. A case with a null
      // outcome therefore needs a program without dead code of its own.
      eliminate_dead_code(unit());
    });
    EXPECT_TRUE(complaint.empty()) << complaint;
    EXPECT_EQ(summary(), test.outcome ? test.outcome : before);
  }
}

}  // namespace tessu::test
