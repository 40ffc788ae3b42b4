// Owning pointers to blocks of the memory library. The makers give null when memory has run out.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "platform/include/muro.h"

namespace tessu::fft {

struct MuDelete {
  template <typename T>
  void operator()(T* object) const {
    object->~T();
    mu_free(object);
  }
};

struct MuFree {
  void operator()(void* block) const { mu_free(block); }
};

template <typename T>
using MuPtr = std::unique_ptr<T, MuDelete>;

// Runs no destructors: the elements must own nothing when the array goes.
template <typename T>
using MuArray = std::unique_ptr<T[], MuFree>;

template <typename T>
MuPtr<T> make_mu() {
  void* block = mu_malloc(sizeof(T));
  return MuPtr<T>(block != nullptr ? new (block) T() : nullptr);
}

template <typename T>
MuArray<T> make_mu_array(size_t count) {
  MuArray<T> array(static_cast<T*>(mu_calloc(count, sizeof(T))));
  if (array) std::uninitialized_default_construct_n(array.get(), count);
  return array;
}

}  // namespace tessu::fft
