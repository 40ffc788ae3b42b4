/*
 * Cuts an instruction in two so that a piece can issue now, and rewrites the node in place as the
 * rest. The target's model proposes the piece; if it is acceptable, Splitter gives it a node with
 * copies of the data edges. A lane piece becomes a partial write of the same value, while other
 * pieces become a source of a shorter instruction. Instruction and graph must change together,
 * since edges name sources by number.
 */
#include "compiler/backend/schedule/list/splitting.h"

#include "compiler/backend/schedule/issue/constant_slots.h"
#include "compiler/backend/schedule/issue/copies.h"
#include "compiler/backend/schedule/state/priorities.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

constexpr int ADDEND = 3;

// What is left of a dot product once a piece has taken some of its terms, and its addend if it had one.
struct DotRemainder {
  Opcode whole;
  Opcode piece;
  Opcode rest;
  int terms_left;
};

constexpr DotRemainder DOT_REMAINDERS[] = {
    {Opcode::DOT3, Opcode::MUL, Opcode::DOT2_ADD, 2},     {Opcode::DOT4, Opcode::MUL, Opcode::DOT3_ADD, 3},
    {Opcode::DOT3_ADD, Opcode::MAD, Opcode::DOT2_ADD, 2}, {Opcode::DOT2_ADD, Opcode::MAD, Opcode::MAD, 1},
    {Opcode::DOT4, Opcode::DOT3, Opcode::MAD, 1},
};

const DotRemainder* find_dot_remainder(const IrInstruction& whole, const IrInstruction& piece) {
  for (const DotRemainder& row : DOT_REMAINDERS) {
    if (whole.is(row.whole) && piece.is(row.piece)) return &row;
  }
  return nullptr;
}

bool is_product_of(const IrInstruction& piece, const IrInstruction& whole) {
  return whole.is(Opcode::MAD) && piece.is(Opcode::MUL, Opcode::SCALAR_MUL, Opcode::MUL_PREVIOUS);
}

bool is_lane_of(const IrInstruction& piece, const IrInstruction& whole) {
  return whole.info().is_channelwise() && piece.source_count() == whole.source_count();
}

bool sums_products(const IrInstruction& whole) {
  return whole.is(Opcode::SUM_OF_PRODUCTS, Opcode::SUM_OF_PRODUCTS_ALT);
}

// Rewrites a node into what is left of it beside a piece.
class Splitter {
 public:
  Splitter(SchedulerState& state, SchedNode& node, const SplitPiece& piece)
      : state_(state),
        graph_(state.graph),
        node_(node),
        whole_(*node.instruction),
        piece_(graph_.create_sched_node(*piece.instruction, node, node.earliest_cycle)),
        term_(piece.term),
        lane_(piece.lane) {}

  SchedNode& run(int split_class) {
    // Copied before the rewrite below, which may drop or renumber the node's own edges.
    for (const SchedEdge* edge : node_.in_edges) {
      if (!edge->is_data()) continue;
      SchedEdge inherited = *edge;
      inherited.to = &piece_;
      graph_.add_edge(inherited);
    }

    // The count must come off while the instruction still has its old lanes and class, or the
    // totals would drift.
    state_.model.uncount_node(node_);
    if (is_lane_of(*piece_.instruction, whole_)) {
      move_lane_to_node();
    } else {
      start_local_value(state_, piece_);
      add_piece_to_rest(split_class);
    }
    classify_node(state_, node_);
    return piece_;
  }

 private:
  // The two become partial writes of one value, the piece first.
  void move_lane_to_node() {
    IrInstruction& piece = *piece_.instruction;
    const Lanes lane = Lanes::only(lane_);
    whole_.dest.mask -= lane;
    clear_unread_source_channels(whole_);
    piece.dest.file = whole_.dest.file;
    piece.flags.set(InstructionFlag::GLOBAL, whole_.has(InstructionFlag::GLOBAL));
    // The earlier partial write has to be handed to the piece before the rest points to the piece,
    // so that the chain stays whole: earlier write, piece, rest.
    if (IrInstruction* kept = whole_.merge_producer()) piece.set_merge_source(*kept);
    whole_.set_merge_source(piece);
    if (node_.value_group) node_.value_group->add(piece_);

    // Runs over a copy, because the body changes the node's list of out-edges.
    for (SchedEdge* edge : PtrVector<SchedEdge>(state_.unit.scratch(), node_.out_edges)) {
      if (!edge->is_data() || !edge->lanes.has(lane_)) continue;
      IrInstruction& reader = *edge->to->instruction;
      const int operand = edge->reading.operand;
      // A reader of x and y, with x split off, keeps its edge for y and gains one from the piece
      // for x.
      if (edge->lanes != lane) {
        graph_.remove_lanes(*edge, lane);
        graph_.add_sched_edge(piece_, *edge->to, edge->reading, lane);
        continue;
      }
      graph_.change_producer(*edge, piece_);
      if (operand > 0 && reader.producer(operand) == &whole_) reader.set_producer(operand, &piece);
    }
    graph_.add_order_edge(piece_, node_, EdgeKind::OVERLAP, 1);
  }

  void add_piece_to_rest(int split_class) {
    if (sums_products(whole_)) return shorten_sum_of_products(split_class);
    if (const DotRemainder* remainder = find_dot_remainder(whole_, *piece_.instruction)) return shorten_dot(*remainder);

    // a * b + c  ->  piece + c
    drop_reads(1);
    drop_reads(2);
    // Source 2 must have lost its edges before the addend's are renumbered to 2. The other way
    // round, dropping source 2 would take the addend's edge along.
    move_source(ADDEND, 2);
    whole_.change_opcode(Opcode::ADD);
    read_piece(1, Swizzle::replicate(lane_));
  }

  void shorten_dot(const DotRemainder& remainder) {
    const int taken = remainder.piece == Opcode::DOT3 ? 3 : 1;
    drop_reads(ADDEND);
    whole_.change_opcode(remainder.rest);
    for (int i : {1, 2}) {
      const Swizzle before = whole_.source(i).swizzle;
      Swizzle after = SWIZZLE_NONE;
      // With term 1 gone from a DOT4, k = 0, 1, 2 picks the old lanes 0, 2, 3. Where a DOT3 took
      // terms 0 to 2, k = 0 picks lane 3.
      for (int k = 0; k < remainder.terms_left; ++k) after.set(k, before[k < term_ ? k : k + taken]);
      whole_.set_swizzle(i, remainder.terms_left == 1 ? Swizzle::replicate(after[X]) : after);
    }
    // A dot product reads its addend in the lane after its terms: z with two left, w with three.
    read_piece(ADDEND, remainder.terms_left == 1 ? Swizzle::replicate(lane_) : only_at(remainder.terms_left, lane_));
  }

  // Pair k is sources 2k + 1 and 2k + 2, read in lane k. The piece times one takes the place of pair `place`.
  void shorten_sum_of_products(int place) {
    const auto first_of = [](int pair) { return 2 * pair + 1; };
    const auto put_constant = [&](int i, float value, int pair) {
      drop_reads(i);
      whole_.set_source(i, float_literal(state_.unit, value).swizzled(only_at(pair, pair)));
    };

    // With term 0 taken and place 2, sources 5 and 6 move to 1 and 2, where lane x now reads the
    // channel that lane z read. Source 5 then becomes the piece, and source 6 becomes 1.
    for (int side : {0, 1}) {
      drop_reads(first_of(term_) + side);
      if (term_ == place) continue;
      const int channel = whole_.source(first_of(place) + side).swizzle[place];
      move_source(first_of(place) + side, first_of(term_) + side);
      whole_.set_swizzle(first_of(term_) + side, only_at(term_, channel));
    }
    read_piece(first_of(place), only_at(place, lane_));
    put_constant(first_of(place) + 1, 1.0f, place);
    // A multiply-add piece also empties the pair after `place`, which becomes 0 * 0 and adds
    // nothing. There is no pair after w.
    if (piece_.instruction->is(Opcode::MAD, Opcode::MAD_IEEE) && place < W) {
      for (int side : {0, 1}) put_constant(first_of(place + 1) + side, 0.0f, place + 1);
    }
    if (place != 1) return;

    // What is left is a * b + piece * 1, a plain multiply-add. Reads from source 4 on must go
    // before the opcode changes, because drop_reads ignores operands beyond the source count.
    for (int i : from_to(ADDEND + 1, whole_.source_count())) drop_reads(i);
    whole_.change_opcode(whole_.is(Opcode::SUM_OF_PRODUCTS) ? Opcode::MAD : Opcode::MAD_IEEE);
    for (int i : {1, 2, ADDEND})
      whole_.set_swizzle(i, Swizzle::replicate(whole_.source(i).swizzle[i == ADDEND ? Y : X]));
    clear_unread_source_channels(whole_);
  }

  static Swizzle only_at(int lane, int channel) { return SWIZZLE_NONE.with(lane, channel); }

  void drop_reads(int operand) {
    graph_.remove_in_edges(node_, [&](const SchedEdge& edge) {
      return edge.is_data() && edge.reading.operand == operand && operand <= whole_.source_count();
    });
  }

  void move_source(int from, int to) {
    whole_.set_source(to, whole_.source(from));
    for (SchedEdge* edge : node_.in_edges) {
      if (edge->reading.operand == from) edge->reading.operand = to;
    }
  }

  void read_piece(int operand, Swizzle swizzle) {
    whole_.set_source(operand, {*piece_.instruction, swizzle});
    graph_.add_sched_edge(piece_, node_, {operand, 0}, Lanes::only(lane_));
  }

  SchedulerState& state_;
  // Members are initialised in this order, and piece_ is created through graph_, which must
  // therefore stay above it.
  DependenceGraph& graph_;
  SchedNode& node_;
  IrInstruction& whole_;
  SchedNode& piece_;
  int term_;
  int lane_;
};

bool can_split(const SchedulerState& state, const SchedNode& node, const SplitPiece& piece) {
  const IrInstruction& whole = *node.instruction;
  // add_piece_to_rest treats whatever is neither a sum of products nor in the table as a MAD that
  // lost its product, so other pairings must be refused here.
  if (!is_lane_of(*piece.instruction, whole)) {
    return is_product_of(*piece.instruction, whole) || sums_products(whole) ||
           find_dot_remainder(whole, *piece.instruction);
  }
  // The piece must not overwrite what the rest reads, as it would in t.xy = t.xx * c.xy.
  return !whole.has(InstructionFlag::FIXED_DESTINATION) && state.registers.lane_is_spent(node, piece.lane);
}

}  // namespace

SchedNode* split_for_free_slot(SchedulerState& state, SchedNode& node, int split_class) {
  int& splits = state.unit.counters.splits;
  if (splits >= state.unit.compiler().limits.split_limit) return nullptr;
  if (reads_constant_slot(node) && !kc_slots_available(state, node)) return nullptr;

  const std::optional<SplitPiece> piece = state.model.split_off(*node.instruction);
  if (!piece) return nullptr;
  if (!can_split(state, node, *piece)) {
    piece->instruction->erase();
    return nullptr;
  }
  ++splits;
  return &Splitter(state, node, *piece).run(split_class);
}

}  // namespace tessu::compiler
