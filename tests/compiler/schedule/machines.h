// The two machines for which units are built by hand: Velkor, and one that says yes where Velkor says no.
#pragma once

#include "tests/compiler/schedule/schedule_fixture.h"

namespace tessu::test {

using namespace compiler;

inline constexpr Swizzle XXXX = Swizzle::replicate(X);
inline constexpr Swizzle YYYY = Swizzle::replicate(Y);

// Any two instructions in a cycle, except that a sum of products goes alone.
class WideModel : public IssueModel {
 public:
  static constexpr int WIDTH = 2;

  explicit WideModel(ShaderCompiler& compiler) : IssueModel(compiler) {}

  void reset() override { used_ = 0; }
  bool can_accept(const IrInstruction& instruction) const override {
    const bool alone = queue_reads_alone && find_lds_q_source(instruction) != 0;
    return used_ + cost(instruction) <= (alone ? cost(instruction) : WIDTH);
  }
  void accept(IrInstruction& instruction) override { used_ += cost(instruction); }
  bool group_empty() const override { return used_ == 0; }
  bool group_full() const override { return used_ >= WIDTH; }
  IssueClass issue_class(const IrInstruction& instruction) const override {
    return cost(instruction) == 0 ? IssueClass::NO_UNIT : IssueClass::VECTOR;
  }

  bool accept_forwarded(SchedNode&, int) override { return true; }
  bool can_merge_queue_read(const SchedNode&, const SchedNode&) const override { return merges_reads; }
  bool fetch_phase_hint() const override { return ends_every_clause; }
  bool keep_insertion_point(InsertionPoint& point) const override {
    point.free_lanes = only_scalar_room ? Lanes() : ALL_LANES;
    point.scalar_unit_free = only_scalar_room;
    return !group_full();
  }
  bool can_add_lanes(int, bool) const override { return true; }
  bool shares_index_registers() const override { return shares_index; }

  int split_class(const IrInstruction& instruction) const override {
    return cost(instruction) == WIDTH && piece.instruction ? piece_class : NO_SPLIT;
  }
  std::optional<SplitPiece> split_off(const IrInstruction&) override { return std::exchange(piece, {}); }

  bool merges_reads = false;
  bool queue_reads_alone = false;  // what takes a result from the queue needs a word of its own
  bool shares_index = false;
  bool index_reads_take_a_slot = false;
  bool ends_every_clause = false;
  bool only_scalar_room = false;
  SplitPiece piece;
  int piece_class = 1;

 private:
  int cost(const IrInstruction& instruction) const {
    if (index_reads_take_a_slot && index_move_to_index_file(instruction)) return 1;
    if (instruction.has(InstructionFlag::TAKES_NO_SLOT)) return 0;
    return instruction.info().has(Capability::REDUCTION) || instruction.is(Opcode::SUM_OF_PRODUCTS) ? WIDTH : 1;
  }

  int used_ = 0;
};

class Velkor : public HandScheduled {
 protected:
  // A chain of `length` instructions, which is the critical path and leaves one place free in each cycle.
  IrInstruction& chain(int length) {
    IrInstruction* value = &input(7);
    for (int i = 0; i < length; ++i) value = &add(Opcode::FRACTION, ALL_LANES, {{*value, Swizzle("yzwx")}});
    return *value;
  }

  // A constant at the index in one channel of the value.
  IrInstruction& indexed_by(IrInstruction& value, Swizzle channel) {
    IrInstruction& move = add(Opcode::INDEXED_COPY, ALL_LANES, {{value, channel}});
    move.dest.file = RegisterFile::CBI;
    return move;
  }

  // What is added from now on lies in a later block.
  IfHeaderBlock& pass_an_if() {
    IfHeaderBlock& header = begin_if(CompareKind::GREATER, input(7));
    begin_else(header);
    end_if(header);
    return header;
  }
};

class WideMachine : public Velkor {
 protected:
  WideMachine() { start_over_with<TargetWith<WideModel, GroupCounter>>(); }

  WideModel& model() { return static_cast<WideModel&>(target().issue_model()); }
};

}  // namespace tessu::test
