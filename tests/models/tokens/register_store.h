// The registers of one run of the interpreter: what the program has written, and behind that the environment.
#pragma once

#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "tests/models/tokens/operations.h"
#include "tests/models/values/values.h"

namespace tessu::test {

// A register with its addressing resolved.
struct Location {
  il::RegisterType type = il::RegisterType::TEMPORARY;
  int number = 0;
  int element = 0;  // Of a register array.

  bool operator<(const Location& other) const {
    return std::tie(type, number, element) < std::tie(other.type, other.number, other.element);
  }
};

class RegisterStore {
 public:
  struct OutputLane {
    Slot slot;
    int lane = 0;
    Estimate value;
  };

  RegisterStore(il::ShaderType shader, const Environment& environment) : shader_(shader), environment_(environment) {}

  // Integer and boolean constants are read as the floats of their values.
  Estimates read(const Location& location) const;
  void write(const Location& location, int lane, Estimate value);

  // Gives a lane of an interface register its usage.
  void declare(const Location& location, int lane, Slot slot) { usages_[location][lane] = slot; }

  std::vector<OutputLane> written_outputs() const;

 private:
  bool is_output(il::RegisterType type) const;
  Slot slot_at(const Location& location, int lane) const;
  Estimate initial_value(const Location& location, int lane) const;

  il::ShaderType shader_;
  const Environment& environment_;
  std::map<Location, std::array<std::optional<Estimate>, il::LANE_COUNT>> written_;
  std::map<Location, std::array<std::optional<Slot>, il::LANE_COUNT>> usages_;
};

}  // namespace tessu::test
