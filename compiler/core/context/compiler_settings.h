// What steers one attempt besides the tokens. All of it starts from the defaults each time, then takes the host's
// flags.
#pragma once

#include <climits>

#include "compiler/core/target/option.h"
#include "compiler/include/host_flags.h"

namespace tessu::compiler {

// A transformation whose count in the unit has reached its limit is not done again. Lowering one bisects a miscompile.
struct CompilerLimits {
  static constexpr int UNLIMITED = INT_MAX;

  int move_fold_limit = UNLIMITED;
  int phi_replacement_limit = UNLIMITED;
  int rewrite_limit = UNLIMITED;  // Of value numbering and the simplifier together.
  int substitution_limit = UNLIMITED;
  int move_propagation_limit = UNLIMITED;
  int merge_limit = UNLIMITED;
  int phi_removal_limit = UNLIMITED;
  int select_rewrite_budget = UNLIMITED;
  int def_use_unroll_limit = UNLIMITED;
  int split_limit = UNLIMITED;
  int copy_pass_limit = UNLIMITED;
  int removed_copy_limit = UNLIMITED;
  int allocation_attempt_limit = 64;
  int max_compile_attempts = 32;
  int chain_length_limit = 4;  // Chains of at least this length are rebalanced.
};

// How hard the compiler tries to be rid of branches.
enum class CompileMode : uint8_t { MODE_0, DEFAULT, MODE_2, NO_CODE_SINKING };

struct CompilerSettings {
  void apply_host_flags(const HostFlags& flags);

  OptionSet options = default_options();
  CompileMode compile_mode = CompileMode::DEFAULT;
  bool skip_register_allocation = false;  // Register numbers are emitted as they stand.
};

}  // namespace tessu::compiler
