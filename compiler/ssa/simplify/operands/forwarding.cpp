#include "compiler/ssa/simplify/operands/forwarding.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/lane_folding.h"

namespace tessu::compiler {
namespace {

// Constants alone lie in the registers that their numbers name. What the other files index, inputs and outputs, shares
// its numbers with the temporaries until allocation, and waits for the pass that knows where it lies.
bool fold_constant_index(Subject& s, int k) {
  IrInstruction* const indexed = s.instruction.producer(k);
  if (!indexed || !indexed->is(Opcode::INDEXED_COPY) || indexed->dest.file != RegisterFile::CBI) return false;
  const IrOperand& address = indexed->source(1);
  const auto bits = s.bits_of_number(s.number_delivered(address, max(address.swizzle.used_lanes().first(), X)));
  if (!bits) return false;

  const IrOperand direct = constant_register_operand(s.unit, RegisterFile::C, indexed_register(*indexed, *bits));
  s.instruction.set_source(k, direct.read_through(s.instruction.source(k)));
  return true;
}

enum class Overlap : uint8_t { NEVER, PERHAPS, ALWAYS };

// Follows one load back along the chain of the stores before it.
class StoreSearch {
 public:
  StoreSearch(Subject& s, IrInstruction& load) : s_(s), load_(load) {}

  // An instruction that holds those channels of what is loaded; null when some store may or may not have hit them.
  IrInstruction* value_of(Lanes channels) {
    IrInstruction* link = load_.producer(load_chain_source(load_));
    for (; link && !is_declaration_category(*link); link = link->producer(STORE_CHAIN_SOURCE)) {
      const Overlap overlap = overlap_with(*link);
      if (overlap == Overlap::PERHAPS) return give_up_at(*link);
      const Lanes supplied = overlap == Overlap::ALWAYS ? channels & stored_lanes(*link) : Lanes();
      if (supplied.empty()) continue;
      suppliers_[count_++] = {link, supplied};
      channels -= supplied;
      if (channels.empty()) return merge_stored_values(nullptr);
    }
    return link && starts_unwritten(*link) ? merge_stored_values(&s_.numbering.definitions.get_default_definition())
                                           : nullptr;
  }

 private:
  struct Supplier {
    IrInstruction* store;
    Lanes lanes;
  };

  // A store to the local data share writes one word, which a load delivers in every lane.
  static Lanes stored_lanes(const IrInstruction& store) {
    return store.is(Opcode::LDS_WRITE) ? ALL_LANES : store.dest.mask.computed_lanes();
  }

  // The other memories are filled by others, and so is the array in which a paired stage finds its inputs.
  bool starts_unwritten(const IrInstruction& declaration) const {
    return !is_one_of(declaration.dest.file, RegisterFile::P_MEMORY, RegisterFile::G, RegisterFile::LDS) &&
           !s_.unit.has_pairing_flag();
  }

  Overlap overlap_with(IrInstruction& store) const {
    const Opcode counterpart = load_.is(Opcode::LDS_READ) ? Opcode::LDS_WRITE : Opcode::INDEXED_WRITE;
    if (!store.is(counterpart) || store.index.array != load_.index.array) return Overlap::PERHAPS;

    const ValueNumber read = address_number(load_, load_address_source(load_));
    const ValueNumber written = address_number(store, store_address_source(store));
    const std::optional<uint32_t> read_bits = s_.bits_of_number(read), written_bits = s_.bits_of_number(written);
    if (read == NO_VALUE_NUMBER || (read != written && !(read_bits && written_bits))) return Overlap::PERHAPS;
    const bool same = read_bits.value_or(0) + load_.index.offset == written_bits.value_or(0) + store.index.offset;
    return same ? Overlap::ALWAYS : Overlap::NEVER;
  }

  ValueNumber address_number(IrInstruction& access, int k) const {
    const SourceKey& address = s_.numbering.state_of(access).source(k);
    return address.is_plain(X) ? address.numbers[X] : NO_VALUE_NUMBER;
  }

  // The load need not wait for the stores that were passed on the way, unless it has readers of other channels.
  IrInstruction* give_up_at(IrInstruction& barrier) {
    const int chain = load_chain_source(load_);
    for (IrInstruction* link = load_.producer(chain); link != &barrier; link = link->producer(STORE_CHAIN_SOURCE)) {
      if (overlap_with(*link) != Overlap::NEVER) return nullptr;
    }
    if (!load_.has(InstructionFlag::STANDS_FOR_MEMORY_ACCESS)) load_.set_producer(chain, &barrier);
    return nullptr;
  }

  // Each value is copied where it is stored, oldest first, since its register may be another's by now.
  IrInstruction* merge_stored_values(IrInstruction* merged) {
    while (count_ > 0) {
      const auto [store, lanes] = suppliers_[--count_];
      IrOperand value = store->source(store_value_source(*store));
      if (store->is(Opcode::LDS_WRITE)) value = value.swizzled(Swizzle::replicate(X));

      IrInstruction& copy = insert_before(*store, s_.unit.new_instruction(Opcode::MOVE, lanes, {value}));
      copy.saturate = store->saturate;
      copy.output_scale = store->output_scale;
      if (merged) copy.set_merge_source(*merged);
      merged = &s_.numbering.number_new_instruction(copy).instruction;
    }
    return merged;
  }

  Subject& s_;
  IrInstruction& load_;
  Supplier suppliers_[LANE_COUNT] = {};  // newest first
  int count_ = 0;
};

bool forward_stored_value(Subject& s, int k) {
  IrInstruction* const load = s.instruction.producer(k);
  if (!load || !load->is(Opcode::INDEXED_READ, Opcode::LDS_READ) || !writes_temp_register(*load)) return false;
  const Lanes channels = source_components_read(s.instruction, k);
  if (channels.empty() || !load->dest.mask.computed_lanes().covers(channels) || load->has_result_modifier())
    return false;

  IrInstruction* const value = StoreSearch(s, *load).value_of(channels);
  if (value) s.instruction.set_producer(k, value);
  return value != nullptr;
}

bool for_each_source(Subject& s, bool (*change)(Subject&, int)) {
  bool changed = false;
  for (int k : s.instruction.source_indices()) changed |= change(s, k);
  return changed;
}

}  // namespace

bool fold_constant_indices(Subject& s) {
  return s.may_rewrite() && s.enabled(Option::CONSTANT_INDEX_FOLDING) && for_each_source(s, fold_constant_index);
}

bool forward_stored_values(Subject& s) {
  const IrInstruction& reader = s.instruction;
  const bool reads_values = writes_temp_register(reader) || reader.has(InstructionFlag::FIXED_WRITE) ||
                            is_indexed_write(reader) ||
                            reader.is(Opcode::INDEXED_COPY, Opcode::BRANCH, Opcode::BRANCH_COMPARE, Opcode::LDS_WRITE);
  return reads_values && s.may_rewrite() && for_each_source(s, forward_stored_value);
}

}  // namespace tessu::compiler
