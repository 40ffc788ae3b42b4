// The services that the driver offers the compiler: memory from the memory library, the debugger, and files.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>

#include "compiler/include/host_record.h"

namespace tessu::fft {

constexpr uint32_t VELKOR_CHIP_CODE = 50;

constexpr TargetKind compiler_target_kind(uint32_t chip_code) {
  return chip_code == VELKOR_CHIP_CODE ? TargetKind::VELKOR : TargetKind::NONE;
}

CompilerHostRecord client_host_record(void* user);

// The prefix, and as much of the formatted message as fits behind it.
using MessageLine = std::array<char, 256>;
MessageLine format_message(const char* prefix, const char* format, va_list arguments);

}  // namespace tessu::fft
