#include "compiler/opt/block_reordering.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

class BlockReorderer {
 public:
  explicit BlockReorderer(Block& block)
      : block_(block),
        records_(block.unit().scratch()),
        operands_(block.unit().scratch()),
        pending_(block.unit().scratch()) {}

  void reorder() {
    count_users();
    compute_priorities();
    for (Record& record : records_) {
      if (record.waiting_users == 0) insert_by_key(record);
    }
    // From the end of the block upwards: an instruction is placed once all its users are.
    IrInstruction* top = &block_.end_marker();
    while (!pending_.empty()) {
      top = &block_.insert_before(*top, *pending_.take_last()->instruction);
      for (Record* operand : operands_of(*top)) {
        if (--operand->waiting_users == 0) insert_by_key(*operand);
      }
    }
  }

 private:
  struct Record {
    IrInstruction* instruction;
    int waiting_users = 0;
    float priority = 0;  // the registers that computing it takes
    float weight = 0;    // its share of a register afterwards

    float key() const { return priority - weight; }
  };

  // Phis stay at the top, and a branch at the bottom.
  bool takes_part(const IrInstruction& instruction) const {
    return instruction.block() == &block_ && !instruction.is_phi() && !is_branch(instruction);
  }

  PtrVector<Record>& operands_of(const IrInstruction& instruction) {
    operands_.clear();
    for (const IrOperand& source : instruction.all_sources()) {
      if (source.producer && takes_part(*source.producer)) operands_.push_unique(&records_[source.producer->mark]);
    }
    return operands_;
  }

  void count_users() {
    for (IrInstruction& instruction : block_.instructions()) {
      if (!takes_part(instruction)) continue;
      for (Record* operand : operands_of(instruction)) ++operand->waiting_users;
      instruction.mark = records_.size();
      records_.push_back({&instruction});
    }
  }

  void compute_priorities() {
    for (Record& record : records_) {
      operands_of(*record.instruction).sort([](const Record* a, const Record* b) { return a->key() < b->key(); });
      for (const Record* operand : operands_)
        record.priority = max(operand->priority, operand->weight + record.priority);
      if (writes_temp_register(*record.instruction) && record.waiting_users > 0)
        record.weight = 1.0f / static_cast<float>(record.waiting_users);
    }
  }

  // The smallest key is taken first, and of equal keys the latest.
  void insert_by_key(Record& record) {
    int position = pending_.size();
    while (position > 0 && pending_[position - 1]->key() < record.key()) --position;
    pending_.insert_at(position, &record);
  }

  Block& block_;
  Vector<Record> records_;
  PtrVector<Record> operands_;
  PtrVector<Record> pending_;
};

// No operand says that a write to memory must stay behind the reads before it, nor that an allocation of output space
// must wait until the writes into the space allocated before it have been made.
bool keeps_its_place(const IrInstruction& instruction) {
  return is_indexed_write(instruction) || is_lds_operation(instruction) ||
         instruction.is(OpcodeCategory::EXPORT_MARKER);
}

}  // namespace

void reorder_blocks(ShaderUnit& unit) {
  for (Block& block : unit.blocks()) {
    if (block.is_empty() || block.is_region_header() || any_of(block.instructions(), keeps_its_place)) continue;
    BlockReorderer(block).reorder();
    // The marks held indexes, which must not pass for the stamps of later walks.
    for (IrInstruction& instruction : block.instructions()) instruction.mark = 0;
  }
}

}  // namespace tessu::compiler
