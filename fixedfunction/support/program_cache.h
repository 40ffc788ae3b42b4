// The programs that a manager has compiled, in a chained hash table under their keys.
//
// Every draw looks a program up, so the hash is a few rotations, and a lookup that finds its program allocates nothing.
// The table starts tiny and grows by a fixed step whenever a miss walks a long chain.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "fixedfunction/support/fft_result.h"
#include "fixedfunction/support/mu_memory.h"

namespace tessu::fft {

struct CacheLimits {
  uint32_t initial_buckets;
  uint32_t growth;
  uint32_t chain_limit;  // A miss that examines more programs than this grows the table.
  uint32_t max_buckets;
  uint32_t max_programs;  // An insert that finds more programs than this flushes them first.
};

template <typename Key>
uint32_t hash_key_words(const Key& key, uint32_t bucket_count) {
  constexpr int ROTATION_STEP = 3;
  constexpr int ROTATION_PERIOD = 11;
  constexpr int WORD_BITS = 32;
  uint32_t words[sizeof key / sizeof(uint32_t)];
  static_assert(sizeof words == sizeof key);
  std::memcpy(words, &key, sizeof key);

  uint32_t hash = 0;
  int place = 0;
  for (const uint32_t word : words) {
    const int rotation = ROTATION_STEP * (place++ % ROTATION_PERIOD);
    hash ^= word << rotation | word >> ((WORD_BITS - rotation) % WORD_BITS);
  }
  return hash % bucket_count;
}

// What making a program came to: the program, or none and whether that was for lack of memory.
template <typename Program>
struct MadeProgram {
  MuPtr<Program> program;
  bool lacked_memory = false;
};

// A Program has a `key`, and a `uint32_t sequence` and a `MuPtr<Program> next` that are the cache's to use.
template <typename Program>
class ProgramCache {
 public:
  using Key = decltype(Program::key);
  static_assert(std::has_unique_object_representations_v<Key>, "keys are compared byte for byte");

  explicit ProgramCache(const CacheLimits& limits) : limits_(limits) {}
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;
  ~ProgramCache() { flush_program_cache(); }

  // Must succeed before anything is looked up or inserted.
  [[nodiscard]] FftResult init_program_cache() { return grow_program_cache(limits_.initial_buckets); }

  Program* lookup_program(const Key& key) {
    uint32_t examined = 0;
    for (Program* program = bucket_of(key).get(); program != nullptr; program = program->next.get()) {
      if (std::memcmp(&program->key, &key, sizeof key) == 0) return program;
      ++examined;
    }
    // A table that cannot grow is only slower.
    if (examined > limits_.chain_limit) grow_program_cache(limits_.growth);
    return nullptr;
  }

  // The key's program, made by `make` and inserted when it is not there yet; null when it cannot be made. Programs fill
  // memory long before a cache holds its maximum, so one that memory runs out for is made once more after a flush, when
  // there was anything to flush. May free every program that was looked up before.
  template <typename Make>
  Program* find_or_make(const Key& key, Make make) {
    if (Program* cached = lookup_program(key)) return cached;
    MadeProgram<Program> made = make();
    if (!made.program && made.lacked_memory && program_count_ != 0) {
      flush_program_cache();
      made = make();
    }
    return made.program ? &insert_program(std::move(made.program)) : nullptr;
  }

  // May free every program that was looked up before. The program's sequence number is the count of programs in the
  // cache once it is in, so it tells how many went in before it since the last flush.
  Program& insert_program(MuPtr<Program> program) {
    if (program_count_ > limits_.max_programs) flush_program_cache();
    program->sequence = ++program_count_;
    return link(std::move(program));
  }

  void flush_program_cache() {
    for (uint32_t index = 0; index < bucket_count_; ++index) {
      while (buckets_[index]) unlink_first(buckets_[index]);
    }
    program_count_ = 0;
  }

  uint32_t program_count() const { return program_count_; }
  uint32_t bucket_count() const { return bucket_count_; }

 private:
  using Chain = MuPtr<Program>;

  FftResult grow_program_cache(uint32_t added) {
    const uint32_t room = limits_.max_buckets - bucket_count_;
    if (room == 0) return FftResult::SUCCESS;
    const uint32_t new_count = bucket_count_ + (added < room ? added : room);
    MuArray<Chain> new_buckets = make_mu_array<Chain>(new_count);
    if (!new_buckets) return FftResult::OUT_OF_MEMORY;

    const MuArray<Chain> old_buckets = std::exchange(buckets_, std::move(new_buckets));
    const uint32_t old_count = std::exchange(bucket_count_, new_count);
    for (uint32_t index = 0; index < old_count; ++index) {
      while (old_buckets[index]) link(unlink_first(old_buckets[index]));
    }
    return FftResult::SUCCESS;
  }

  Chain& bucket_of(const Key& key) { return buckets_[hash_key_words(key, bucket_count_)]; }

  Program& link(MuPtr<Program> program) {
    Chain& chain = bucket_of(program->key);
    program->next = std::move(chain);
    chain = std::move(program);
    return *chain;
  }

  static MuPtr<Program> unlink_first(Chain& chain) {
    MuPtr<Program> first = std::move(chain);
    chain = std::move(first->next);
    return first;
  }

  CacheLimits limits_;
  MuArray<Chain> buckets_;
  uint32_t bucket_count_ = 0;
  uint32_t program_count_ = 0;
};

}  // namespace tessu::fft
