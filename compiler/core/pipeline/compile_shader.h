// One compile: attempts, each from the tokens again, until the program fits or the retry strategy has nothing left.
#pragma once

#include "compiler/core/pipeline/pipeline.h"

namespace tessu::compiler {

// Answers the code of the last attempt, whose unit and memory stay until release_compiler_resources.
ErrorCode compile_shader(ShaderCompiler& compiler, const CompileRequest& request, CompileResult& result,
                         PipelineObserver* observer = nullptr);

}  // namespace tessu::compiler
