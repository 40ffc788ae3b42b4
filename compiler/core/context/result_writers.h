// The ways in which passes record constants and resources in the compile result.
#pragma once

#include "compiler/core/operands/texture_dimension.h"
#include "compiler/include/compile_result.h"

namespace tessu::compiler {

class ShaderCompiler;

// Clears all that an earlier attempt may have written, and keeps what the caller lent and preset.
void reset_result(CompileResult& result, ShaderKind kind);

// A constant of the program's own goes into the vector of its register; one that the compiler made gets an entry.
enum class ConstantOwner : uint8_t { PROGRAM, COMPILER };

struct ConstantComponent {
  int register_number;
  int component;
};

// These answer false, and change nothing, when the caller's table is full or missing.
bool result_put_float_constant(CompileResult& result, ConstantComponent where, uint32_t bits, ConstantOwner owner);
bool result_put_int_constant(CompileResult& result, ConstantComponent where, uint32_t value, ConstantOwner owner);
bool result_put_bool_constant(CompileResult& result, ConstantComponent where, bool value, ConstantOwner owner);
bool result_append_constant_reference(CompileResult& result, ConstantComponent where, ConstantKind code, int argument);
// For the caller to complete; null when there is no room.
ResultConstantEntry* result_append_int_entry(CompileResult& result, ConstantComponent where, ConstantKind kind);

inline void mark_float_constant_used(CompileResult& result, int number) { result.constants_used.floats.set(number); }
inline void mark_int_constant_used(CompileResult& result, int number) { result.constants_used.integers.set(number); }
inline void mark_bool_constant_used(CompileResult& result, int number) { result.constants_used.booleans.set(number); }
void result_mark_power_constant(CompileResult& result, int number);

// These record nothing for a pair of stages, whose resources the host lays out itself.
void mark_resource_used(ShaderCompiler& compiler, int resource);
void mark_sampler_used(ShaderCompiler& compiler, int sampler);
void mark_constant_buffer_used(ShaderCompiler& compiler, int buffer);
void mark_resource_kind_used(ShaderCompiler& compiler, TextureDimension kind, int resource);
void count_resource_use(ShaderCompiler& compiler, int resource);
void mark_resource_channel_used(ShaderCompiler& compiler, int channel, int resource);

inline void mark_resource_output_use(CompileResult& result, int resource) {
  result.resource_flow.feeding_alpha.set(resource);
}

}  // namespace tessu::compiler
