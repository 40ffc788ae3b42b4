/*
 * Frames a program's listing with a banner and a closing rule, which go to the debugger even when
 * there is no hook to print anything between them. A hook gets a print function to call for its
 * text, and that function decides where the text ends up.
 */
#include "fixedfunction/client/listing.h"

#include <cstring>

#include "fixedfunction/client/host_callbacks.h"
#include "platform/include/system.h"

namespace tessu::fft {
namespace {

constexpr char SOURCE_BANNER[] = "\n------------------------- Source Shader --------------------------------------\n";
constexpr char HARDWARE_BANNER[] = "\n---------------------------- Hardware ----------------------------------------\n";
constexpr char CLOSING_RULE[] =
    "\n--------------------------------------------------------------------------------\n\n";

void print_to_listing_file(const char* prefix, const char* format, va_list arguments) {
  const MessageLine line = format_message(prefix, format, arguments);
  // Only the text is written, without the zeros that fill up the rest of the line.
  sys_file_write(sys_standard_output(), line.data(), std::strlen(line.data()));
}

void print_to_debugger(const char* prefix, const char* format, va_list arguments) {
  // The prefix goes out by itself, so it takes none of the 255 characters that format_message has
  // for the message.
  sys_debug_output(prefix);
  sys_debug_output(format_message("", format, arguments).data());
}

}  // namespace

void dump_source_program(const ListingHooks& hooks, const TokenVector& tokens) {
  sys_debug_output(SOURCE_BANNER);
  if (hooks.list_source != nullptr) {
    // The hook wants a size in bytes, not a number of tokens.
    hooks.list_source(tokens.begin(), tokens.count() * sizeof(il::Token), print_to_listing_file);
  }
  sys_debug_output(CLOSING_RULE);
}

void dump_hardware_program(const ListingHooks& hooks, CompilerHandle* compiler, const CompileResult& result) {
  sys_debug_output(HARDWARE_BANNER);
  if (hooks.list_hardware != nullptr) hooks.list_hardware(compiler, result, print_to_debugger);
  sys_debug_output(CLOSING_RULE);
}

}  // namespace tessu::fft
