// A live compiler for one test, on the test host and the test target. Hold one, or derive a fixture from it.
//
//   TestCompiler test;                                  TestCompiler test;
//   test.enable(Option::SWIZZLED_MATCHES);              test.after_pass = [](Pass pass, ShaderUnit& unit) { ... };
//   ShaderUnit& unit = test.new_unit();                 test.compile_until(Pass::BUILD_SSA, tokens);
//   ... build by hand ...                               ... look at test.unit() ...
//   test.run([&] { some_pass(unit); });                 test.compile(tokens);  ... look at test.result ...
#pragma once

#include <functional>
#include <memory>

#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/pipeline/pipeline.h"
#include "tests/models/compiler/compile_records.h"
#include "tests/models/compiler/test_host.h"
#include "tests/models/compiler/test_target.h"

namespace tessu::test {

const char* pass_name(compiler::Pass pass);

class TestCompiler : public CompileRecords, private compiler::PipelineObserver {
 public:
  virtual ~TestCompiler() = default;

  compiler::ShaderCompiler& shader_compiler() { return compiler_; }
  compiler::ShaderUnit& unit() const { return *compiler_.unit; }
  TestTarget& target() const { return *target_; }

  // Puts a new target of a class derived from TestTarget in the place of the old one.
  template <typename Target>
  Target& use_target() {
    target_ = std::make_unique<Target>(compiler_);
    return static_cast<Target&>(*target_);
  }

  // These hold from now on, whatever the defaults, the host's flags and the target's features say.
  void enable(compiler::Option option);
  void disable(compiler::Option option);

  // An empty unit, in the place of the last one. Set the target up first.
  compiler::ShaderUnit& new_unit(ShaderKind kind = ShaderKind::PIXEL);

  // Answers the code that the work aborted with. An abort skips destructors, so the work should own nothing.
  template <typename Work>
  compiler::ErrorCode run(Work&& work) {
    return compiler_.run_recoverably(work);
  }

  // With retries. The last attempt's unit stays until the next compile.
  compiler::ErrorCode compile(std::vector<uint32_t> tokens);
  compiler::ErrorCode compile_until(compiler::Pass last, std::vector<uint32_t> tokens);

  TestHost host;
  std::function<void(compiler::ShaderCompiler&)> before_attempt;  // To change limits and settings.
  std::function<void(compiler::Pass, compiler::ShaderUnit&)> after_pass;

 private:
  void attempt_started(compiler::ShaderCompiler& compiler) override;
  void pass_finished(compiler::Pass pass, compiler::ShaderUnit& unit) override;
  void apply_options();

  compiler::ShaderCompiler compiler_{host.record()};
  std::unique_ptr<TestTarget> target_ = std::make_unique<TestTarget>(compiler_);
  compiler::OptionSet enabled_;
  compiler::OptionSet disabled_;
};

}  // namespace tessu::test
