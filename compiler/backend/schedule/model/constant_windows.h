// A constant buffer is read through a window of 16 or 32 registers, and a clause has only a few windows.
#pragma once

#include <optional>

#include "compiler/backend/schedule/model/issue_model.h"

namespace tessu::compiler {

inline constexpr int MAX_CONSTANT_WINDOWS = 4;

struct ConstantWindow {
  static constexpr int CLOSED = -1;
  static constexpr int NARROW = 16;
  static constexpr int WIDE = 32;

  // The narrow window that an indexed copy into file kc or kc_al needs.
  static ConstantWindow around(const IrInstruction& read);

  bool is_open() const { return slot != CLOSED; }

  int slot = CLOSED;
  int base = 0;
  int size = 0;
  bool by_loop = false;
  const IrInstruction* selector = nullptr;  // where the buffer is chosen at run time: what chooses it
};

// The window, widened if need be, when it can serve the read too.
std::optional<ConstantWindow> window_serving(const IssueModel& model, ConstantWindow window, const IrInstruction& read);

// The window that a read opens when none serves it.
std::optional<int> free_constant_window(const IrInstruction& read, Span<const ConstantWindow> windows);

// Makes room for the read among the windows, and answers whether there was any.
bool find_constant_slot(const IssueModel& model, const IrInstruction& read, Span<ConstantWindow> windows);

}  // namespace tessu::compiler
