/*
 * Decides whether a constant read fits the windows that a clause already has, and opens or widens
 * one if it can. find_constant_slot tries the windows in order through window_serving, and turns
 * to free_constant_window only when none serves. The caller's windows change only on success.
 */
#include "compiler/backend/schedule/model/constant_windows.h"

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

constexpr int LOW_CONSTANT_COUNT = 8;

bool shows_same_buffer(const ConstantWindow& a, const ConstantWindow& b) {
  return a.slot == b.slot && a.selector == b.selector;
}

bool covers(const ConstantWindow& window, int number) {
  return number >= window.base && number < window.base + window.size;
}

}  // namespace

ConstantWindow ConstantWindow::around(const IrInstruction& read) {
  const IrInstruction* source = read.producer(1);
  // The base is rounded down to a multiple of 16: a read of register 37 needs the window from 32
  // to 47.
  return {read.index.array, read.dest.index_value / NARROW * NARROW, NARROW, read.dest.file == RegisterFile::KC_AL,
          source && source->is(Opcode::SET_RESOURCE_INDEX) ? source : nullptr};
}

std::optional<ConstantWindow> window_serving(const IssueModel& model, ConstantWindow window,
                                             const IrInstruction& read) {
  const ConstantWindow wanted = ConstantWindow::around(read);
  if (!window.is_open() || window.by_loop != wanted.by_loop) return {};
  if (!shows_same_buffer(window, wanted) && !model.constant_slots_compatible(window.slot, wanted.slot)) return {};
  if (covers(window, wanted.base)) return window;

  const bool may_widen = !window.by_loop && window.size == ConstantWindow::NARROW &&
                         read.unit().target().instruction_resource_class(read) == ConstantWindow::WIDE;
  if (!may_widen) return {};
  window.size = ConstantWindow::WIDE;
  // A window grows by one narrow step either way. From 16 to 31, a read at base 0 makes it 0 to 31
  // and one at 32 makes it 16 to 47, while one at 48 is refused.
  if (wanted.base < window.base) window.base -= ConstantWindow::NARROW;
  if (covers(window, wanted.base)) return window;
  return {};
}

std::optional<int> free_constant_window(const IrInstruction& read, Span<const ConstantWindow> windows) {
  const bool first_is_reserved = read.unit().option_enabled(Option::LOW_CONSTANT_WINDOW);
  if (first_is_reserved && read.dest.index_value < LOW_CONSTANT_COUNT && windows.size() > 0) return 0;
  // With the option on, window 0 is kept for reads of registers 0 to 7.
  for (int i = first_is_reserved ? 1 : 0; i < windows.size(); ++i) {
    if (!windows[i].is_open()) return i;
  }
  return {};
}

bool find_constant_slot(const IssueModel& model, const IrInstruction& read, Span<ConstantWindow> windows) {
  const ConstantWindow wanted = ConstantWindow::around(read);
  for (ConstantWindow& window : windows) {
    const auto serving = window_serving(model, window, read);
    if (!serving) continue;
    if (!shows_same_buffer(window, wanted) && !model.constant_slot_match()) return false;
    // window_serving worked on a copy, so any widening takes effect only here.
    window = *serving;
    return true;
  }
  const auto free = free_constant_window(read, {windows.data, windows.count});
  if (free) windows[*free] = wanted;
  return free.has_value();
}

}  // namespace tessu::compiler
