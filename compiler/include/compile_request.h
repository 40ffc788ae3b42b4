// One program to compile, and what the compiler may assume and use while it does. The compiler only reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/include/fixed_bit_set.h"
#include "compiler/include/host_flags.h"
#include "compiler/include/linkage.h"
#include "compiler/include/shader_kind.h"

namespace tessu {

// The value of the integer constant register whose number is the entry's place in its list.
struct RequestVectorConstant {
  uint32_t values[4];
};

// The value of the float constant register `key`.
struct RequestLiteral {
  uint16_t key;
  uint16_t second_key;
  uint32_t values[4];
};

// Constants whose values are known at compile time: one list for the stages that process vertices, one for the others.
template <typename Entry>
struct RequestConstants {
  enum Group { VERTEX_GROUP, PIXEL_GROUP, GROUP_COUNT = 4 };

  struct List {
    const Entry* entries;
    uint32_t count;

    const Entry* begin() const { return entries; }
    const Entry* end() const { return entries + count; }
  };

  List of(ShaderKind kind) const {
    const Group group = processes_vertices(kind) ? VERTEX_GROUP : PIXEL_GROUP;
    return {entries[group], counts[group]};
  }

  const Entry* entries[GROUP_COUNT];
  uint32_t counts[GROUP_COUNT];
};

struct CompileRequest {
  RequestConstants<RequestVectorConstant> vector_constants;
  RequestConstants<uint32_t> bool_constants;
  RequestConstants<RequestLiteral> literals;
  FixedBitSet<128> literal_registers;  // A fetch from one of these resources reads as zero.
  const CompileLinkInfo* link_info;    // May be null.
  const uint32_t* tokens;              // The program ends at its end token.
  uint32_t token_capacity;             // The size of the caller's buffer, in tokens; 0 leaves it unbounded.
  HostFlags host_flags;

  // The constant registers that the compiler may take for its own literals.
  ConstantRegisterSet free_float_constants;
  ConstantRegisterSet free_int_constants;
  ConstantRegisterSet free_bool_constants;
  uint32_t reserved;
};

static_assert(sizeof(RequestVectorConstant) == 16 && sizeof(RequestLiteral) == 20);
#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(CompileRequest) == 232);
static_assert(offsetof(CompileRequest, bool_constants) == 32 && offsetof(CompileRequest, literals) == 64);
static_assert(offsetof(CompileRequest, literal_registers) == 96 && offsetof(CompileRequest, link_info) == 112);
static_assert(offsetof(CompileRequest, tokens) == 116 && offsetof(CompileRequest, host_flags) == 124);
static_assert(offsetof(CompileRequest, free_float_constants) == 132);
static_assert(offsetof(CompileRequest, free_bool_constants) == 196);
#endif

}  // namespace tessu
