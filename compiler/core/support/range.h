// Light views for range-based loops, and the questions that one asks of any of them.
#pragma once

#include <cassert>

namespace tessu::compiler {

template <typename Iterator>
struct Range {
  Iterator first;
  Iterator last;

  constexpr Iterator begin() const { return first; }
  constexpr Iterator end() const { return last; }
};

template <typename T>
struct Span {
  T* data = nullptr;
  int count = 0;

  constexpr T* begin() const { return data; }
  constexpr T* end() const { return data + count; }
  constexpr int size() const { return count; }
  constexpr T& operator[](int i) const {
    assert(i >= 0 && i < count);
    return data[i];
  }
};

struct IndexIterator {
  int index;

  constexpr int operator*() const { return index; }
  constexpr void operator++() { ++index; }
  constexpr bool operator!=(IndexIterator end) const { return index < end.index; }
};

// first, first + 1, ..., last
constexpr Range<IndexIterator> from_to(int first, int last) { return {{first}, {last + 1}}; }

template <typename T>
struct ReverseIterator {
  T* after;

  constexpr T& operator*() const { return after[-1]; }
  constexpr void operator++() { --after; }
  constexpr bool operator!=(ReverseIterator other) const { return after != other.after; }
};

template <typename Elements, typename Predicate>
constexpr bool any_of(Elements&& elements, Predicate holds) {
  for (auto&& element : elements) {
    if (holds(element)) return true;
  }
  return false;
}

template <typename Elements, typename Predicate>
constexpr bool all_of(Elements&& elements, Predicate holds) {
  return !any_of(elements, [&](auto&& element) { return !holds(element); });
}

template <typename T, typename... Candidates>
constexpr bool is_one_of(T value, Candidates... candidates) {
  return ((value == candidates) || ...);
}

template <typename T>
constexpr T min(T a, T b) {
  return b < a ? b : a;
}

template <typename T>
constexpr T max(T a, T b) {
  return a < b ? b : a;
}

}  // namespace tessu::compiler
