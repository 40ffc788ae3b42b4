// The blocks that mark the boundaries of regions. The unit's block list keeps a region's blocks together, in order:
//
//   if:    IF_HEADER, then arm, else arm, IF_FOOTER
//   loop:  LOOP_HEADER, body, LOOP_FOOTER, exit block (the header's second successor), POST_LOOP_FOOTER
//
// A call has no edge to its subroutine, whose blocks follow EXIT.
#pragma once

#include "compiler/core/ir/block.h"

namespace tessu::compiler {

class IfHeaderBlock;
class LoopHeaderBlock;
class SubrEntryBlock;

// Base of the classes that stand for exactly one kind.
template <BlockKind KIND>
class BlockOfKind : public Block {
 public:
  explicit BlockOfKind(ShaderUnit& unit) : Block(unit, KIND) {}
  static bool describes(const Block& block) { return block.kind() == KIND; }
};

class EntryBlock : public BlockOfKind<BlockKind::ENTRY> {
 public:
  using BlockOfKind::BlockOfKind;

  // Declarations gather at the top, in the order in which they are made; anything else goes right behind them.
  void add_declaration(IrInstruction& instruction);

  IrInstruction* declaration_point = &start_marker();
};

using ExitBlock = BlockOfKind<BlockKind::EXIT>;

class IfFooterBlock : public Block {
 public:
  IfFooterBlock(ShaderUnit& unit, BlockKind kind, IfHeaderBlock* header) : Block(unit, kind), header(header) {}
  static bool describes(const Block& block) { return block.is_if_footer(); }

  IfHeaderBlock* header;
};

class IfHeaderBlock : public Block {
 public:
  // Appends the branch, and makes the footer and, unless one is given, the then block with its edge.
  // A branch on a boolean constant makes a short if, which the hardware takes as a jump.
  IfHeaderBlock(ShaderUnit& unit, IrInstruction& branch, IfHeaderBlock* parent, Block* then_block = nullptr);
  // Without branch, arms and footer.
  IfHeaderBlock(ShaderUnit& unit, BlockKind kind) : Block(unit, kind) {}
  static bool describes(const Block& block) { return block.is_if_header(); }

  void set_region_level(int region_level);
  // The BREAK or CONTINUE of an if that does nothing but jump in its then arm; null for any other if.
  Block* jump_arm() const;
  // Each arm is one block.
  bool is_simple_if_else() const;

  IrInstruction* branch = nullptr;
  Block* then_block = nullptr;
  Block* else_block = nullptr;
  IfFooterBlock* footer = nullptr;
  IfHeaderBlock* parent = nullptr;  // the if that was open when this one was
  bool chained = false;             // a jump out of the ifs within it lands behind it
  bool flat_arms = true;            // no call and no other if lies within it
  bool top_level = true;            // no other if was open when the program opened it
};

// LOOP_FOOTER jumps back; POST_LOOP_FOOTER is where the loop is left.
class LoopFooterBlock : public Block {
 public:
  LoopFooterBlock(ShaderUnit& unit, BlockKind kind, LoopHeaderBlock* header) : Block(unit, kind), header(header) {}
  static bool describes(const Block& block) { return block.is_loop_footer() || block.is_post_loop_footer(); }

  LoopHeaderBlock* header;
};

class JumpBlock : public Block {
 public:
  JumpBlock(ShaderUnit& unit, BlockKind kind, LoopHeaderBlock* loop, int open_ifs)
      : Block(unit, kind), loop(loop), open_ifs(open_ifs) {}
  static bool describes(const Block& block) { return block.is_jump(); }

  LoopHeaderBlock* loop;
  int open_ifs;  // between the loop and the jump
};

class LoopHeaderBlock : public BlockOfKind<BlockKind::LOOP_HEADER> {
 public:
  // Appends the loop-control instruction and makes the two footers.
  LoopHeaderBlock(ShaderUnit& unit, IrInstruction& control, LoopHeaderBlock* enclosing_loop);
  // Without control instruction and footers.
  explicit LoopHeaderBlock(ShaderUnit& unit) : BlockOfKind(unit) {}

  // The definition of the loop constant: x holds the count, y and z the start and step of the index.
  IrInstruction* loop_constant_definition() const;
  int loop_constant_count() const;
  int loop_constant_start() const;
  int loop_constant_step() const;
  int64_t loop_constant_end() const;  // what the index would be after the last turn; -1 without an integer index
  bool loop_constants_known() const;

  IrInstruction* control = nullptr;
  LoopFooterBlock* footer = nullptr;
  LoopFooterBlock* post_footer = nullptr;
  LoopHeaderBlock* enclosing_loop = nullptr;
  bool is_rep = false;      // it has no index
  bool uses_index = false;  // something in it is addressed by the index
  bool open_ended = false;  // only a break ends it
  int break_count = 0;
  int continue_count = 0;
  int open_ifs = 0;               // while it is translated
  int first_instruction_id = -1;  // of the first instruction that its translation made
  // Where the loop constant does not give them.
  LiteralKey start = LiteralKey::of_int(0);
  LiteralKey step = LiteralKey::of_int(1);
};

class JumpTableBlock : public BlockOfKind<BlockKind::JUMP_TABLE> {
 public:
  JumpTableBlock(ShaderUnit& unit, IrInstruction* selector);

  IrInstruction* selector;
  PtrVector<Block> targets;
};

class JumpTableFooterBlock : public BlockOfKind<BlockKind::JUMP_TABLE_FOOTER> {
 public:
  JumpTableFooterBlock(ShaderUnit& unit, JumpTableBlock* table) : BlockOfKind(unit), table(table) {}

  JumpTableBlock* table;
};

class BarrierBlock : public BlockOfKind<BlockKind::BARRIER> {
 public:
  using BlockOfKind::BlockOfKind;

  IrInstruction* barrier = nullptr;
};

class CallBlock : public BlockOfKind<BlockKind::CALL_BLOCK> {
 public:
  CallBlock(ShaderUnit& unit, SubrEntryBlock* callee) : BlockOfKind(unit), callee(callee) {}

  SubrEntryBlock* callee;
};

class SubrExitBlock : public BlockOfKind<BlockKind::SUBR_EXIT> {
 public:
  SubrExitBlock(ShaderUnit& unit, SubrEntryBlock* entry) : BlockOfKind(unit), entry(entry) {}

  SubrEntryBlock* entry;
};

class SubrEntryBlock : public BlockOfKind<BlockKind::SUBR_ENTRY> {
 public:
  SubrEntryBlock(ShaderUnit& unit, int label);

  int label;
  SubrExitBlock* exit = nullptr;
  PtrVector<CallBlock> call_sites;  // its phis have one source for each
};

// Where an inlined call ends, and so where a return from it lands.
class InlineFuncEndBlock : public BlockOfKind<BlockKind::INLINE_FUNC_END> {
 public:
  InlineFuncEndBlock(ShaderUnit& unit, int label) : BlockOfKind(unit), label(label) {}

  int label;
};

// Code that has sunk out of the arms of an if, and runs when any of them does.
class AnyBlock : public BlockOfKind<BlockKind::ANY> {
 public:
  explicit AnyBlock(ShaderUnit& unit);

  // Each ends up in its set once, as the last.
  void add_input(IrInstruction& instruction);
  void add_output(IrInstruction& instruction);

  PtrVector<IrInstruction> inputs;   // defined outside, used inside
  PtrVector<IrInstruction> outputs;  // defined inside, used outside
};

// Stands in the other arm of an if for an ANY block, whose registers it keeps alive.
class MirrorBlock : public BlockOfKind<BlockKind::MIRROR> {
 public:
  MirrorBlock(ShaderUnit& unit, AnyBlock* mirrored) : BlockOfKind(unit), mirrored(mirrored) {}

  AnyBlock* mirrored;
};

// The header of a footer, and the footer at which a header's region is left.
Block& header_of(const Block& footer);
Block& closing_footer_of(const Block& header);

// An empty block of the same kind, level and flags, without edges. A copy of a header or a footer still lacks the links
// to the rest of its region. Kinds that a unit or a subroutine has only once give a SIMPLE block.
Block& clone_block(const Block& block);

}  // namespace tessu::compiler
