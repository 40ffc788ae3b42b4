// The register files that an operand can name, and what is true of every register of a file.
#pragma once

#include <cstdint>

#include "compiler/core/support/range.h"
#include "compiler/include/bits.h"

namespace tessu::compiler {

enum class RegisterFile : uint8_t {
#define REGISTER_FILE(enumerator, number, ...) enumerator = (number),
#include "compiler/core/operands/register_files.def"
};

// What making a register of the file sets in motion.
enum class RegisterClass : uint8_t {
  NONE,
  CONSTANT,
  VX,
  TEMP,
  SR,
  THREAD_ID,
  EXPORT,
  INPUT,
  PHYSICAL,
  GENERIC,
  SYSTEM_VALUE,
  PRIM,
  GS_INSTANCE_ID,
  DOMAIN,
  OCP_ID,
  RESOURCE_INDEX,
  LOOP,
  ADDRESS,
  ICB,
  MEMORY,
  LOOP_RELATIVE,
};

// How a read reaches the constant store; one hardware word can mix only some of these.
enum class ConstantClass : uint8_t { NONE = 0, DRIVER = 1, LITERAL = 2, BY_LOOP = 3, BY_ADDRESS = 4 };

// What an indexed file stands for, and what indexes it.
enum class IndexKind : uint16_t {
  NONE = 0,
  OUTPUT_BY_LOOP = 0x101,
  OUTPUT_BY_ADDRESS = 0x102,
  INPUT_BY_LOOP = 0x201,
  TEMPORARY_BY_LOOP = 0x301,
  TEMPORARY_BY_ADDRESS = 0x302,
  CONSTANT_BY_LOOP = 0x401,
  CONSTANT_BY_ADDRESS = 0x402,
  SHARED_BY_ADDRESS = 0x502,
  ADDRESS = 0x600,
};

constexpr bool is_indexed_by_loop(IndexKind kind) { return (number_of(kind) & 0xf) == 1; }
constexpr bool is_indexed_by_address(IndexKind kind) { return (number_of(kind) & 0xf) == 2; }

struct RegisterFileInfo {
  enum Trait : uint16_t {
    PLAIN = 0,
    VARYING = 0x1,  // differs from thread to thread
    INTERFACE = 0x2,
    DRIVER_CONSTANT = 0x10,
    UNIFORM = 0x40,
    CONSTANT = 0x80,  // read from the constant store
    STAGE_INPUT = 0x100,
    SWIZZLABLE = 0x200,  // its readers may be pointed at another register that holds the same values
    COLOUR = 0x400,
    COORDINATE = 0x800,
  };

  const char* name;
  RegisterClass register_class;
  ConstantClass constant_class;
  IndexKind index_kind;
  uint16_t traits;

  static const RegisterFileInfo TABLE[];
};

inline const RegisterFileInfo& regfile_info(RegisterFile file) { return RegisterFileInfo::TABLE[number_of(file)]; }
inline bool regfile_has(RegisterFile file, RegisterFileInfo::Trait trait) {
  return (regfile_info(file).traits & trait) != 0;
}

inline bool regfile_is_varying(RegisterFile file) { return regfile_has(file, RegisterFileInfo::VARYING); }
inline bool regfile_is_uniform(RegisterFile file) { return regfile_has(file, RegisterFileInfo::UNIFORM); }
inline bool regfile_is_constant(RegisterFile file) { return regfile_has(file, RegisterFileInfo::CONSTANT); }
inline bool regfile_is_stage_input(RegisterFile file) { return regfile_has(file, RegisterFileInfo::STAGE_INPUT); }
inline bool regfile_is_swizzlable(RegisterFile file) { return regfile_has(file, RegisterFileInfo::SWIZZLABLE); }
inline bool regfile_varying_or_c(RegisterFile file) {
  return regfile_is_varying(file) || regfile_has(file, RegisterFileInfo::DRIVER_CONSTANT);
}
inline ConstantClass regfile_const_class(RegisterFile file) { return regfile_info(file).constant_class; }
inline IndexKind regfile_index_kind(RegisterFile file) { return regfile_info(file).index_kind; }

// All colour interpolants count as INC0, and all other interpolants as INTEX.
inline RegisterFile canonical_register_file(RegisterFile file) {
  if (regfile_has(file, RegisterFileInfo::COLOUR)) return RegisterFile::INC0;
  return regfile_has(file, RegisterFileInfo::COORDINATE) ? RegisterFile::INTEX : file;
}

constexpr bool is_position_group_file(RegisterFile file) {
  return is_one_of(file, RegisterFile::EP, RegisterFile::ES, RegisterFile::CLD, RegisterFile::CUD, RegisterFile::EF);
}

}  // namespace tessu::compiler
