// Where clauses begin. The group counter watches instructions issue, marks those that must wait for the clause before
// them, and holds back those that the open clause cannot take.
#pragma once

#include "compiler/backend/schedule/model/sched_node.h"

namespace tessu::compiler {

class GroupCounter {
 public:
  virtual void reset();
  virtual bool can_accept(const IrInstruction&) const { return true; }
  virtual void accept(SchedNode& node);
  virtual void close_group(const CycleGroup&) {}

  int clause_start() const { return clause_start_; }
  bool fetch_in_clause() const { return last_fetch_cycle_ >= clause_start_; }

  virtual bool is_fetch(const IrInstruction& instruction) const;
  // Issues in a fetch phase, but does not keep the fetches that read it out of that phase.
  virtual bool is_fetch_second_class(const IrInstruction&) const { return false; }
  // Sets state for a later fetch, and no arithmetic may come between the two.
  virtual bool is_class_a(const IrInstruction&) const { return false; }
  // Opens a run of exports, and no fetch may come before the last of them.
  virtual bool is_class_b(const IrInstruction&) const { return false; }

  bool is_fetch_type(const IrInstruction& instruction) const {
    return is_fetch(instruction) || is_fetch_second_class(instruction);
  }

 protected:
  void begin_clause_at(const SchedNode& node);
  void note_fetch(const SchedNode& node);
  // It reads or overwrites what a fetch of the open clause may not have delivered yet.
  bool waits_for_open_clause(const SchedNode& node) const;

 private:
  int clause_start_ = 1;
  int last_fetch_cycle_ = 0;
};

}  // namespace tessu::compiler
