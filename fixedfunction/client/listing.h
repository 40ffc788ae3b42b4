// Listings of programs, for debugging. The driver carries no disassembler: it prints the banners, and whoever wants
// the text between them supplies the hooks.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "compiler/include/compiler.h"
#include "fixedfunction/emit/token_vector.h"

namespace tessu::fft {

// A hook may be null.
struct ListingHooks {
  using Print = void (*)(const char* prefix, const char* format, va_list arguments);

  void (*list_source)(const il::Token* tokens, size_t size_in_bytes, Print print) = nullptr;
  void (*list_hardware)(CompilerHandle* compiler, const CompileResult& result, Print print) = nullptr;
};

// The source is listed to the standard output, the microcode to the debugger.
void dump_source_program(const ListingHooks& hooks, const TokenVector& tokens);
void dump_hardware_program(const ListingHooks& hooks, CompilerHandle* compiler, const CompileResult& result);

}  // namespace tessu::fft
