/*
 * Defines the compiler's entry points, and the render library's query for constant registers, on
 * top of one global script. A compile is counted, then fails or succeeds as the script says; a
 * success hands the request's tokens back as microcode. Pixel compiles report their inputs in the
 * result, and vertex compiles record the inputs they were asked to link to, so a test can compare
 * the two.
 */
#include "tests/fixedfunction/units/scripted_compiler.h"

#include <algorithm>

#include "platform/include/paintwren/programs.h"
#include "tests/models/tokens/program.h"

namespace tessu {

test::CompilerScript test::compiler_script;

struct CompilerHandle {};

namespace {

CompilerHandle the_handle;

// Appends at input_count, which must therefore start at zero. Diffuse followed by t0 gives colour
// 0 in register 0 and generic 0 in register 1; specular would be colour 1.
void list_inputs(const test::Program& program, PixelProgramInfo& pixel) {
  for (const test::Instruction& instruction : program.instructions) {
    if (instruction.opcode != il::Opcode::DECLARE_PIXEL_INPUT) continue;
    const test::Operand& input = *instruction.destination;
    const bool is_colour = input.type != il::RegisterType::INTERPOLANT;
    const int index = is_colour ? input.type == il::RegisterType::SPECULAR : input.number;
    pixel.inputs[pixel.input_count] = {is_colour ? LinkageUsage::COLOUR : LinkageUsage::GENERIC,
                                       static_cast<int8_t>(index), static_cast<int8_t>(pixel.input_count)};
    ++pixel.input_count;
  }
}

}  // namespace

void pw_gpushader_supportedvalues(PwShaderType, uint32_t*, uint32_t* constant_registers, uint32_t*) {
  *constant_registers = test::compiler_script.constant_registers;
}

CompilerHandle* compiler_create(const CompilerHostRecord*, const void*, uint32_t) { return &the_handle; }
CompileStatus compiler_destroy(CompilerHandle*) { return CompileStatus::OK; }

CompileStatus compiler_compile(CompilerHandle*, const CompileRequest& request, CompileResult& result) {
  test::CompilerScript& script = test::compiler_script;
  ++script.compile_count;
  // Failed compiles are already counted by now. A negative count only moves further from zero, so
  // it never runs out.
  if (script.successes_left == 0) return script.failure;
  --script.successes_left;

  const test::Program program = test::decode_program({request.tokens, request.tokens + request.token_capacity}).value();
  const test::Tokens tokens = test::encode_program(program);
  std::copy(tokens.begin(), tokens.end(), result.program_words);
  result.program_size = tokens.size() * sizeof(il::Token);
  result.literal_constants().count = 1;

  const CompileLinkInfo& link = *request.link_info;
  // The kind is read from the result, so the caller must set it beforehand.
  if (result.shader_kind == ShaderKind::PIXEL) {
    list_inputs(program, result.pixel);
  } else {
    script.linked_inputs.assign(link.pixel_inputs, link.pixel_inputs + link.pixel_input_count);
  }
  return CompileStatus::OK;
}

}  // namespace tessu
