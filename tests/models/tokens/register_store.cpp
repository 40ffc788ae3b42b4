/*
 * Answers each read lane by lane: a value that the program has written wins, and a lane without
 * one falls back to a constant or input of the environment, or to undefined. Writes go in one lane
 * at a time, so one register can mix the two. The slots under which inputs are fetched and outputs
 * reported come from the declared usages, so declarations have to precede the reads and the report
 * that depend on them.
 */
#include "tests/models/tokens/register_store.h"

namespace tessu::test {
namespace {

using Type = il::RegisterType;

template <typename Array>
bool has_index(const Array& array, int index) {
  return index >= 0 && static_cast<size_t>(index) < array.size();
}

}  // namespace

Estimates RegisterStore::read(const Location& location) const {
  const auto entry = written_.find(location);
  Estimates lanes;
  for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
    // A register written in part has empty lanes here: after a write to lane 0 alone, the others
    // still take their initial values.
    const std::optional<Estimate> written = entry == written_.end() ? std::nullopt : entry->second[lane];
    lanes[lane] = written ? *written : initial_value(location, lane);
  }
  return lanes;
}

void RegisterStore::write(const Location& location, int lane, Estimate value) { written_[location][lane] = value; }

std::vector<RegisterStore::OutputLane> RegisterStore::written_outputs() const {
  std::vector<OutputLane> outputs;
  // The map's order sorts the result by type, number and element, then by lane. A lane written
  // with an undefined estimate is reported too.
  for (const auto& [location, lanes] : written_) {
    if (!is_output(location.type)) continue;
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      if (const auto& value = lanes[lane]) outputs.push_back({slot_at(location, lane), lane, *value});
    }
  }
  return outputs;
}

bool RegisterStore::is_output(Type type) const {
  switch (type) {
    case Type::INTERPOLANT:
    case Type::FOG:
    case Type::TEXTURE_COORDINATE:
    case Type::DIFFUSE:
    case Type::SPECULAR:
    case Type::INTERFACE_INPUT:
    case Type::INTERFACE_OUTPUT: return shader_ != il::ShaderType::PIXEL;
    case Type::POSITION:
    case Type::POINT_SIZE:
    case Type::EDGE_FLAG:
    case Type::OUTPUT:
    case Type::PIXEL_COLOUR:
    case Type::PIXEL_FOG:
    case Type::DEPTH:
    case Type::DEPTH_AT_MOST:
    case Type::DEPTH_AT_LEAST:
    case Type::STENCIL:
    case Type::OUTPUT_MASK: return true;
    default: return false;
  }
}

// A usage declared for the lane wins over the register's number. Without one, INPUT 2 of a vertex
// program shares the slot of VERTEX_INPUT 2.
Slot RegisterStore::slot_at(const Location& location, int lane) const {
  if (const auto entry = usages_.find(location); entry != usages_.end()) {
    if (const auto& declared = entry->second[lane]) return *declared;
  }
  const bool is_pixel = shader_ == il::ShaderType::PIXEL;
  if (location.type == Type::INPUT && !is_pixel) return slot_of(Type::VERTEX_INPUT, location.number);
  if (location.type == Type::OUTPUT && is_pixel) return slot_of(Type::PIXEL_COLOUR, location.number);
  return slot_of(location.type, location.number);
}

Estimate RegisterStore::initial_value(const Location& location, int lane) const {
  const int number = location.number;
  switch (location.type) {
    case Type::FLOAT_CONSTANT:
      if (has_index(environment_.constants, number)) return environment_.constants[number][lane];
      break;
    case Type::INTEGER_CONSTANT:
      if (has_index(environment_.integers, number)) return static_cast<float>(environment_.integers[number][lane]);
      break;
    case Type::BOOLEAN_CONSTANT:
      if (has_index(environment_.booleans, number)) return environment_.booleans[number] ? 1.0f : 0.0f;
      break;
    case Type::TEMPORARY:
    case Type::INDEXED_TEMPORARY:
    case Type::ADDRESS:
    case Type::LITERAL:
    case Type::PERSISTENT:
    case Type::GLOBAL:
    case Type::SHARED: break;
    default:
      // An output that was never written has nothing behind it in the environment, so it ends up
      // undefined.
      if (!is_output(location.type)) return environment_.input(slot_at(location, lane))[lane];
  }
  return Estimate::undefined();
}

}  // namespace tessu::test
