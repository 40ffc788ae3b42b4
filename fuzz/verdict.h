#pragma once

#include <cstdlib>
#include <iostream>
#include <string>

namespace tessu::test {

// libFuzzer keeps the input of a run that dies.
inline void die_on(const std::string& complaint) {
  if (complaint.empty()) return;
  std::cerr << complaint;
  std::abort();
}

}  // namespace tessu::test
