// Compiles the programs of a state as the driver does, through the public interface, but on a host that keeps count.
#pragma once

#include "compiler/include/compiler.h"
#include "tests/models/compiler/compile_records.h"
#include "tests/models/compiler/test_host.h"
#include "tests/models/generated/generated_programs.h"

namespace tessu::test {

class StateCompiler {
 public:
  explicit StateCompiler(const StateDescription& state);
  ~StateCompiler();

  // Either may be repeated. The vertex program is linked to the pixel program, which must have been compiled.
  [[nodiscard]] CompileStatus compile(ShaderKind kind);
  const CompileResult& result(ShaderKind kind) const { return (kind == ShaderKind::PIXEL ? pixel_ : vertex_).result; }

  TestHost host;

 private:
  GeneratedPrograms programs_;
  CompileRecords pixel_;
  CompileRecords vertex_;
  CompilerHandle* handle_;
};

}  // namespace tessu::test
