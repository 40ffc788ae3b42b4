// Grows the control-flow graph as the program's ifs, loops, jumps and subroutines go by, and keeps the code builder at
// the block in which the next instruction belongs. Flow that is not properly nested ends the compile as malformed.
//
// Every if footer can be reached. When both arms jump, the second jump is made behind the footer instead:
//
//   if c { a; break } else { b; continue }   ->   if c { a; break } else { b }; continue
#pragma once

#include "compiler/core/registers/code_builder.h"
#include "compiler/core/support/hash_set.h"
#include "compiler/frontend/context/translation_record.h"

namespace tessu::compiler {

class FlowBuilder {
 public:
  FlowBuilder(CodeBuilder& code, TranslationRecord& record);

  LoopHeaderBlock* innermost_loop() const { return loops_.get(loops_.size() - 1); }
  // False between the end of one function and the label of the next.
  bool in_function() const { return in_function_; }

  void open_if(IrInstruction& branch);
  void open_else();
  void close_if();
  void open_loop(bool is_rep);
  void close_loop();
  // The index is that of the innermost loop that has one, or else a caller's.
  void note_index_use();
  // A BREAK or a CONTINUE. It must be the last thing in its arm or loop body.
  void jump(BlockKind kind);
  // A jump that is left for lower_jump_instructions.
  void jump_to_label(Opcode opcode, int label);
  void end_inlined_call(int label);

  void call(int label);
  void open_subroutine(int label);
  void close_function();
  void finish();

 private:
  struct OpenIf {
    IfHeaderBlock* header;
    Block* then_end;
  };

  IfHeaderBlock* innermost_if() const { return ifs_.empty() ? nullptr : ifs_.back().header; }
  SubrEntryBlock& subroutine(int label);
  void make_pending_jump();

  // Each puts a block behind the last one, at the current level. `follow` adds the edge between the two.
  Block& place(Block& block);
  Block& follow(Block& block);
  void continue_in(Block& block) { code_->move_to(block); }
  void continue_behind(Block& block);
  void require(bool well_formed) const;

  ShaderUnit* unit_;
  CodeBuilder* code_;
  TranslationRecord* record_;
  Block* last_;
  int level_ = 0;
  Vector<OpenIf> ifs_;
  PtrVector<LoopHeaderBlock> loops_;
  std::optional<BlockKind> pending_jump_;
  SubrEntryBlock* subroutine_ = nullptr;
  HashMap<SubrEntryBlock*> subroutines_by_label_;  // every call and every label looks its subroutine up
  bool in_function_ = true;
};

}  // namespace tessu::compiler
