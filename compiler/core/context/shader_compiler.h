// What every pass can reach: the memory, the options, the target, the request and the result, and the way out.
// It outlives compiles, and carries nothing from one attempt to the next but the retry strategy.
#pragma once

#include "compiler/core/context/compiler_settings.h"
#include "compiler/core/context/retry_strategy.h"
#include "compiler/core/opcodes/opcode_info.h"
#include "compiler/core/support/arena.h"
#include "compiler/core/target/target_description.h"
#include "compiler/include/compile_request.h"
#include "compiler/include/compile_result.h"

namespace tessu::compiler {

class ShaderUnit;

class ShaderCompiler {
 public:
  // Takes no memory. It can compile once a target has been made for it.
  explicit ShaderCompiler(const CompilerHostRecord& host);
  ~ShaderCompiler() { release_compiler_resources(); }

  // Starts afresh from the default options, the request's flags and an empty result. Only `retry` is kept.
  void begin_attempt(const CompileRequest& request, CompileResult& result, ShaderKind kind);
  void release_compiler_resources();

  // Runs work that may abort, and answers the code that it aborted with. Calls do not nest.
  template <typename Work>
  ErrorCode run_recoverably(Work&& work) {
    return recovery_.run(work);
  }
  [[noreturn]] void abort(ErrorCode code) { recovery_.unwind(code); }

  TargetDescription& target() const { return *target_; }
  void set_target(TargetDescription& target) { target_ = &target; }
  const CompileRequest& request() const { return *request_; }
  CompileResult& result() const { return *result_; }

  bool option_enabled(Option option) const { return settings.options.test(option) && target_->features.test(option); }
  // Whether rules must keep infinities, NaNs and signed zeros as they are.
  bool target_strict_mode() const {
    return target_->traits.is_strict_target && !option_enabled(Option::IGNORE_STRICTNESS);
  }

 private:
  RecoveryPoint recovery_;
  HostAllocator host_;
  TargetDescription* target_ = nullptr;
  const CompileRequest* request_ = nullptr;
  CompileResult* result_ = nullptr;

 public:
  Arena unit_arena{host_};     // Holds the unit's blocks, instructions and registers.
  Arena scratch_arena{host_};  // The pipeline releases it between passes.

  CompilerSettings settings;
  CompilerLimits limits;
  RetryStrategy retry;
  int largest_spill_count = 0;  // the most values that one round of allocation has marked for spilling
  OpcodeTable opcodes;
  ShaderUnit* unit = nullptr;
  // Two stages share one register space and one result. The public interface submits one program at a time.
  bool compiles_stage_pair = false;
};

}  // namespace tessu::compiler
