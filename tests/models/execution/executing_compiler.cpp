/*
 * Compiles a token program, executes the microcode and compares the outcome with the results
 * recorded in the trials. An empty string means agreement, and other text is a complaint with
 * listings attached. When the values differ, check is asked whether an earlier pass had already
 * gone wrong. Random programs take the same path through judge_random, and a failing seed gets a
 * command to repeat it.
 */
#include "tests/models/execution/executing_compiler.h"

#include <algorithm>

#include "tests/models/tokens/assembler.h"
#include "tests/models/tokens/printer.h"

namespace tessu::test {

using compiler::ErrorCode;

// A killed run counts as whole even if it wrote neither a position nor a colour.
bool is_whole(const Results& results) {
  const auto& outputs = results.outputs;
  return outputs.count({Slot::Usage::POSITION}) || outputs.count({Slot::Usage::PIXEL_COLOUR}) || results.killed;
}

std::string compare_execution(const CompileResult& compiled, const std::vector<Trial>& trials,
                              const CompileResult* pixel) {
  using host::gpu::Company;
  for (const Trial& trial : trials) {
    // ALONE comes first, so a fault that shows there is reported without mention of other threads.
    // Running out of steps is passed over only among others; alone, the run goes on to the checks
    // below.
    for (const Company company : {Company::ALONE, Company::OTHERS_RUN_ON}) {
      const Execution execution = execute(compiled, trial.environment, pixel, company);
      // Among others, a thread waits out the counts of the loops that it left, which the program may set beyond what
      // any run can take: such a run stops without showing anything of the compile.
      if (company == Company::OTHERS_RUN_ON && execution.out_of_steps) continue;
      const std::string among = company == Company::ALONE ? "" : ", among threads that run on,";
      if (!execution.error.empty()) return "the microcode" + among + " does not run\n" + execution.error + "\n";
      const std::string complaint = differences(observable(trial.results, pixel), execution.results);
      if (!complaint.empty()) return "the microcode" + among + " gives other values\n" + complaint;
    }
  }
  return "";
}

std::string ExecutingCompiler::check_execution(std::string_view text) { return check_execution(assemble(text)); }

std::string ExecutingCompiler::check_execution(const Tokens& tokens, const std::vector<Trial>& trials,
                                               const CompileResult* pixel) {
  // With no trials compare_execution would run nothing and report agreement, so an empty list is
  // itself a complaint.
  if (trials.empty()) return "no reliable run\n" + print_tokens(tokens);

  if (pixel) link_to(*pixel);
  const ErrorCode error = compile(tokens);
  std::string complaint = error == ErrorCode::NONE
                              ? compare_execution(result, trials, pixel)
                              : "the compile ends with error " + std::to_string(number_of(error)) + "\n";
  if (!complaint.empty()) {
    complaint += print_tokens(tokens) + "\n" + listing() + "\n" + (error == ErrorCode::NONE ? microcode() : "");
  }
  // link_info outlives this call, so the mode is put back before either return. Otherwise a later
  // compile without a pixel program would still be linked to this one.
  if (pixel) link_info.mode = LinkMode::UNLINKED;
  // A failed compile is reported as it stands; only wrong values are traced back to an earlier
  // pass.
  if (complaint.empty() || error != ErrorCode::NONE) return complaint;

  const std::string earlier = check(tokens, LAST_EVALUATED_PASS);
  // Only an answer that begins with these words replaces the complaint about the microcode. Any
  // other answer, an empty one included, leaves that complaint in place.
  return earlier.rfind("wrong after", 0) == 0 ? earlier : complaint;
}

std::string ExecutingCompiler::check_random_execution(Seeds seeds, ProgramKnobs knobs) {
  const std::string complaint = judge_random(seeds.first, seeds.count, knobs, [&](const Tokens& tokens) {
    // Shrinking must not end at a program that fails because it leaves its main output undefined.
    const std::vector<Trial> trials = draw_trials(tokens);
    // This holds for an empty list too, which check_execution then reports as having no reliable
    // run.
    const bool are_whole =
        std::all_of(trials.begin(), trials.end(), [](const Trial& trial) { return is_whole(trial.results); });
    return are_whole ? check_execution(tokens, trials) : "no main output\n" + print_tokens(tokens);
  });
  const std::string lead = "seed ";
  if (complaint.rfind(lead, 0) != 0) return complaint;
  // For a complaint that begins "seed 42:", the lead's five characters are skipped and stoull
  // stops at the colon, giving 42.
  return complaint + command_to_repeat(std::stoull(complaint.substr(lead.size())));
}

}  // namespace tessu::test
