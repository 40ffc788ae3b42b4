// The intrusive list that holds blocks and instructions, and the cursor that walks it while it is edited.
#pragma once

#include <cassert>
#include <cstdint>

#include "compiler/core/support/range.h"

namespace tessu::compiler {

template <typename T>
class List;
template <typename T, bool FORWARD>
class Cursor;

template <typename T>
class ListNode {
 public:
  ListNode() = default;
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;

  // Null at the ends of the list, and outside any.
  T* prev() const { return prev_; }
  T* next() const { return next_; }
  bool is_linked() const { return linked_; }

 private:
  friend class List<T>;
  friend class Cursor<T, true>;
  friend class Cursor<T, false>;

  T* prev_ = nullptr;
  T* next_ = nullptr;
  T* former_prev_ = nullptr;
  T* former_next_ = nullptr;
  uint16_t times_unlinked_ = 0;
  bool linked_ = false;
};

// Survives the deletion of any node and the moving of its own: it goes on from the place that its node has left.
// Nodes that are inserted ahead of a node that stays are visited.
template <typename T, bool FORWARD>
class Cursor {
 public:
  explicit Cursor(T* node) { arrive(node); }

  T& operator*() const { return *node_; }
  bool operator!=(const Cursor& end) const { return node_ && node_ != end.node_; }

  void operator++() {
    if (node_->times_unlinked_ == times_unlinked_) return arrive(FORWARD ? node_->next_ : node_->prev_);
    T* node = node_;
    do node = FORWARD ? node->former_next_ : node->former_prev_;
    while (node && !node->linked_);
    arrive(node);
  }

 private:
  void arrive(T* node) {
    node_ = node;
    if (node) times_unlinked_ = node->times_unlinked_;
  }

  T* node_ = nullptr;
  uint16_t times_unlinked_ = 0;
};

template <typename T>
class List {
 public:
  using Forward = Cursor<T, true>;
  using Backward = Cursor<T, false>;

  T* first() const { return first_; }
  T* last() const { return last_; }
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }

  Forward begin() const { return Forward(first_); }
  Forward end() const { return Forward(nullptr); }
  Range<Backward> reversed() const { return {Backward(last_), Backward(nullptr)}; }

  void push_front(T& node) { link(nullptr, node, first_); }
  void append(T& node) { link(last_, node, nullptr); }
  void insert_before(T& position, T& node) { link(position.prev_, node, &position); }
  void insert_after(T& position, T& node) { link(&position, node, position.next_); }

  void unlink(T& node) {
    assert(node.linked_);
    (node.prev_ ? node.prev_->next_ : first_) = node.next_;
    (node.next_ ? node.next_->prev_ : last_) = node.prev_;
    node.former_prev_ = node.prev_;
    node.former_next_ = node.next_;
    node.prev_ = node.next_ = nullptr;
    node.linked_ = false;
    ++node.times_unlinked_;
    --count_;
  }

 private:
  void link(T* prev, T& node, T* next) {
    assert(!node.linked_);
    node.prev_ = prev;
    node.next_ = next;
    node.linked_ = true;
    (prev ? prev->next_ : first_) = &node;
    (next ? next->prev_ : last_) = &node;
    ++count_;
  }

  T* first_ = nullptr;
  T* last_ = nullptr;
  int count_ = 0;
};

}  // namespace tessu::compiler
