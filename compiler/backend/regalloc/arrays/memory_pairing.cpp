/*
 * Merges a data share write with the write just before it in the store chain. analyse reduces each
 * address to a channel of a base plus a constant, and distance_between compares the two. If they
 * lie a suitable number of words apart, pair_memory_accesses rebuilds the later write as a pair
 * and takes the earlier out of the chain.
 */
#include "compiler/backend/regalloc/arrays/memory_pairing.h"

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

constexpr int ADDRESS_SOURCE = 1;
constexpr int VALUE_SOURCE = 2;
constexpr int BYTES_PER_WORD = 4;
constexpr int MAX_DISTANCE = 255;  // in bytes

// One channel of a base, plus an offset. A constant address has no base.
struct Address {
  const IrInstruction* base = nullptr;
  int channel = X;
  int64_t offset = 0;
};

Address as_it_stands(const IrOperand& address) { return {address.producer, address.swizzle[X]}; }

// Needs an address with a producer, which is_plain_write ensures. If t.y = b.z + 12, the address
// t.y becomes channel z of b with offset 12; anything but a plain sum with a constant keeps offset
// 0.
Address analyse(const IrOperand& address) {
  if (const std::optional<LiteralKey> constant = source_constant(address, X)) return {nullptr, X, constant->as_int()};

  const IrInstruction& sum = *address.producer;
  const int lane = address.swizzle[X];
  const bool is_plain_sum = sum.is(Opcode::INT_ADD) && is_channel(lane) && sum.writes_lane(lane) && sum.producer(1) &&
                            source_is_unmodified(sum, 1);
  const std::optional<LiteralKey> offset = is_plain_sum ? source_constant(sum.source(2), lane) : std::nullopt;
  return offset ? Address{sum.producer(1), sum.source(1).swizzle[lane], offset->as_int()} : as_it_stands(address);
}

// In words, where a paired write can span it.
std::optional<int> distance_between(const Address& from, const Address& to) {
  const int64_t bytes = to.offset - from.offset;
  if (from.base != to.base || from.channel != to.channel) return {};
  // The limit is in bytes, so the farthest pair is 252 bytes, or 63 words, apart. Equal addresses
  // are refused.
  if (bytes == 0 || bytes % BYTES_PER_WORD != 0 || max(bytes, -bytes) > MAX_DISTANCE) return {};
  return static_cast<int>(bytes / BYTES_PER_WORD);
}

bool is_plain_write(const IrInstruction* write) {
  return write && write->is(Opcode::LDS_WRITE) && write->producer(ADDRESS_SOURCE) &&
         !write->source(ADDRESS_SOURCE).has_modifier();
}

}  // namespace

bool pair_memory_accesses(IrInstruction& write) {
  IrInstruction* const earlier = write.producer(STORE_CHAIN_SOURCE);
  if (!is_plain_write(&write) || !is_plain_write(earlier)) return false;
  // The earlier write is put off until the later one, so nothing may look at the memory in between.
  if (earlier->block() != write.block() || !earlier->has_single_use()) return false;

  const Address address = analyse(write.source(ADDRESS_SOURCE));
  std::optional<int> distance = distance_between(analyse(earlier->source(ADDRESS_SOURCE)), address);
  // The later address may be built on the earlier one, which is itself a sum. With p = q + 8,
  // writes at p and p + 4 analyse to different bases, q and p; taking p as it stands gives a
  // distance of 1.
  if (!distance && address.offset > 0) {
    distance = distance_between(as_it_stands(earlier->source(ADDRESS_SOURCE)), address);
  }
  if (!distance) return false;

  // The pair is addressed by its lower half, whichever was written first. An earlier write at b +
  // 8 and a later one at b + 4 have distance -1, so the later supplies the address and the first
  // value.
  const IrInstruction& lower = *distance > 0 ? *earlier : write;
  const IrInstruction& upper = *distance > 0 ? write : *earlier;
  // Takes over the earlier write's place in the chain before that write is erased.
  write.set_source(STORE_CHAIN_SOURCE, earlier->source(STORE_CHAIN_SOURCE));
  write.rebuild(Opcode::LDS_WRITE_PAIR,
                {lower.source(ADDRESS_SOURCE), lower.source(VALUE_SOURCE), upper.source(VALUE_SOURCE)});
  write.index.distance = max(*distance, -*distance);
  // The pair now does the earlier write's work, so it must be a root if that was one.
  if (earlier->is_root()) write.unit().add_root(write);
  earlier->erase();
  return true;
}

}  // namespace tessu::compiler
