/*
 * Walks back from one indexed export through phis, selects and partly written values, and works
 * out for each which lanes are still in a temporary. Each node is settled after its sources,
 * because its own answer depends on theirs. Settling may turn a node to the output register and
 * note which sources must be moved there. The moves themselves are made only when the walk is
 * over, and then the export is cut down.
 */
#include "compiler/backend/exports/indexed_outputs.h"

#include "compiler/backend/exports/output_register.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/rewrite/instruction_rewrites.h"

namespace tessu::compiler {
namespace {

constexpr int FIRST_CHOICE = 2, SECOND_CHOICE = 3;
// Where a conditional move names the value that it may keep.
constexpr int KEPT_VALUE_SOURCE = 3;

// The sources whose channels become the instruction's own unchanged.
bool carries_value(const IrInstruction& node, int k) {
  // The last source of a partial write is the old value that it merges into, so its lanes show
  // through.
  if (node.is_partial_write() && k == node.total_sources()) return true;
  return node.is_phi() || (is_conditional_select(node) && is_one_of(k, FIRST_CHOICE, SECOND_CHOICE));
}

class IndexedOutput {
 public:
  explicit IndexedOutput(IrInstruction& output)
      : unit_(output.unit()),
        export_(output),
        output_{output.dest.file, output.dest.number, nullptr},
        in_temporary_(unit_.scratch(), unit_.instruction_id_count()),
        needed_in_register_(unit_.scratch()) {}

  void run() {
    walk_values(*export_.producer(1));
    // This waits for the walk to end because settling a node can still clear its lanes, and a move
    // for them would then be needless. Each use is looked up before its producer is replaced.
    for (const Use& use : needed_in_register_.reversed()) move_into_register(*use.reader, use.k);

    export_.dest.mask &= lanes_in_temporary(export_, 1);
    narrow_source_swizzle(export_, 1);
    if (export_.written_lanes().empty()) export_.erase();
  }

 private:
  struct Use {
    IrInstruction* reader;
    int k;
  };

  Lanes lanes_in_temporary(const IrInstruction& reader, int k) const {
    return reader.producer(k) ? in_temporary_.get(reader.producer(k)->id()) : Lanes();
  }

  // Depth first; a node is settled when all its sources are.
  void walk_values(IrInstruction& start) {
    const int seen = unit_.new_visit();
    Vector<Use> path(unit_.scratch());
    const auto enter = [&](IrInstruction* node) {
      if (!node || std::exchange(node->mark, seen) == seen) return;
      // Provisional until the node is settled: a reader on a loop that comes back here sees all
      // written lanes as still in a temporary.
      in_temporary_[node->id()] = node->written_lanes();
      path.push_back({node, 0});
    };

    for (enter(&start); !path.empty();) {
      IrInstruction& node = *path.back().reader;
      // Sources count from 1, and the step is stored before the source is entered, so the walk
      // resumes at the next one.
      const int k = ++path.back().k;
      if (k > node.total_sources()) {
        settle(*path.take_last().reader);
      } else if (carries_value(node, k)) {
        enter(node.producer(k));
      }
    }
  }

  void settle(IrInstruction& node) {
    if (node.is_phi()) return settle_phi(node);
    if (index_move_from_output_index(node)) {
      work_on_register(node);
      // The lanes that this write leaves alone must already be in the register, so the merged
      // value is noted for a move.
      if (node.is_partial_write()) need_in_register(node, node.total_sources());
      return;
    }

    if (is_conditional_select(node)) settle_select(node);
    if (!node.merge_producer()) return;
    // Example: a node that writes x over a value with y in a temporary and z in the register ends
    // with x and y in temporaries.
    in_temporary_[node.id()] |= lanes_in_temporary(node, node.total_sources());
    if (node.merge_producer()->dest.file == output_.file) node.remove_merge_source();
  }

  bool arrives_in_register(const IrInstruction& node, int k) const {
    // True as soon as one written lane is missing from the temporary lanes. A source without a
    // producer has none, so it counts as arriving in the register.
    return !lanes_in_temporary(node, k).covers(node.written_lanes());
  }

  void settle_phi(IrInstruction& phi) {
    // One such source is enough to turn the whole phi to the register, and then its other sources
    // need moves on their edges.
    if (!any_of(phi.source_indices(), [&](int k) { return arrives_in_register(phi, k); })) return;
    work_on_register(phi);
    for (int k : phi.source_indices()) need_in_register(phi, k);
  }

  void settle_select(IrInstruction& select) {
    for (int kept : {FIRST_CHOICE, SECOND_CHOICE}) {
      // The first choice is tried first. If its opcode cannot be rewritten, the second gets its
      // turn, and if neither fits the select stays as it is.
      if (!arrives_in_register(select, kept) || !rewrite_select_opcode(select, kept)) continue;
      work_on_register(select);
      return need_in_register(select, KEPT_VALUE_SOURCE);
    }
  }

  void work_on_register(IrInstruction& node) {
    output_.redirect(node);
    in_temporary_[node.id()] = Lanes();
  }

  void need_in_register(IrInstruction& reader, int k) {
    if (!lanes_in_temporary(reader, k).empty()) needed_in_register_.push_back({&reader, k});
  }

  void move_into_register(IrInstruction& reader, int k) {
    IrInstruction& value = *reader.producer(k);
    // Lanes that the export does not write are not moved: with an export of xyz and y and w in
    // temporaries, only y is.
    const Lanes lanes = export_.written_lanes() & lanes_in_temporary(reader, k);
    if (lanes.empty() || value.is(OpcodeCategory::UNDEFINED)) return;

    IrInstruction& move = output_.new_move(lanes, {value, Swizzle::identity_on(lanes)});
    reader.set_producer(k, &move);
    if (reader.is_phi()) {
      // Source k of a phi arrives from predecessor k - 1, so the move runs only on that edge.
      reader.block()->predecessor(k - 1)->append(move);
    } else if (!index_move_from_output_index(reader)) {
      insert_before(reader, move);
    } else if (value.is_phi()) {
      value.block()->insert_after_phis(move);
    } else {
      insert_after(value, move);
    }
  }

  ShaderUnit& unit_;
  IrInstruction& export_;
  OutputRegister output_;
  Vector<Lanes> in_temporary_;  // by id: the channels of the value that are not in the output register
  Vector<Use> needed_in_register_;
};

}  // namespace

void propagate_indexed_output(IrInstruction& output) {
  if (output.producer(1)) IndexedOutput(output).run();
}

}  // namespace tessu::compiler
