// A node of the control-flow graph: instructions between a start and an end marker, and ordered edges.
// Positions in the edge vectors mean something (then before else, phi sources in the order of the predecessors), so
// every edit here replaces an edge in place. No entry is ever null.
#pragma once

#include "compiler/core/ir/instruction.h"
#include "compiler/core/support/bit_set.h"

namespace tessu::compiler {

enum class BlockKind : uint8_t {
  SIMPLE,
  ENTRY,
  EXIT,
  LOOP_HEADER,
  LOOP_FOOTER,
  POST_LOOP_FOOTER,
  IF_HEADER,
  IF_HEADER_S,
  IF_FOOTER,
  IF_FOOTER_S,
  JUMP_TABLE,
  JUMP_TABLE_FOOTER,
  BREAK,
  CONTINUE,
  BARRIER,
  CALL_BLOCK,
  INLINE_FUNC_END,
  ANY,
  MIRROR,
  SUBR_ENTRY,
  SUBR_EXIT,
};

enum class BlockFlag : uint32_t {
  HAS_FETCH = 0x1,
  WRITES_G = 0x2,
  WRITES_KN = 0x4,
  EXPORT_REGION = 0x8,
  WRITES_TXK = 0x10,
  LOOP_COPY = 0x20,
  DOMINATES_EXIT = 0x40,
  NO_IF_CONVERSION = 0x400,
  IF_CONVERTIBLE = 0x800,
  NESTED_IF = 0x1000,  // an if header with an if opened inside it, or opened inside another, where jumps become flags
  ON_SUBROUTINE_PATH = 0x2000,  // runs whenever its subroutine does
  BEGINS_CLAUSE = 0x4000,
  FEEDS_RESTRICTED_FETCH = 0x8000,
  FEEDS_PINNED = 0x10000,
  NEEDS_BARRIER = 0x20000,
  JUMP_GUARD = 0x40000,
};

class Block : public ListNode<Block> {
 public:
  using Instructions = List<IrInstruction>;

  // Made through ShaderUnit::new_block, and in the unit's block list only once it is inserted there.
  explicit Block(ShaderUnit& unit, BlockKind kind = BlockKind::SIMPLE);

  int id() const { return id_; }
  ShaderUnit& unit() const { return *unit_; }

  BlockKind kind() const { return kind_; }
  const char* kind_name() const;
  bool is_simple() const { return kind_ == BlockKind::SIMPLE; }
  bool is_entry() const { return kind_ == BlockKind::ENTRY; }
  bool is_exit() const { return kind_ == BlockKind::EXIT; }
  bool is_if_header() const { return kind_ == BlockKind::IF_HEADER || kind_ == BlockKind::IF_HEADER_S; }
  bool is_if_footer() const { return kind_ == BlockKind::IF_FOOTER || kind_ == BlockKind::IF_FOOTER_S; }
  bool is_short_if() const { return kind_ == BlockKind::IF_HEADER_S || kind_ == BlockKind::IF_FOOTER_S; }
  bool is_loop_header() const { return kind_ == BlockKind::LOOP_HEADER; }
  bool is_loop_footer() const { return kind_ == BlockKind::LOOP_FOOTER; }
  bool is_post_loop_footer() const { return kind_ == BlockKind::POST_LOOP_FOOTER; }
  bool is_break() const { return kind_ == BlockKind::BREAK; }
  bool is_continue() const { return kind_ == BlockKind::CONTINUE; }
  bool is_barrier() const { return kind_ == BlockKind::BARRIER; }
  bool is_call_block() const { return kind_ == BlockKind::CALL_BLOCK; }
  bool is_inline_func_end() const { return kind_ == BlockKind::INLINE_FUNC_END; }
  bool is_any() const { return kind_ == BlockKind::ANY; }
  bool is_mirror() const { return kind_ == BlockKind::MIRROR; }
  bool is_subroutine_entry() const { return kind_ == BlockKind::SUBR_ENTRY; }
  bool is_subroutine_exit() const { return kind_ == BlockKind::SUBR_EXIT; }
  bool is_jump() const { return is_break() || is_continue(); }
  bool is_region_header() const { return is_if_header() || is_loop_header(); }
  bool is_region_footer() const { return is_if_footer() || is_loop_footer() || is_post_loop_footer(); }

  // The block as one of the classes of block_kinds.h: `as` answers null for another kind, `to` insists.
  template <typename Kind>
  Kind* as() const {
    return Kind::describes(*this) ? static_cast<Kind*>(const_cast<Block*>(this)) : nullptr;
  }
  template <typename Kind>
  Kind& to() const {
    assert(Kind::describes(*this));
    return *static_cast<Kind*>(const_cast<Block*>(this));
  }

  bool has(BlockFlag flag) const { return flags.has(flag); }

  // Instructions. The ranges leave out the markers, and may be walked while the block is edited.

  IrInstruction& start_marker() const { return *instructions_.first(); }
  IrInstruction& end_marker() const { return *instructions_.last(); }
  Range<Instructions::Forward> instructions() const {
    return {Instructions::Forward(start_marker().next()), Instructions::Forward(&end_marker())};
  }
  Range<Instructions::Backward> instructions_reversed() const {
    return {Instructions::Backward(end_marker().prev()), Instructions::Backward(&start_marker())};
  }
  Range<Instructions::Forward> phis() const {
    return {Instructions::Forward(start_marker().next()), Instructions::Forward(&first_non_phi())};
  }
  int instruction_count() const { return instructions_.size() - MARKER_COUNT; }
  bool is_empty() const { return instruction_count() == 0; }
  // The end marker, in a block that holds nothing else.
  IrInstruction& first_non_phi() const;

  // Each takes the instruction out of the block that it is in, and answers it.
  IrInstruction& append(IrInstruction& instruction) { return insert_before(end_marker(), instruction); }
  IrInstruction& prepend(IrInstruction& instruction) { return insert_after(start_marker(), instruction); }
  IrInstruction& insert_after_phis(IrInstruction& instruction) { return insert_before(first_non_phi(), instruction); }
  IrInstruction& insert_before(IrInstruction& position, IrInstruction& instruction);
  IrInstruction& insert_after(IrInstruction& position, IrInstruction& instruction);
  // `a` stands ahead of `b`, both in this block. Positions are spaced apart so that an instruction inserted between
  // two takes one between theirs; where there is none left, the block is numbered again when it is next asked.
  bool precedes(const IrInstruction& a, const IrInstruction& b) const;

  // Edges. Null past the last one.

  Block* successor(int i = 0) const { return successors.get(i); }
  Block* predecessor(int i = 0) const { return predecessors.get(i); }
  Block* first_simple_or_entry_predecessor() const;
  Block* first_simple_or_exit_successor() const;

  // The edge to `old` goes to `replacement` instead.
  void redirect_successor(Block& old, Block& replacement);

  // Erases the instructions and leaves the unit's block list. The edges are the caller's business.
  void erase();

  static constexpr int MARKER_COUNT = 2;

  PtrVector<Block> successors;
  PtrVector<Block> predecessors;
  Flags<BlockFlag> flags;
  int level = 0;            // the number of loops around it
  Block* region = nullptr;  // the nearest ENTRY or SUBR_ENTRY; see compute_block_register_use
  int mark = -1;            // belongs to the pass that is running; see ShaderUnit::new_visit
  int weight = 0;           // grows with how often it runs; see compute_block_weights
  bool emptied = false;

  // See compute_dominators.
  Block* immediate_dominator = nullptr;
  PtrVector<Block> dominator_children;
  PtrVector<Block> dominance_frontier;
  int dominator_depth = 0;

 protected:
  BlockKind kind_;

 private:
  friend class IrInstruction;

  void take_position(IrInstruction& inserted);
  void number_positions() const;

  ShaderUnit* unit_;
  int id_;
  mutable bool positions_current_ = false;
  Instructions instructions_;
};

// Next to an instruction that is in a block.
inline IrInstruction& insert_before(IrInstruction& position, IrInstruction& instruction) {
  return position.block()->insert_before(position, instruction);
}
inline IrInstruction& insert_after(IrInstruction& position, IrInstruction& instruction) {
  return position.block()->insert_after(position, instruction);
}

// Nothing happens when the edge exists.
void add_edge(Block& from, Block& to);
void remove_edge(Block& from, Block& to);
void insert_block_on_edge(Block& from, Block& to, Block& middle);
// Joins `before` to `after` in the block's place.
void bypass_block(Block& block, Block& before, Block& after);
// Bypasses and erases the block, handing its place in the dominator tree to `after`.
void remove_block(Block& block, Block& before, Block& after);

// Keeps the children of the old and the new dominator in step.
void set_immediate_dominator(Block& block, Block* dominator);
// Each block dominates itself.
bool dominates(const Block& a, const Block& b);
Block* common_dominator(Block& a, Block& b);

}  // namespace tessu::compiler
