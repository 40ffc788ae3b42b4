// A number that stands for a run of bytes, the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "compiler/include/compile_result.h"
#include "tests/models/values/random.h"

namespace tessu::test {

// Each byte seeds the next, through the generator's scrambling.
class Digest {
 public:
  template <typename Item>
  void add_all(const Item* items, size_t count) {
    static_assert(std::has_unique_object_representations_v<Item>);
    const auto* bytes = reinterpret_cast<const uint8_t*>(items);
    for (size_t i = 0; i < count * sizeof(Item); ++i) value_ = (value_ << 32) ^ Random(value_ + bytes[i]).bits();
  }

  template <typename... Items>
  void add(const Items&... items) {
    (add_all(&items, 1), ...);
  }

  template <typename Entry>
  void add_tables(const ResultConstantTables<Entry>& tables) {
    add(tables.counts);
    for (int type = 0; type < tables.TYPE_COUNT; ++type) add_all(tables.entries[type], tables.counts[type]);
  }

  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0;
};

}  // namespace tessu::test
