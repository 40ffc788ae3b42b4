// The relation that a compare, a select, a kill or a branch tests. One-source forms compare with zero.
#pragma once

#include <cstdint>

namespace tessu::compiler {

enum class CompareKind : uint8_t {
  EQUAL = 0,
  NOT_EQUAL = 1,
  GREATER = 2,
  GREATER_EQUAL = 3,
  LESS = 4,
  LESS_EQUAL = 5,
  INT_EQUAL = 6,
  INT_NOT_EQUAL = 7,
  NONE = 8,
};

constexpr bool is_integer_kind(CompareKind kind) {
  return kind == CompareKind::INT_EQUAL || kind == CompareKind::INT_NOT_EQUAL;
}

template <typename T>
constexpr bool evaluate_compare(CompareKind kind, T a, T b) {
  switch (kind) {
    case CompareKind::EQUAL:
    case CompareKind::INT_EQUAL: return a == b;
    case CompareKind::NOT_EQUAL:
    case CompareKind::INT_NOT_EQUAL: return a != b;
    case CompareKind::GREATER: return a > b;
    case CompareKind::GREATER_EQUAL: return a >= b;
    case CompareKind::LESS: return a < b;
    case CompareKind::LESS_EQUAL: return a <= b;
    case CompareKind::NONE: break;
  }
  return false;
}

// a kind b  <=>  not (a inverse(kind) b), where neither is a NaN
constexpr CompareKind inverse(CompareKind kind) {
  using K = CompareKind;
  constexpr K INVERSES[] = {K::NOT_EQUAL, K::EQUAL,         K::LESS_EQUAL, K::LESS, K::GREATER_EQUAL,
                            K::GREATER,   K::INT_NOT_EQUAL, K::INT_EQUAL,  K::NONE};
  return INVERSES[static_cast<int>(kind)];
}

// a kind b  <=>  b mirrored(kind) a
constexpr CompareKind mirrored(CompareKind kind) {
  using K = CompareKind;
  constexpr K MIRRORS[] = {K::EQUAL,         K::NOT_EQUAL, K::LESS,          K::LESS_EQUAL, K::GREATER,
                           K::GREATER_EQUAL, K::INT_EQUAL, K::INT_NOT_EQUAL, K::NONE};
  return MIRRORS[static_cast<int>(kind)];
}

}  // namespace tessu::compiler
