// The register numbers from first to last.
#pragma once

#include <climits>

#include "compiler/core/support/range.h"

namespace tessu::compiler {

struct RegisterRange {
  int first = INT_MAX;
  int last = -1;

  bool empty() const { return first > last; }
  void include(int low, int high) {
    first = min(first, low);
    last = max(last, high);
  }
  void include(int number) { include(number, number); }
};

}  // namespace tessu::compiler
