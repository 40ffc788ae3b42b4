/*
 * Appends tokens, enlarging the array by a fixed 128 whenever it is full.
 */
#include "fixedfunction/emit/token_vector.h"

#include <utility>

namespace tessu::fft {

bool TokenVector::push_token(il::Token token) {
  if (count_ == capacity_ && !grow()) return false;
  items_[count_++] = token;
  return true;
}

bool TokenVector::grow() {
  MuArray<il::Token> larger = make_mu_array<il::Token>(capacity_ + GROWTH);
  if (!larger) return false;
  if (count_ > 0) mu_memcpy(larger.get(), items_.get(), count_ * sizeof(il::Token));
  // The old array is replaced only after its tokens are copied, so a failed allocation loses
  // nothing.
  items_ = std::move(larger);
  capacity_ += GROWTH;
  return true;
}

}  // namespace tessu::fft
