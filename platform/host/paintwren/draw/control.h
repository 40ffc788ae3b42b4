// What tests and benchmarks can ask of the processor's stand-in, beyond the render library's own calls.
#pragma once

#include <string>

namespace tessu::host {

// While it is off, draws and vertex processing return at once, so that all the time measured is the driver's.
void set_drawing(bool on);

// A program that the executor stops, or a position-only variant that disagrees with its vertex program, ends its draw.
// Gives a line for each draw so ended since the last call. The lines also go to the standard error stream.
std::string take_draw_faults();

// The rest is for the stand-in itself.

bool is_drawing();
void report_draw_fault(const std::string& fault);

}  // namespace tessu::host
