#include "tests/compiler/determinism/digests/fold_digest.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "compiler/core/opcodes/folding.h"
#include "compiler/core/operands/channels.h"
#include "tests/compiler/determinism/digests/digest.h"

namespace tessu::test {
namespace {

using namespace compiler;

constexpr uint32_t MANTISSA = 0x007fffff;
constexpr uint8_t DECLINED = 0, FOLDED = 1;

constexpr float PI = 3.14159274f, HALF_PI = PI / 2;
constexpr uint32_t QUIET_NAN = 0x7fc00000, NEGATIVE_NAN_WITH_PAYLOAD = 0xffc00001, LEAST_DENORMAL = 1;

// At the edges of the rules: signed zeros, the quarter turns, the limits of the conversions, overflow and the rest.
constexpr float FLOATS[] = {
    0.0f,    -0.0f,    1.0f, -1.0f, 0.5f,  2.0f,        -2.5f,         2.5f,  3.0f, 0.1f,     PI,
    HALF_PI, -HALF_PI, 1e8f, -1e8f, 1e38f, 16777216.0f, 2147483648.0f, -3e9f, 5e9f, INFINITY, -INFINITY,
};
// Bit patterns for the NaNs and for the shifts, the divisions and the integer compares.
constexpr uint32_t PATTERNS[] = {
    QUIET_NAN, NEGATIVE_NAN_WITH_PAYLOAD, LEAST_DENORMAL, 3, 7, 31, 32, 33, 40, 256, 0x7fffffff, 0xfffffffb, 0xffffffff,
};
// The third source is only ever an addend or the second choice of a select.
constexpr float THIRD_VALUES[] = {0.0f, -1.0f, INFINITY, 7.0f};

std::vector<uint32_t> all_values() {
  std::vector<uint32_t> values(std::begin(PATTERNS), std::end(PATTERNS));
  for (float value : FLOATS) values.push_back(bits_of(value));
  return values;
}

bool is_nan(uint32_t bits) { return std::isnan(float_of(bits)); }

template <typename Values>
bool any_nan(const Values& values) {
  return std::any_of(std::begin(values), std::end(values), is_nan);
}

// Arithmetic hands on the payload of a NaN, or makes its own, whose mantissa is never all ones; the integers of all
// ones and the greatest integer have such a mantissa, and keep their bits.
void add_result(Digest& digest, std::optional<uint32_t> result, bool of_nan) {
  if (!result) {
    digest.add(DECLINED);
    return;
  }
  const bool is_made_nan = is_nan(*result) && (of_nan || (*result & MANTISSA) != MANTISSA);
  digest.add(FOLDED, is_made_nan ? QUIET_NAN : *result);
}

// Four of the values, spread out by the step.
ChannelValues channels(const std::vector<uint32_t>& values, size_t first, size_t step) {
  ChannelValues picked{};
  for (int lane = 0; lane < LANE_COUNT; ++lane) picked[lane] = values[(first + lane * step) % values.size()];
  return picked;
}

}  // namespace

uint64_t digest_of_folds() {
  const std::vector<uint32_t> values = all_values();
  Digest digest;
  for (int number = 0; number < static_cast<int>(Opcode::COUNT); ++number) {
    const auto opcode = static_cast<Opcode>(number);
    for (uint32_t s1 : values) {
      for (uint32_t s2 : values) {
        for (float s3 : THIRD_VALUES) {
          const uint32_t sources[] = {s1, s2, bits_of(s3)};
          add_result(digest, fold_component(opcode, s1, s2, sources[2]), any_nan(sources));
        }
      }
    }
    for (size_t i = 0; i < values.size(); ++i) {
      for (size_t j = 0; j < values.size(); ++j) {
        const ChannelValues a = channels(values, i, 1), b = channels(values, j, i + 1),
                            c = channels(values, i + j, j + 1);
        add_result(digest, fold_reduction(opcode, a, b, c), any_nan(a) || any_nan(b) || any_nan(c));
      }
    }
  }
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    for (uint32_t x : values) {
      for (uint32_t y : values) {
        for (uint32_t w : values) {
          const uint32_t sources[] = {x, y, w};
          add_result(digest, fold_lighting(lane, float_of(x), float_of(y), float_of(w)), any_nan(sources));
        }
      }
    }
  }
  return digest.value();
}

}  // namespace tessu::test
