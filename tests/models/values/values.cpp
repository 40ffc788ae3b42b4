/*
 * Supplies the inputs for a run of a program and judges its results against those of another run.
 * Environment::random fills the inputs and constants from a seeded generator, and slot_of maps
 * registers to slots so that the outputs of different models meet under the same key. differences
 * then walks the expected results, compares lane by lane with agree, and writes a line for each
 * mismatch. The comparison is one-sided: the expected results decide which lanes and outputs
 * matter.
 */
#include "tests/models/values/values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "compiler/include/bits.h"

namespace tessu::test {
namespace {

using Usage = Slot::Usage;

std::string to_string(const MemoryAddress& address) {
  return "stream " + std::to_string(address.stream) + " vertex " + std::to_string(address.vertex) + " slot " +
         std::to_string(address.slot);
}

// The loop fixes the order of the four draws, so a seed gives the same vector everywhere.
Vector4 random_vector(Random& random, float low, float high) {
  Vector4 vector;
  for (float& lane : vector) lane = random.real(low, high);
  return vector;
}

bool covers(const LaneValues& expected, const LaneValues& actual) {
  // An expected lane without a value accepts anything; one with a value needs a written lane that
  // agrees. So (1, _, _, _) covers (1, 5, _, _), but not the reverse.
  return std::equal(expected.begin(), expected.end(), actual.begin(),
                    [](auto wanted, auto found) { return !wanted || (found && agree(*wanted, *found)); });
}

template <typename Key>
std::string mismatches(const std::map<Key, LaneValues>& expected, const std::map<Key, LaneValues>& actual) {
  std::string text;
  for (const auto& [key, wanted] : expected) {
    const auto entry = actual.find(key);
    // A key that is missing from the actual results counts as four unwritten lanes, which still
    // passes if nothing definite was expected.
    const LaneValues found = entry == actual.end() ? LaneValues{} : entry->second;
    if (covers(wanted, found)) continue;
    // The overload for addresses above hides those of the outer namespace. Argument lookup finds
    // the one for Slot, but LaneValues is a std type, so its calls must be qualified.
    text += to_string(key) + ": expected " + test::to_string(wanted) + ", got " + test::to_string(found) + "\n";
  }
  return text;
}

}  // namespace

// The margin is absolute up to 1 and relative above: 1/4096 for an expected 0.5, 8/4096 for 8.
float tolerance_at(float expected) { return TOLERANCE * std::max(1.0f, std::fabs(expected)); }

bool agree(float expected, float actual) {
  // Lets equal infinities and NaNs with the same bits agree, which the subtraction below could
  // not.
  if (bits_of(expected) == bits_of(actual)) return true;
  // An infinite expected value would have an infinite tolerance and accept any finite number,
  // hence the check.
  return std::isfinite(expected) && std::fabs(expected - actual) <= tolerance_at(expected);
}

Slot slot_of(il::RegisterType type, int number) {
  using Type = il::RegisterType;
  switch (type) {
    case Type::POSITION: return {Usage::POSITION, number};
    case Type::POINT_SIZE: return {Usage::POINT_SIZE, number};
    // Diffuse takes the even indices and specular the odd ones, so diffuse 1 is colour 2 and
    // specular 0 is colour 1.
    case Type::DIFFUSE: return {Usage::COLOUR, 2 * number};
    case Type::SPECULAR: return {Usage::COLOUR, 2 * number + 1};
    case Type::FOG: return {Usage::FOG, number};
    case Type::INTERPOLANT:
    case Type::TEXTURE_COORDINATE:
    case Type::INTERFACE_INPUT:
    case Type::INTERFACE_OUTPUT:
    case Type::INPUT:
    case Type::OUTPUT: return {Usage::GENERIC, number};
    case Type::VERTEX_INPUT: return {Usage::ELEMENT, number};
    case Type::INDEX: return {Usage::INDEX, number};
    case Type::PIXEL_COLOUR: return {Usage::PIXEL_COLOUR, number};
    case Type::DEPTH: return {Usage::DEPTH, number};
    // The register number is dropped; the type alone tells these slots apart.
    default: return {Usage::SYSTEM, number_of(type)};
  }
}

Vector4 smooth_texture(int sampler, float u, float v) {
  // Each lane is a wave of its own direction, so that exchanged coordinates and exchanged lanes both show.
  constexpr double DIRECTIONS[4][2] = {{1.3, 0.4}, {-0.5, 1.1}, {0.8, -0.9}, {0.3, 0.7}};
  Vector4 colour;
  for (int lane = 0; lane < 4; ++lane) {
    const double phase = DIRECTIONS[lane][0] * u + DIRECTIONS[lane][1] * v + sampler + 1.7 * lane;
    // Maps the sine from -1..1 to 0..1. Sampler 0 at (0, 0) has phase 0 in the first lane, which
    // gives 0.5.
    colour[lane] = static_cast<float>(0.5 + 0.5 * std::sin(phase));
  }
  return colour;
}

Vector4 Environment::input(Slot slot) const {
  const auto entry = inputs.find(slot);
  return entry == inputs.end() ? Vector4{0, 0, 0, 1} : entry->second;
}

// Every draw advances the one generator, so adding or moving a draw changes all later values for a
// given seed.
Environment Environment::random(Random& random) {
  constexpr float RANGE = 2;
  Environment made;
  for (int i = 0; i < ELEMENT_COUNT; ++i) made.inputs[{Usage::ELEMENT, i}] = random_vector(random, -RANGE, RANGE);
  for (int i = 0; i < INTERPOLANT_COUNT; ++i) made.inputs[{Usage::GENERIC, i}] = random_vector(random, -RANGE, RANGE);
  for (const Slot slot : {Slot{Usage::COLOUR, 0}, Slot{Usage::COLOUR, 1}, Slot{Usage::FOG, 0}}) {
    made.inputs[slot] = random_vector(random, 0, 1);
  }
  // All four lanes are 0 here, whereas a missing input would have 1 in the last.
  made.inputs[{Usage::INDEX, il::VERTEX_INDEX_REGISTER}] = {};
  made.inputs[{Usage::INDEX, il::STREAM_INDEX_REGISTER}] = {static_cast<float>(random.below(4))};
  for (Vector4& constant : made.constants) constant = random_vector(random, -RANGE, RANGE);
  // Braces fix the order of the draws. The longest loop counts 3, 5, 7, 9: four rounds from 3 in
  // steps of 2.
  for (auto& loop : made.integers) loop = {random.between(0, 4), random.between(0, 3), random.between(1, 2), 0};
  for (bool& boolean : made.booleans) boolean = random.chance(50);
  return made;
}

LaneValues lanes_of(const Vector4& values) { return {values[0], values[1], values[2], values[3]}; }

std::string differences(const Results& expected, const Results& actual) {
  // The text tells what the actual run did, and nothing else is compared once the runs disagree on
  // this.
  if (expected.killed != actual.killed) return expected.killed ? "the pixel survived\n" : "the pixel was killed\n";
  if (expected.killed) return "";
  std::string text = mismatches(expected.outputs, actual.outputs) + mismatches(expected.memory, actual.memory);
  for (const auto& [address, lanes] : actual.memory) {
    // mismatches looks only at expected keys, so addresses written without being expected are
    // found here.
    if (expected.memory.count(address) == 0) text += to_string(address) + ": stray write of " + to_string(lanes) + "\n";
  }
  return text;
}

std::string to_string(Slot slot) {
  // Indexed by the number of the usage, so the names must follow the order of Slot::Usage.
  constexpr const char* NAMES[] = {"position", "point size", "colour", "back colour",  "fog",   "texture coordinate",
                                   "generic",  "element",    "index",  "pixel colour", "depth", "system value"};
  return std::string(NAMES[number_of(slot.usage)]) + " " + std::to_string(slot.index);
}

std::string to_string(const LaneValues& lanes) {
  std::string text;
  for (const std::optional<float>& lane : lanes) {
    // An unwritten lane stays "_", so a result may read (1, _, 0.5, _).
    char digits[24] = "_";
    if (lane) std::snprintf(digits, sizeof digits, "%.7g", *lane);
    text += (text.empty() ? "(" : ", ") + std::string(digits);
  }
  return text + ")";
}

std::string to_string(const Results& results) {
  std::string text = results.killed ? "killed\n" : "";
  for (const auto& [slot, lanes] : results.outputs) text += to_string(slot) + " = " + to_string(lanes) + "\n";
  for (const auto& [address, lanes] : results.memory) text += to_string(address) + " = " + to_string(lanes) + "\n";
  return text;
}

}  // namespace tessu::test
