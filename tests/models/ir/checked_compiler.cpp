/*
 * Compiles programs and compares the compiler's intermediate representation with a reference run
 * after the passes. The reference results come from interpreting the tokens in random
 * environments, or, for a single rewrite, from evaluating the unit before it. After a pass the
 * unit is verified and then evaluated in the same environments, and the first difference names the
 * guilty pass. Random programs go through the same check, and a failing one is shrunk while its
 * verdict stays the same. An empty string means that nothing was found wrong.
 */
#include "tests/models/ir/checked_compiler.h"

#include "tests/models/ir/evaluator.h"
#include "tests/models/ir/printer.h"
#include "tests/models/ir/verifier.h"
#include "tests/models/tokens/assembler.h"
#include "tests/models/tokens/printer.h"
#include "tests/models/tokens/shrinker.h"

namespace tessu::test {
namespace {

using compiler::ErrorCode;
using compiler::Pass;

constexpr size_t TRIALS = 4;
// Draws exceed trials because a draw whose run is unreliable or writes an undefined value is
// thrown away.
constexpr int DRAWS = 16;
constexpr uint64_t TRIAL_SEED = 1;
constexpr int MOST_UNRELIABLE_PERCENT = 20;

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::string CheckedCompiler::check(std::string_view text, Pass last) { return check(assemble(text), last); }

// The trials are drawn before compiling, since they are what the passes are held against. Without
// one there is nothing to compare, so that is reported as a failure of its own.
std::string CheckedCompiler::check(const Tokens& tokens, Pass last) {
  const std::vector<Trial> trials = draw_trials(tokens);
  if (trials.empty()) {
    Random random(TRIAL_SEED);
    const Interpretation run = interpret(tokens, Environment::random(random));
    return "no reliable run: " + run.error + run.doubt + "\n" + print_tokens(tokens);
  }

  // The listings cost more than the checks, so they are made in a second compile, when the guilty pass is known.
  std::string complaint, before, after;
  Pass guilty = last;
  // The hook is replaced for both compiles, so the caller's own is kept here and put back before
  // the verdict is made.
  const auto callers_hook = after_pass;
  after_pass = [&](Pass pass, compiler::ShaderUnit& current) {
    if (callers_hook) callers_hook(pass, current);
    // Once a complaint is set it must not be overwritten, or a later pass would take the blame.
    if (!complaint.empty() || pass > LAST_EVALUATED_PASS) return;
    complaint = inspect(trials);
    if (complaint.empty()) return;
    guilty = pass;
    // Ends the compile at the guilty pass. The error code this causes is not reported, because the
    // complaint is looked at first below.
    current.abort(ErrorCode::MALFORMED_PROGRAM);
  };
  const ErrorCode error = compile_until(last, tokens);

  if (!complaint.empty()) {
    // Each pass moves the last listing into before and stores its own in after. As the compile
    // stops at the guilty pass, the two end up on either side of it; before stays empty if that
    // pass is the first.
    after_pass = [&](Pass, compiler::ShaderUnit&) { before = std::exchange(after, listing()); };
    compile_until(guilty, tokens);
  }
  after_pass = callers_hook;

  if (!complaint.empty()) {
    return std::string("wrong after ") + pass_name(guilty) + "\n" + complaint + "\n" + print_tokens(tokens) +
           "\nbefore:\n" + before + "\nafter:\n" + after;
  }
  return error == ErrorCode::NONE
             ? ""
             : "the compile ends with error " + std::to_string(number_of(error)) + "\n" + print_tokens(tokens);
}

std::string CheckedCompiler::check_random(uint64_t first_seed, int count, ProgramKnobs knobs, Pass last) {
  return judge_random(first_seed, count, knobs, [&](const Tokens& tokens) { return check(tokens, last); });
}

// Stops at the first seed with a real failure. The judge must give the same answer for the same
// tokens, as it is asked again while shrinking and for the final text.
std::string CheckedCompiler::judge_random(uint64_t first_seed, int count, ProgramKnobs knobs,
                                          const std::function<std::string(const Tokens&)>& judge) {
  int unreliable = 0;
  for (uint64_t seed = first_seed; seed < first_seed + count; ++seed) {
    knobs.type = seed % 2 == 0 ? il::ShaderType::VERTEX : il::ShaderType::PIXEL;
    const Tokens tokens = random_program(seed, knobs);
    const std::string verdict = first_line(judge(tokens));
    if (verdict.empty()) continue;
    // Having no trials is a property of the program, not a failure of the compiler, so it is
    // counted and not shrunk.
    if (draw_trials(tokens).empty()) {
      ++unreliable;
      continue;
    }
    // Comparing first lines keeps the shrinker on the same failure, such as the same guilty pass,
    // while the details below that line may change.
    const Tokens smallest =
        shrink(tokens, [&](const Tokens& candidate) { return first_line(judge(candidate)) == verdict; });
    return "seed " + std::to_string(seed) + ", shrunk: " + judge(smallest);
  }
  // The extra one keeps small counts from failing on a single program: 3 programs may have 1
  // without a reliable run, and 50 may have 11.
  return unreliable <= 1 + count * MOST_UNRELIABLE_PERCENT / 100
             ? ""
             : std::to_string(unreliable) + " programs have no reliable run";
}

// Works on the unit as it stands, with no tokens to interpret, so its own results before the
// rewrite are the reference. The unit must therefore verify and evaluate without error first.
std::string CheckedCompiler::check_rewrite(const std::function<void()>& rewrite) {
  const std::string before = listing();
  std::string complaint = verify(unit());
  std::vector<Trial> trials;
  for (Random random(TRIAL_SEED); complaint.empty() && trials.size() < TRIALS;) {
    Environment environment = Environment::random(random);
    if (adjust_environment) adjust_environment(environment);
    const Evaluation evaluation = evaluate(unit(), environment);
    complaint = evaluation.error;
    trials.push_back({environment, evaluation.results});
  }
  if (!complaint.empty()) return "wrong before the rewrite\n" + complaint + "\n" + before;

  const ErrorCode error = run(rewrite);
  complaint = error == ErrorCode::NONE ? inspect(trials) : "error " + std::to_string(number_of(error));
  return complaint.empty()
             ? ""
             : "wrong after the rewrite\n" + complaint + "\nbefore:\n" + before + "\nafter:\n" + listing();
}

int CheckedCompiler::count(compiler::Opcode opcode) const {
  return count_if([&](const compiler::IrInstruction& instruction) { return instruction.is(opcode); });
}

int CheckedCompiler::count_if(const std::function<bool(const compiler::IrInstruction&)>& holds) const {
  int total = 0;
  for_each_instruction(unit(), [&](const compiler::IrInstruction& instruction) { total += holds(instruction); });
  return total;
}

int CheckedCompiler::count(compiler::BlockKind kind) const {
  int total = 0;
  for (const compiler::Block& block : unit().blocks()) total += block.kind() == kind;
  return total;
}

std::string CheckedCompiler::listing() const { return to_string(unit()); }

// The seed is fixed, so the same tokens yield the same trials on every call as long as
// adjust_environment acts alike. Tokens that do not decode give none, and fewer than TRIALS are
// accepted when the draws run out.
std::vector<Trial> CheckedCompiler::draw_trials(const Tokens& tokens) const {
  std::vector<Trial> trials;
  const std::optional<Program> program = decode_program(tokens);
  Random random(TRIAL_SEED);
  for (int draw = 0; program && draw < DRAWS && trials.size() < TRIALS; ++draw) {
    Environment environment = Environment::random(random);
    if (adjust_environment) adjust_environment(environment);
    Interpretation run = interpret(*program, environment);
    if (run.reliable() && !run.wrote_undefined) trials.push_back({std::move(environment), std::move(run.results)});
  }
  return trials;
}

// Verifies the structure first and evaluates only a unit that passes. The first complaint ends the
// search, so later trials are not run.
std::string CheckedCompiler::inspect(const std::vector<Trial>& trials) const {
  std::string complaint = verify(unit());
  for (size_t i = 0; i < trials.size() && complaint.empty(); ++i) {
    const Evaluation evaluation = evaluate(unit(), trials[i].environment);
    complaint = evaluation.error.empty() ? differences(trials[i].results, evaluation.results) : evaluation.error;
  }
  return complaint;
}

}  // namespace tessu::test
