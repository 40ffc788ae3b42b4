#include "compiler/opt/loops/unrolling.h"

#include "compiler/core/flow/dead_blocks.h"
#include "compiler/core/flow/dominators.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/loops/loop_body.h"
#include "compiler/opt/loops/loop_index.h"

namespace tessu::compiler {
namespace {

constexpr int OPEN_LOOP_FACTOR = 4;

// Before SSA construction the code has yet to shrink, so more of it is allowed.
struct SizeLimits {
  int budgets_per_program;
  int body;
};
constexpr SizeLimits REGISTER_FORM_LIMITS{2, 4096};
constexpr SizeLimits SSA_FORM_LIMITS{1, 256};

int64_t size_of(const Block& first, const Block* end) {
  int64_t size = 0;
  for (const Block* block = &first; block != end; block = block->next()) {
    size += first.unit().target().block_instruction_count(*block);
  }
  return size;
}

int64_t body_size(const LoopHeaderBlock& loop) { return size_of(*loop.next(), loop.footer); }

// What the budget and the loop index ask of a stretch of blocks: its size, and how many of its instructions reach
// through the loop index, of which a body with none has no users of the index to look for.
struct Measure {
  int64_t size = 0;
  int index_readers = 0;

  void add(const Block& block) {
    size += block.unit().target().block_instruction_count(block);
    for (const IrInstruction& instruction : block.instructions())
      index_readers += uses_loop_index_register(instruction);
  }
  void add(const Measure& other) {
    size += other.size;
    index_readers += other.index_readers;
  }
  Measure since(const Measure& earlier) const { return {size - earlier.size, index_readers - earlier.index_readers}; }
};

// The size of the whole program, which the budget bounds, and the measure of each loop's body. A pass measures the
// program once and then follows what each change of a loop does to it. A change rewrites the blocks from the loop's
// header to its post footer; outside them it may only declare a register in the entry block and hand a rep loop's index
// to the header of the loop around it. Measuring the program for each loop made a pass over many loops cost their
// number times the program's size.
//
// Inner loops come first, so every loop inside a body has been passed when the body is measured, and no later change
// reaches into it but that of a loop around it, which forgets what it rewrites. A body is measured over its own blocks
// and what is remembered of the loops in it, each measured once: measuring every body afresh made a nest of loops cost
// its depth squared.
class LoopMeasures {
 public:
  explicit LoopMeasures(const ShaderUnit& unit)
      : program_size_(size_of(unit.entry(), nullptr)), loops_(unit.scratch()), known_(unit.scratch()) {}

  int64_t program_size() const { return program_size_; }
  Measure body(const LoopHeaderBlock& loop);

  template <typename Change>
  void follow(LoopHeaderBlock& loop, Change change) {
    const Block& before = *loop.prev();
    const Block* const after = loop.post_footer->next();
    const Block& entry = loop.unit().entry();
    const Block* const outer = loop.enclosing_loop;
    program_size_ -= size_of(loop, after) + size_outside(entry, outer);
    change();
    forget(*before.next(), after);
    program_size_ += size_of(*before.next(), after) + size_outside(entry, outer);
  }

 private:
  static int64_t size_outside(const Block& entry, const Block* outer) {
    return size_of(entry, entry.next()) + (outer ? size_of(*outer, outer->next()) : 0);
  }
  void forget(const Block& first, const Block* end);

  int64_t program_size_;
  // By the ids of the loops' headers: the measure of each loop from its header to its post footer.
  Vector<Measure> loops_;
  Vector<bool> known_;
};

// Inner loops not yet measured are measured on the way, each once its post footer is passed.
Measure LoopMeasures::body(const LoopHeaderBlock& loop) {
  struct Open {
    const LoopHeaderBlock* loop;
    Measure before;
  };
  Vector<Open> open(loop.unit().scratch());
  Measure total;
  for (const Block* block = loop.next(); block != loop.footer; block = block->next()) {
    if (const LoopHeaderBlock* const inner = block->as<LoopHeaderBlock>()) {
      if (known_.get(inner->id())) {
        total.add(loops_[inner->id()]);
        block = inner->post_footer;
        continue;
      }
      open.push_back({inner, total});
    }
    total.add(*block);
    if (!open.empty() && block == open.back().loop->post_footer) {
      const Open closed = open.take_last();
      loops_.at(closed.loop->id()) = total.since(closed.before);
      known_.at(closed.loop->id()) = true;
    }
  }
  return total;
}

void LoopMeasures::forget(const Block& first, const Block* end) {
  for (const Block* block = &first; block != end; block = block->next()) {
    if (block->as<LoopHeaderBlock>()) known_.at(block->id()) = false;
  }
}

bool unroll_exceeds_budget(const LoopHeaderBlock& loop, int copies, int64_t body, const LoopMeasures& measures) {
  const ShaderUnit& unit = loop.unit();
  const TargetDescription& target = unit.target();
  const RetryStrategy& retry = unit.compiler().retry;
  const SizeLimits limits = unit.is_linked() ? SSA_FORM_LIMITS : REGISTER_FORM_LIMITS;

  return (loop.uses_index && loop.loop_constant_end() > target.limits.float_constant_limit) ||
         target.refuses_unroll(loop) || (retry.attempt > 0 && copies * body > retry.unroll_limit) ||
         body > limits.body ||
         measures.program_size() + body * (copies - 1) > limits.budgets_per_program * target.limits.unroll_budget;
}

bool body_falls_into_footer(const LoopHeaderBlock& loop) {
  const Block& last = *loop.footer->prev();
  return !last.is_jump() && last.successor() == loop.footer && loop.post_footer->successor();
}

bool has_complete_phis(const Block& block) { return all_of(block.phis(), all_sources_defined); }

// Whether what the body addresses by the loop index keeps the loop. Looking for what reads the index notes in the loop
// that something does.
bool index_keeps_loop(LoopHeaderBlock& loop, const Measure& body) {
  bool substitutable = true;
  if (body.index_readers > 0) {
    const LoopIndexUses uses(loop, body_blocks(loop));
    loop.uses_index |= !uses.empty();
    substitutable = uses.can_be_substituted();
  }
  return loop.is_rep ? loop.uses_index && !loop.enclosing_loop : !substitutable;
}

bool can_unroll_fully(LoopHeaderBlock& loop, LoopMeasures& measures) {
  if (loop.break_count > 0 || loop.continue_count > 0 || !body_falls_into_footer(loop)) return false;
  if (!has_complete_phis(loop) || !has_complete_phis(*loop.footer) || !has_complete_phis(*loop.post_footer))
    return false;

  const Measure body = measures.body(loop);
  if (index_keeps_loop(loop, body)) return false;
  if (!loop.loop_constants_known()) return false;
  const int trips = loop.loop_constant_count();
  return trips == 0 || (trips > 0 && !unroll_exceeds_budget(loop, trips, body.size, measures));
}

// Writes through an address may hit the same output, so they keep their order.
void chain_indexed_output_writes(const LoopHeaderBlock& loop) {
  IrInstruction* previous = nullptr;
  for (const Block* block = loop.next(); block != loop.footer; block = block->next()) {
    if (block->is_region_header()) block = &closing_footer_of(*block);
    for (IrInstruction& write : block->instructions()) {
      if (write.dest.file != RegisterFile::ORI) continue;
      if (previous) write.insert_source(loop.unit().is_linked() ? IrOperand(*previous) : *previous->dest.value);
      previous = &write;
    }
  }
}

void repeat_body(LoopHeaderBlock& loop, int trips) {
  BodyCopier copier(loop);
  const auto substitute = [&](const PtrVector<Block>& body, uint32_t trip) {
    const uint32_t index = loop.loop_constant_start() + trip * loop.loop_constant_step();
    if (loop.uses_index && !loop.is_rep) LoopIndexUses(loop, body).substitute_loop_index(static_cast<int>(index));
  };

  if (!loop.is_rep) LoopIndexUses(loop, copier.original()).materialise_constant_buffer_reads();
  for (int trip = 1; trip < trips; ++trip) substitute(copier.append_copy(), trip);
  copier.resolve_header_phis();
  substitute(copier.original(), 0);
}

void replace_by_copies(LoopHeaderBlock& loop, int trips) {
  if (trips == 0) return erase_loop(loop);

  int& largest = loop.unit().compiler().retry.largest_unroll_product;
  largest = max(largest, static_cast<int>(trips * body_size(loop)));
  repeat_body(loop, trips);
  chain_indexed_output_writes(loop);
  if (loop.is_rep) hand_index_to_enclosing_loop(loop);
  dissolve_loop(loop);
}

bool unroll_loop(LoopHeaderBlock& loop, LoopMeasures& measures) {
  if (!can_unroll_fully(loop, measures)) return false;
  measures.follow(loop, [&] { replace_by_copies(loop, loop.loop_constant_count()); });
  return true;
}

// The first unrolling that runs counts the loops that the program came with.
PtrVector<LoopHeaderBlock> loops_counted_once(ShaderUnit& unit) {
  PtrVector<LoopHeaderBlock> loops = loops_from_last(unit);
  if (unit.statistics.loops_seen <= 0) unit.statistics.loops_seen = loops.size();
  return loops;
}

bool unrolling_is_allowed(const ShaderUnit& unit) {
  return unit.compiler().retry.unroll_limit > 0 && !subroutines_may_read_loop_index(unit) &&
         unit.option_enabled(unit.is_linked() ? Option::LATE_UNROLLING : Option::EARLY_UNROLLING);
}

}  // namespace

bool unroll_loops(ShaderUnit& unit) {
  if (!unrolling_is_allowed(unit)) return false;

  bool unrolled = false;
  LoopMeasures measures(unit);
  for (LoopHeaderBlock* loop : loops_counted_once(unit)) {
    if (unit.is_linked() && unit.counters.unrolled_loops >= unit.compiler().limits.def_use_unroll_limit) break;
    if (!unroll_loop(*loop, measures)) continue;
    unrolled = true;
    unit.counters.unrolled_loops += unit.is_linked();
    unit.statistics.unrolled_before_ssa += !unit.is_linked();
  }
  if (unrolled && unit.is_linked()) {
    remove_uncalled_subroutines(unit);
    compute_dominators(unit);
  }
  return unrolled;
}

void unroll_loops_by_four(ShaderUnit& unit, PtrVector<JumpBlock>& breaks, PtrVector<JumpBlock>& continues) {
  LoopMeasures measures(unit);
  for (LoopHeaderBlock* loop : loops_counted_once(unit)) {
    if (!loop->open_ended || loop->break_count == 1 || !body_falls_into_footer(*loop)) continue;
    if (unroll_exceeds_budget(*loop, OPEN_LOOP_FACTOR, measures.body(*loop).size, measures)) continue;
    ++unit.statistics.unrolled_before_ssa;

    measures.follow(*loop, [&] {
      BodyCopier copier(*loop);
      for (int copy = 1; copy < OPEN_LOOP_FACTOR; ++copy) {
        for (const Block* block : copier.append_copy()) {
          JumpBlock* const jump = block->as<JumpBlock>();
          if (jump && jump->loop == loop) (jump->is_break() ? breaks : continues).push_back(jump);
        }
      }
    });
  }
}

}  // namespace tessu::compiler
