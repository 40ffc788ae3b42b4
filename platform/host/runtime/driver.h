// The driver as the runtime meets it: a library to load, and a table of callbacks.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/include/d3dm/callbacks.h"

namespace tessu::host {

// Throws std::runtime_error, saying what was being done, unless the result is a success.
void require(Result result, const std::string& doing);
std::string name_of(Result result);

struct DriverInfo {
  std::string name;
  std::string description;
  AdapterIdentifier identifier;
  DeviceCaps caps;
  std::vector<DisplayMode> modes;
  uint32_t current_mode;
  std::vector<FormatSupport> formats;
};

// The library is attached for as long as this lives. Making one throws when it cannot be loaded or refuses to attach.
class Driver {
 public:
  Driver();
  Driver(const Driver&) = delete;
  ~Driver();

  const DriverCallbackTable& callbacks() const { return callbacks_; }

  // Gives back the record as the callback left it:  driver.call(&DriverCallbackTable::unlock_resource,
  // {resource}).result
  template <typename Args>
  Args call(int (*DriverCallbackTable::*callback)(Args*), Args args = {}) const {
    if ((callbacks_.*callback)(&args) != 1) throw std::runtime_error("a callback did not answer 1");
    return args;
  }

  DriverInfo info() const;

 private:
  void* library_;
  DriverCallbackTable callbacks_{};
};

}  // namespace tessu::host
