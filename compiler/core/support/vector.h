// A growable array in an arena. It takes no memory until its first element.
#pragma once

#include <cassert>

#include "compiler/core/support/arena.h"
#include "compiler/core/support/range.h"

namespace tessu::compiler {

template <typename T>
class Vector {
 public:
  explicit Vector(Arena& arena) : arena_(&arena) {}
  Vector(Arena& arena, int count, const T& value = T()) : arena_(&arena) { resize(count, value); }
  // A snapshot, for walking a vector that changes meanwhile.
  Vector(Arena& arena, const Vector& other) : arena_(&arena) { append(other); }
  Vector(Vector&& other) noexcept { *this = std::move(other); }
  Vector& operator=(Vector&& other) noexcept {
    arena_ = other.arena_;
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }
  Range<ReverseIterator<const T>> reversed() const { return {{end()}, {begin()}}; }

  T& operator[](int i) { return Span<T>{data_, count_}[i]; }
  const T& operator[](int i) const { return Span<const T>{data_, count_}[i]; }
  T& front() { return (*this)[0]; }
  T& back() { return (*this)[count_ - 1]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[count_ - 1]; }

  // With these two a vector is a side table, indexed by the id of an instruction or a block.
  T& at(int i) {
    if (i >= count_) resize(i + 1);
    return (*this)[i];
  }
  T get(int i) const { return i >= 0 && i < count_ ? data_[i] : T(); }

  int index_of(const T& value) const {
    for (int i = 0; i < count_; ++i) {
      if (data_[i] == value) return i;
    }
    return -1;
  }
  bool contains(const T& value) const { return index_of(value) >= 0; }

  T& push_back(T value) {
    reserve(count_ + 1);
    return *new (data_ + count_++) T(std::move(value));
  }
  bool push_unique(const T& value) {
    if (contains(value)) return false;
    push_back(value);
    return true;
  }
  void append(const Vector& other) {
    reserve(count_ + other.count_);
    for (const T& value : other) push_back(value);
  }
  void insert_at(int i, T value) {
    push_back(std::move(value));
    for (int k = count_ - 1; k > i; --k) std::swap(data_[k], data_[k - 1]);
  }

  T take_last() {
    assert(count_ > 0);
    return std::move(data_[--count_]);
  }
  void erase(int i) {
    assert(i >= 0 && i < count_);
    for (--count_; i < count_; ++i) data_[i] = std::move(data_[i + 1]);
  }
  // Of the first element that equals the value. Both answer whether there was one.
  bool remove(const T& value) {
    const int i = index_of(value);
    if (i >= 0) erase(i);
    return i >= 0;
  }
  // `times` of the elements that equal the value, the others keeping their order: which of the equals go is the
  // vector's choice, for one whose equals all stand for one thing. One is looked for from both ends at once and the
  // nearer end closes the gap, so that a long vector gives up its first or its last element at once; more leave in
  // one pass over the vector from the earliest of the last of them on.
  void remove_equals(const T& value, int times) {
    if (times == 1) {
      for (int front = 0, back = count_ - 1; front <= back; ++front, --back) {
        if (data_[back] == value) return erase(back);
        if (data_[front] == value) return erase_towards_front(front);
      }
      return;
    }
    int first = count_;
    for (int i = count_ - 1; i >= 0 && times > 0; --i) {
      if (data_[i] == value) {
        first = i;
        --times;
      }
    }
    int kept = first;
    for (int i = first; i < count_; ++i) {
      if (!(data_[i] == value)) data_[kept++] = std::move(data_[i]);
    }
    count_ = kept;
  }
  bool replace(const T& value, const T& replacement) {
    const int i = index_of(value);
    if (i >= 0) data_[i] = replacement;
    return i >= 0;
  }
  template <typename Predicate>
  void remove_if(Predicate unwanted) {
    int kept = 0;
    for (T& value : *this) {
      if (!unwanted(value)) std::swap(data_[kept++], value);
    }
    count_ = kept;
  }
  void clear() { count_ = 0; }

  void resize(int count, const T& value = T()) {
    reserve(count);
    for (int i = count_; i < count; ++i) new (data_ + i) T(value);
    count_ = count;
  }
  void reserve(int count) {
    if (count > capacity_) grow(max(count, max(2 * capacity_, 2)));
  }

  // Shell sort, which is not stable but is the same on every platform, as the standard library's sort is not.
  template <typename Less>
  void sort(Less less) {
    int gap = 1;
    while (gap < count_) gap = 3 * gap + 1;
    for (gap /= 3; gap > 0; gap /= 3) {
      for (int i = gap; i < count_; ++i) {
        for (int k = i; k >= gap && less(data_[k], data_[k - gap]); k -= gap) std::swap(data_[k], data_[k - gap]);
      }
    }
  }

 private:
  // The elements before the gap move up, and the vector then starts one further on.
  void erase_towards_front(int i) {
    for (; i > 0; --i) data_[i] = std::move(data_[i - 1]);
    ++data_;
    --count_;
    --capacity_;
  }
  void grow(int capacity) {
    T* data = arena_->reserve<T>(capacity);
    for (int i = 0; i < count_; ++i) new (data + i) T(std::move(data_[i]));
    data_ = data;
    capacity_ = capacity;
  }

  Arena* arena_ = nullptr;
  T* data_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

template <typename T>
using PtrVector = Vector<T*>;

}  // namespace tessu::compiler
