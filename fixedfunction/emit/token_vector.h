// The growable array that a generated program is written into.
#pragma once

#include <cstdint>

#include "compiler/include/il/tokens.h"
#include "fixedfunction/support/mu_memory.h"

namespace tessu::fft {

class TokenVector {
 public:
  static constexpr uint32_t GROWTH = 128;

  // False when there is no memory; the vector is then as it was.
  [[nodiscard]] bool push_token(il::Token token);

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  const il::Token* begin() const { return items_.get(); }
  const il::Token* end() const { return begin() + count_; }

 private:
  bool grow();

  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  MuArray<il::Token> items_;
};

}  // namespace tessu::fft
