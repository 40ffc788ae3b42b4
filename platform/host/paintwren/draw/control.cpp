/*
 * Keeps a drawing switch, which starts on, and a text that gathers fault lines until a reader
 * takes them and so empties it.
 */
#include "platform/host/paintwren/draw/control.h"

#include <cstdio>
#include <utility>

namespace tessu::host {
namespace {

bool drawing = true;
std::string faults;

}  // namespace

void set_drawing(bool on) { drawing = on; }
bool is_drawing() { return drawing; }

std::string take_draw_faults() { return std::exchange(faults, {}); }

void report_draw_fault(const std::string& fault) {
  std::fprintf(stderr, "draw fault: %s\n", fault.c_str());
  faults += fault + '\n';
}

}  // namespace tessu::host
