/*
 * Follows the chain of vertex writes and emits back from a geometry program's memory export, and
 * finds the fewest and the most vertices emitted after each emit and phi. With these bounds it
 * removes emits that can never fit, drops guards that can never fire, and puts literals in place
 * of copied indices where the count is exact. A loop in the chain stops the counting and marks the
 * count as varying. Dead code and region edges are tidied afterwards if the rewrite reports a
 * change.
 */
#include "compiler/backend/exports/emit_counts.h"

#include <climits>

#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/liveness/dead_code.h"

namespace tessu::compiler {
namespace {

// In front of an emit, this compare stops a thread that has no room for another vertex.
constexpr Opcode OVERFLOW_GUARD = Opcode::INT_KILL_GREATER_EQUAL_ALT;

// A write with an index has it between its value and the link before it.
constexpr int INDEX_SOURCE = 2;
// Source 1 is the value, 2 the index and 3 the link before.
constexpr int INDEXED_WRITE_SOURCES = 3;

// The count changes at emits and phis, and begins at the one link that has nothing before it.
bool is_node(const IrInstruction& link) {
  // The link without sources is the start of the chain, and its count stays at 0 for both bounds.
  return link.is(Opcode::PHI, Opcode::EMIT, Opcode::EMIT_AND_END_PRIMITIVE) || link.total_sources() == 0;
}

IrInstruction& linked_by(const IrInstruction& link, int k) {
  // A gap in the chain ends the compile, so callers get a reference and need no null test.
  if (!link.producer(k)) link.unit().abort(ErrorCode::MALFORMED_PROGRAM);
  return *link.producer(k);
}

IrInstruction& link_before(const IrInstruction& link) {
  // Guards and pass-through writes carry the link as their last source, other links as their
  // first.
  return linked_by(link, link.is(OVERFLOW_GUARD, Opcode::PASS_THROUGH) ? link.total_sources() : 1);
}

// Begins at source k and does not test the starting instruction, so a node can ask for the node
// before itself.
IrInstruction& follow_emit_chain(const IrInstruction& from, int k) {
  IrInstruction* link = &linked_by(from, k);
  while (!is_node(*link)) link = &link_before(*link);
  return *link;
}

IrInstruction* find_memory_export(const ShaderUnit& unit) {
  for (IrInstruction* root : unit.roots()) {
    if (root->is(Opcode::EXPORT) && root->dest.file == RegisterFile::MEM) return root;
  }
  return nullptr;
}

class EmitCounts {
 public:
  explicit EmitCounts(ShaderUnit& unit) : unit_(unit), counts_(unit.scratch(), unit.instruction_id_count()) {}

  // Answers whether anything changed.
  bool rewrite(IrInstruction& memory_export) {
    drop_final_primitive_end(memory_export);
    // Cleared before counting, because a phi may set it again on the way.
    unit_.flags.clear(UnitFlag::EMIT_COUNT_VARIES);
    if (count_chain(follow_emit_chain(memory_export, 1))) {
      // What is left between the last node and the export are writes with no emit after them.
      delete_emit_chain(memory_export, 1);
    } else {
      unit_.flags.set(UnitFlag::EMIT_COUNT_VARIES);
    }
    return changed_;
  }

 private:
  struct Count {
    int fewest = 0;
    int most = 0;
    bool known = false;
  };

  // The end of the program ends the primitive anyway.
  void drop_final_primitive_end(IrInstruction& memory_export) {
    if (IrInstruction& last = linked_by(memory_export, 1); last.is(Opcode::END_PRIMITIVE))
      bypass(last, link_before(last));
    // Looked up afresh, since the step above may have removed the last link and exposed this one.
    if (IrInstruction& last = linked_by(memory_export, 1); last.is(Opcode::EMIT_AND_END_PRIMITIVE)) {
      last.change_opcode(Opcode::EMIT);
    }
  }

  // Counts each node after all that come before it. Answers false on meeting a loop.
  bool count_chain(IrInstruction& last) {
    // An explicit stack in place of recursion. For three emits in a row it grows from the last to
    // the start of the chain, and then counts the start, the first, the second and the third.
    PtrVector<IrInstruction> path(unit_.scratch());
    for (path.push_back(&last); !path.empty();) {
      IrInstruction& node = *path.back();
      // A phi that is at neither kind of footer is taken as a loop's, whose count would depend on
      // itself.
      if (node.is_phi() && !node.block()->is_if_footer() && !node.block()->is_post_loop_footer()) return false;
      if (IrInstruction* earlier = uncounted_node_before(node)) {
        path.push_back(earlier);
        continue;
      }
      path.take_last();
      if (node.total_sources() > 0) node.is_phi() ? count_phi(node) : count_emit(node);
      counts_[node.id()].known = true;
    }
    return true;
  }

  IrInstruction* uncounted_node_before(const IrInstruction& node) const {
    for (int k : node.source_indices()) {
      if (IrInstruction& earlier = follow_emit_chain(node, k); !counts_[earlier.id()].known) return &earlier;
    }
    return nullptr;
  }

  void count_emit(IrInstruction& emit) {
    const Count before = counts_[follow_emit_chain(emit, 1).id()];
    // With a limit of 4 and at least 4 vertices before it, the emit can never add one. Its writes
    // go first, so that the link before it is then the earlier node.
    if (before.fewest >= unit_.layout.emit_limit) {
      delete_emit_chain(emit, 1);
      return bypass(emit, link_before(emit));
    }

    counts_[emit.id()] = {before.fewest + 1, before.most + 1};
    // Some path may already be full here, so the guard must stay. With a limit of 4, bounds of 2
    // and 3 let it go, while 3 and 4 keep it.
    if (before.most >= unit_.layout.emit_limit) return;
    if (IrInstruction& guard = link_before(emit); guard.is(OVERFLOW_GUARD)) bypass(guard, link_before(guard));
    if (before.fewest == before.most) fold_exact_emit_index(emit, 1);
  }

  void count_phi(IrInstruction& phi) {
    // Opposite extremes, so the first source sets both bounds. Arms that emit 1 and 3 vertices
    // join as fewest 1, most 3.
    Count joined{INT_MAX, 0};
    for (int k : phi.source_indices()) {
      const Count arriving = counts_[follow_emit_chain(phi, k).id()];
      if (arriving.fewest >= unit_.layout.emit_limit) {
        delete_emit_chain(phi, k);
      } else if (arriving.fewest == arriving.most) {
        fold_exact_emit_index(phi, k);
      }
      joined = {min(joined.fewest, arriving.fewest), max(joined.most, arriving.most)};
    }

    // Removing writes or emits can leave all sources the same. The phi then gives way to that
    // source and needs no count, as later walks go past it.
    if (phi_sources_identical(phi)) return bypass(phi, *phi.producer(1));
    counts_[phi.id()] = joined;
    // Marked here when some path emits nothing and another emits something; bounds of 1 and 3 do
    // not set it.
    if (joined.fewest == 0 && joined.most > 0) unit_.flags.set(UnitFlag::EMIT_COUNT_VARIES);
  }

  // The writes between source k and the node before it belong to no vertex that is ever emitted.
  void delete_emit_chain(const IrInstruction& from, int k) {
    while (!is_node(linked_by(from, k))) bypass(*from.producer(k), link_before(*from.producer(k)));
  }

  // Called where the count before these writes is exact. An index that is a plain copy of a
  // literal's X is then read from the literal directly, and the copy may be left without a use.
  void fold_exact_emit_index(const IrInstruction& from, int k) {
    for (IrInstruction* link = &linked_by(from, k); !is_node(*link); link = &link_before(*link)) {
      if (!link->is(Opcode::PASS_THROUGH) || link->total_sources() != INDEXED_WRITE_SOURCES) continue;
      const IrInstruction* copy = link->producer(INDEX_SOURCE);
      if (!copy || !copy->is(OpcodeCategory::COPY) || !writes_temp_register(*copy) || !source_is_unmodified(*copy, 1))
        continue;
      IrInstruction* const literal = copy->producer(1);
      if (!literal || !literal_channel_defined(*literal, X) || copy->source(1).swizzle[X] != X) continue;
      link->set_producer(INDEX_SOURCE, literal);
      changed_ = true;
    }
  }

  void bypass(IrInstruction& link, IrInstruction& earlier) {
    // The uses move to the earlier link before the erase, so the chain never points at a removed
    // instruction.
    link.replace_all_uses_with(earlier);
    link.erase();
    changed_ = true;
  }

  ShaderUnit& unit_;
  Vector<Count> counts_;  // after each node, by id
  bool changed_ = false;
};

}  // namespace

void finish_kind2_output_rewrite(ShaderUnit& unit) {
  IrInstruction* const memory_export = unit.kind == ShaderKind::GEOMETRY ? find_memory_export(unit) : nullptr;
  if (!memory_export || !EmitCounts(unit).rewrite(*memory_export)) return;
  eliminate_dead_code(unit);
  split_region_edges(unit);
}

}  // namespace tessu::compiler
