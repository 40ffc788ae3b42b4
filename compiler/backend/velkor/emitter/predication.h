// Ifs, breaks and continues without branches. Every thread walks through every word, and a word under the predicate
// takes effect only in the threads that are running.
//
// Lane w of one temporary counts the reasons that a thread has not to run, and the predicate holds while it is 0. Each
// nested if that the thread does not enter adds 1 until its end. A continue and a break store counts so large that no
// end of an if undoes them; the loop does.
#pragma once

#include "compiler/backend/velkor/microcode/microcode_buffer.h"

namespace tessu::compiler::velkor {

struct LoopJumps {
  bool breaks = false;
  bool continues = false;

  bool any() const { return breaks || continues; }
};

class Predication {
 public:
  Predication(ShaderUnit& unit, MicrocodeBuffer& code);

  // Of the words that follow.
  PredicateMode mode() const { return modes_.back(); }

  // Nothing in a flat if changes the predicate.
  void begin_if(const IrInstruction& branch, bool is_flat);
  void begin_else();
  void end_if();

  void begin_loop(LoopJumps jumps);
  void jump(const Block& jump);
  void jump_if(const IrInstruction& branch, const Block& jump);
  void end_iteration(LoopJumps jumps);
  void end_loop(LoopJumps jumps);

  // A subroutine runs under the predicate, whoever calls it.
  void prepare_call();
  void begin_subroutine();
  void end_subroutine() { pop_mode(); }

 private:
  struct SaveSlot {
    int number;
    int lane;
  };

  bool is_outermost() const { return mode() == PredicateMode::ALWAYS; }
  void pop_mode();

  int count_register();
  AluSource count() { return {count_register(), Swizzle::replicate(W)}; }
  AluDestination into_count() { return {count_register(), Lanes::only(W)}; }
  SaveSlot save_slot(int index);

  void run_all_threads();
  void restore(const AluSource& value, PredicateMode predicate);

  ShaderUnit& unit_;
  MicrocodeBuffer& code_;
  Vector<PredicateMode> modes_;
  bool count_is_kept_ = true;  // Not in a flat if that lies in no other region.

  // The counts from outside the open loops lie in the spare lanes of the first register, and then in further ones.
  Vector<int> registers_;
  int next_slot_ = 0;
  int slots_used_ = 0;
};

}  // namespace tessu::compiler::velkor
