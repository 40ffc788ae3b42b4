// Chained hash tables in an arena. An entry keeps the hash that it was inserted with, so an element may change
// afterwards, or stand under several hashes. Hashes come from contents and ids, never from addresses.
#pragma once

#include <cstdint>

#include "compiler/core/support/arena.h"

namespace tessu::compiler {

// Folding the high bits down before the multiply lets every earlier word reach every bit of the result.
constexpr int HASH_FOLD_SHIFT = 15;
constexpr uint32_t HASH_MIX_MULTIPLIER = 0x01000193u;
// 2^32 divided by the golden ratio: the table takes the high bits of the product, so near hashes land far apart.
constexpr uint32_t FIBONACCI_MULTIPLIER = 0x9e3779b1u;
constexpr int HASH_BITS = 32;

constexpr uint32_t hash_combine(uint32_t hash, uint32_t word) {
  return (hash ^ (hash >> HASH_FOLD_SHIFT)) * HASH_MIX_MULTIPLIER + word;
}

template <typename T>
class HashSet {
 public:
  explicit HashSet(Arena& arena) : arena_(&arena) {}
  HashSet(const HashSet&) = delete;
  HashSet(HashSet&&) noexcept = default;
  HashSet& operator=(HashSet&&) noexcept = default;

  // Duplicates are not looked for: the newest of equal elements is the one that is found.
  void insert(uint32_t hash, T& element) {
    if (count_++ >= bucket_count()) rehash();
    Entry*& head = bucket(hash);
    head = &arena_->make<Entry>(Entry{head, &element, hash});
  }

  template <typename Matches>
  T* find(uint32_t hash, Matches matches) const {
    Entry** link = find_link(hash, matches);
    return link ? (*link)->element : nullptr;
  }

  // As find, and it takes out every entry that it passes, of any hash, for which spent(element, hash) says that it will
  // never be wanted again.
  template <typename Matches, typename Spent>
  T* find_dropping_spent(uint32_t hash, Matches matches, Spent spent) {
    if (!buckets_) return nullptr;
    for (Entry** link = &bucket(hash); *link;) {
      Entry& entry = **link;
      if (spent(*entry.element, entry.hash)) {
        *link = entry.next;
        --count_;
      } else if (entry.hash == hash && matches(*entry.element)) {
        return entry.element;
      } else {
        link = &entry.next;
      }
    }
    return nullptr;
  }

  template <typename Matches>
  void remove(uint32_t hash, Matches matches) {
    Entry** link = find_link(hash, matches);
    if (!link) return;
    *link = (*link)->next;
    --count_;
  }

  void clear() {
    for (uint32_t i = 0; i < bucket_count(); ++i) buckets_[i] = nullptr;
    count_ = 0;
  }

 private:
  static constexpr int FIRST_BUCKET_BITS = 3;

  struct Entry {
    Entry* next;
    T* element;
    uint32_t hash;
  };

  uint32_t bucket_count() const { return buckets_ ? 1u << bucket_bits_ : 0; }
  Entry*& bucket(uint32_t hash) const { return buckets_[(hash * FIBONACCI_MULTIPLIER) >> (HASH_BITS - bucket_bits_)]; }

  template <typename Matches>
  Entry** find_link(uint32_t hash, Matches& matches) const {
    if (!buckets_) return nullptr;
    for (Entry** link = &bucket(hash); *link; link = &(*link)->next) {
      if ((*link)->hash == hash && matches(*(*link)->element)) return link;
    }
    return nullptr;
  }

  // Bucket i splits into buckets 2i and 2i + 1, each in the old order.
  void rehash() {
    Entry** const old = buckets_;
    const uint32_t old_count = bucket_count();
    bucket_bits_ = old ? bucket_bits_ + 1 : FIRST_BUCKET_BITS;
    buckets_ = arena_->make_array<Entry*>(size_t{1} << bucket_bits_);
    for (uint32_t i = 0; i < old_count; ++i) {
      Entry** tails[] = {&buckets_[2 * i], &buckets_[2 * i + 1]};
      for (Entry* entry = old[i]; entry; entry = std::exchange(entry->next, nullptr)) {
        Entry**& tail = tails[(&bucket(entry->hash) - buckets_) & 1];
        *tail = entry;
        tail = &entry->next;
      }
    }
  }

  Arena* arena_;
  Entry** buckets_ = nullptr;
  uint32_t count_ = 0;
  int bucket_bits_ = 0;
};

// A map from sparse numbers. Dense ones, such as ids, are better served by Vector::at.
template <typename Value>
class HashMap {
 public:
  explicit HashMap(Arena& arena) : arena_(&arena), entries_(arena) {}

  // Shadows an older value of the key.
  void insert(int key, const Value& value) { entries_.insert(key, arena_->make<Value>(value)); }
  Value* find(int key) const {
    return entries_.find(key, [](const Value&) { return true; });
  }
  void clear() { entries_.clear(); }

 private:
  Arena* arena_;
  HashSet<Value> entries_;
};

}  // namespace tessu::compiler
