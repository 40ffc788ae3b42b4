// Which of the combiner's rules the processor wants, and in what order.
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/rewrite/peephole.h"
#include "compiler/opt/combine/copies/move_folding.h"
#include "compiler/opt/combine/copies/move_propagation.h"
#include "compiler/opt/combine/copies/partial_writes.h"
#include "compiler/opt/combine/output_scale.h"
#include "compiler/opt/combine/pairs/regrouping.h"
#include "compiler/opt/combine/pairs/sharing.h"

namespace tessu::compiler {
namespace {

// No rule needs nearly so many; two that undid each other would never stop.
constexpr int MOST_SIMPLIFY_TURNS = 32;

bool is_plain_sample(const IrInstruction& fetch) {
  return fetch.is(Opcode::SAMPLE) && !fetch.is_partial_write() && !fetch.has_result_modifier() &&
         writes_temp_register(fetch);
}

bool sample_alike(const IrInstruction& a, const IrInstruction& b) {
  return a.fetch().fetches_like(b.fetch()) && a.total_sources() == b.total_sources() &&
         all_of(a.all_source_indices(), [&](int k) { return a.source(k).same_as(b.source(k)); });
}

// Of two equal fetches in one block the earlier fetches for both, and the later copies from it.
void merge_equal_fetches(IrInstruction& fetch) {
  if (!is_plain_sample(fetch) || !fetch.producer(1)) return;
  for (IrInstruction* other : fetch.producer(1)->users()) {
    if (other == &fetch || other->block() != fetch.block() || !is_plain_sample(*other) || !sample_alike(fetch, *other))
      continue;
    IrInstruction *earlier = &fetch, *later = other;
    if (!instruction_dominates(*earlier, *later)) std::swap(earlier, later);
    earlier->dest.mask |= later->written_lanes();
    later->remove_extra_sources();
    return later->rebuild(Opcode::MOVE, {{*earlier, Swizzle::identity_on(later->written_lanes())}});
  }
}

// The producer that one source of one user reads, through all that replaces it.
class ProducerSimplifier {
 public:
  ProducerSimplifier(IrInstruction* user, int source, IrInstruction& producer)
      : unit_(producer.unit()), user_(user), source_(source), producer_(&producer) {}

  bool run() {
    if (apply_peephole_rules().has(SimplifyFlag::NOT_HANDLED) && unit_.option_enabled(Option::MOVE_MERGING))
      remove_copy();
    if (!has_producer()) return true;

    if (unit_.option_enabled(Option::OUTPUT_SCALE_PROPAGATION)) changed_ |= propagate_output_scale(*producer_);
    if (unit_.option_enabled(Option::PARTIAL_WRITE_MERGING) && !unit_.option_enabled(Option::SCALAR_CHANNELS)) {
      merge_partial_write(*producer_);
    }
    if (index_move_to_kc(*producer_)) localise_constant_window();
    return changed_;
  }

 private:
  bool has_producer() const { return producer_ && producer_->is_live() && (!user_ || user_->is_live()); }

  SimplifyResult apply_peephole_rules() {
    SimplifyResult result = SimplifyFlag::AGAIN;
    for (int turn = 0; turn < MOST_SIMPLIFY_TURNS && result.has(SimplifyFlag::AGAIN) && has_producer(); ++turn) {
      result = simplify(user_, source_, *producer_);
      changed_ |= result.has(SimplifyFlag::CHANGED);
    }
    return result;
  }

  void remove_copy() {
    if (!has_producer()) return;
    // Each reader of a copy must have its turn at propagating it.
    if (producer_->is(OpcodeCategory::COPY)) {
      merge_partial_write(*producer_);
      changed_ = true;
    }
    const bool folded = fold_move_into_producer(*producer_);
    if (user_ && propagate_move_source(*user_, source_)) producer_ = user_->producer(source_);
    if (folded) apply_peephole_rules();
  }

  // A window on the constants is open in one block only. A phi gets a copy of the constant instead.
  void localise_constant_window() {
    if (user_ && user_->is_phi()) return insert_copy_for_user();
    changed_ = true;
    if (user_ && user_->block() != producer_->block())
      user_->set_producer(source_, &insert_before(*user_, producer_->clone()));
  }

  void insert_copy_for_user() {
    IrInstruction &move = *producer_, &window = insert_before(move, move.clone());
    while (move.total_sources() > 1) move.remove_source(move.total_sources());
    move.dest = {RegisterFile::R, move.id(), move.dest.mask};
    move.rebuild(Opcode::MOVE, {{window, Swizzle::identity_on(move.written_lanes())}});
    if (user_->is_pinned()) unit_.pin(move);
  }

  ShaderUnit& unit_;
  IrInstruction* user_;
  int source_;
  IrInstruction* producer_;
  bool changed_ = false;
};

}  // namespace

void GpuTarget::combine_instruction(IrInstruction& instruction, ShaderUnit& unit) {
  if (unit.option_enabled(Option::REASSOCIATION)) {
    if (instruction.is_live()) reassociate_add_mul(instruction);
    if (instruction.is_live()) share_add_mul_pairs(instruction);
  }
  if (instruction.is_live()) merge_equal_fetches(instruction);
}

bool GpuTarget::simplify_source_producer(IrInstruction* user, int source, IrInstruction& producer, ShaderUnit&) {
  return ProducerSimplifier(user, source, producer).run();
}

}  // namespace tessu::compiler
