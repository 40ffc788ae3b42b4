#include "tests/models/tokens/random_arithmetic.h"

#include <algorithm>
#include <utility>

#include "compiler/include/il/controls.h"
#include "tests/models/tokens/operations.h"
#include "tests/models/values/values.h"

namespace tessu::test {
namespace {

using il::Opcode;
using il::Selector;
using Type = il::RegisterType;

constexpr int FILLED_TEMPORARIES = 4;  // Enough for a matrix.
constexpr int CONSTANT_COUNT = 12;
constexpr int FIRST_LITERAL = 32;
constexpr Vector4 LITERALS[] = {{0, 1, 2, 0.5f}, {-1, 4, 0.25f, 3}};

// Each use can fold into a new vector of literals, and the target has a window of only fourteen.
constexpr int LITERAL_USES = 10;

// What an opcode needs of its sources.
enum class Needs { NOTHING, POSITIVE_FIRST, NONZERO_FIRST, NONZERO_SECOND, UNRELATED_SECOND };

struct Recipe {
  Opcode opcode;
  int weight;
  Features features = {};
  Needs needs = Needs::NOTHING;
};

constexpr Recipe RECIPES[] = {
    {Opcode::ADD, 12},
    {Opcode::MULTIPLY, 12},
    {Opcode::MULTIPLY_ADD, 10},
    {Opcode::MOVE, 12},
    {Opcode::SUBTRACT, 4},
    {Opcode::MAXIMUM, 4},
    {Opcode::MINIMUM, 4},
    {Opcode::DOT3, 3},
    {Opcode::DOT4, 3},
    {Opcode::DOT2_ADD, 2},
    {Opcode::BLEND, 2},
    {Opcode::CLAMP, 2},
    {Opcode::ABSOLUTE, 2},
    {Opcode::MOVE_ALIAS, 1},
    {Opcode::MOVE_COLOUR, 1},
    {Opcode::MOVE_EXPANDED, 1},
    {Opcode::MOVE_MARKED, 1},

    {Opcode::RECIPROCAL, 3, Feature::FUNCTIONS, Needs::NONZERO_FIRST},
    {Opcode::RECIPROCAL_SQRT, 2, Feature::FUNCTIONS, Needs::POSITIVE_FIRST},
    {Opcode::SQRT, 1, Feature::FUNCTIONS, Needs::POSITIVE_FIRST},
    {Opcode::DIVIDE, 1, Feature::FUNCTIONS, Needs::NONZERO_SECOND},
    {Opcode::POWER, 1, Feature::FUNCTIONS, Needs::POSITIVE_FIRST},
    {Opcode::EXP, 1, Feature::FUNCTIONS},
    {Opcode::EXP2, 1, Feature::FUNCTIONS},
    {Opcode::EXP2_PARTS, 1, Feature::FUNCTIONS},
    {Opcode::LOG, 1, Feature::FUNCTIONS, Needs::NONZERO_FIRST},
    {Opcode::LOG2, 1, Feature::FUNCTIONS, Needs::POSITIVE_FIRST},
    {Opcode::LOG2_PARTS, 1, Feature::FUNCTIONS, Needs::POSITIVE_FIRST},
    {Opcode::SINE, 1, Feature::FUNCTIONS},
    {Opcode::COSINE, 1, Feature::FUNCTIONS},
    {Opcode::TANGENT, 1, Feature::FUNCTIONS},
    {Opcode::COSINE_SINE, 1, Feature::FUNCTIONS},
    {Opcode::COSINE_SINE_ALIAS, 1, Feature::FUNCTIONS},
    {Opcode::ARC_SINE, 1, Feature::FUNCTIONS},
    {Opcode::ARC_COSINE, 1, Feature::FUNCTIONS},
    {Opcode::ARC_TANGENT, 1, Feature::FUNCTIONS},
    {Opcode::REDUCE_ANGLE, 1, Feature::FUNCTIONS},

    {Opcode::SELECT, 3, Feature::STEPS},
    {Opcode::SET_COMPARE, 3, Feature::STEPS, Needs::UNRELATED_SECOND},
    {Opcode::MOVE_IF_NONZERO, 1, Feature::STEPS},
    {Opcode::SIGN, 1, Feature::STEPS},
    {Opcode::FLOOR, 1, Feature::STEPS},
    {Opcode::CEILING, 1, Feature::STEPS},
    {Opcode::ROUND, 1, Feature::STEPS},
    {Opcode::TRUNCATE, 1, Feature::STEPS},
    {Opcode::FRACTION, 1, Feature::STEPS},
    {Opcode::MODULO, 1, Feature::STEPS, Needs::NONZERO_SECOND},

    {Opcode::CROSS, 1, Feature::GEOMETRY},
    {Opcode::LENGTH, 1, Feature::GEOMETRY},
    {Opcode::DISTANCE, 1, Feature::GEOMETRY, Needs::UNRELATED_SECOND},
    {Opcode::DISTANCE_VECTOR, 1, Feature::GEOMETRY},
    {Opcode::NORMALISE, 1, Feature::GEOMETRY, Needs::NONZERO_FIRST},
    {Opcode::REFLECT, 1, Feature::GEOMETRY},
    {Opcode::FACE_FORWARD, 1, Feature::GEOMETRY},
    {Opcode::DETERMINANT, 1, Feature::GEOMETRY},
    {Opcode::TRANSPOSE, 1, Feature::GEOMETRY},
    {Opcode::MATRIX_4X4, 1, Feature::GEOMETRY},
    {Opcode::MATRIX_4X3, 1, Feature::GEOMETRY},
    {Opcode::MATRIX_3X4, 1, Feature::GEOMETRY},
    {Opcode::MATRIX_3X3, 1, Feature::GEOMETRY},
    {Opcode::MATRIX_3X2, 1, Feature::GEOMETRY},
};

const Recipe& draw_recipe(Random& random, Features features) {
  constexpr int HEAVIEST = 12;
  for (;;) {
    const Recipe& recipe = RECIPES[random.below(static_cast<int>(std::size(RECIPES)))];
    const bool allowed = recipe.features.empty() || features.has_any(recipe.features);
    if (allowed && random.below(HEAVIEST) < recipe.weight) return recipe;
  }
}

Operand with(Operand operand, const il::SourceModifier& modifier) {
  operand.modifier = modifier.encode();
  if (operand.modifier == il::SourceModifier::implied(operand.type).encode()) operand.modifier.reset();
  return operand;
}

Operand negated(const Operand& operand) {
  il::SourceModifier modifier = operand.source_modifier();
  for (bool& negate : modifier.negate) negate = !negate;
  return with(operand, modifier);
}

LaneSet written_lanes(const Instruction& instruction, const Operand& destination) {
  LaneSet lanes = 0;
  for (int lane = 0; lane < result_width(instruction.opcode); ++lane) {
    if (destination.destination_modifier().lanes[lane] != il::LaneMode::KEEP) lanes |= 1u << lane;
  }
  return lanes;
}

}  // namespace

Operand swizzled(Type type, int number, const il::Selectors& selectors) { return with({type, number}, {selectors}); }

Operand masked(Type type, int number, LaneSet lanes) {
  il::DestinationModifier modifier;
  for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
    if ((lanes >> lane & 1) == 0) modifier.lanes[lane] = il::LaneMode::KEEP;
  }
  return lanes == ALL_LANES ? Operand{type, number} : Operand{type, number, modifier.encode()};
}

RandomArithmetic::RandomArithmetic(Random& random, const ProgramKnobs& knobs, std::vector<Instruction>& code)
    : defined(knobs.temporaries),
      random_(random),
      knobs_(knobs),
      code_(code),
      literals_left_(has(Feature::LITERALS) ? LITERAL_USES : 0) {}

void RandomArithmetic::emit(Instruction instruction) {
  const std::optional<Operand>& target = instruction.destination;
  if (target && target->type == Type::TEMPORARY && target->number < knobs_.temporaries) {
    defined[target->number] |= written_lanes(instruction, *target);
    latest_ = target->number;
  }
  code_.push_back(std::move(instruction));
}

il::Selectors RandomArithmetic::selectors(LaneSet lanes) {
  if (lanes == ALL_LANES && random_.chance(40)) return il::IDENTITY;
  il::Selectors chosen;
  for (Selector& selector : chosen) {
    do {
      selector = static_cast<Selector>(random_.below(il::LANE_COUNT));
    } while ((lanes >> number_of(selector) & 1) == 0);
  }
  return random_.chance(30) ? il::replicate(chosen[0]) : chosen;
}

Operand RandomArithmetic::temporary(int number) {
  if (defined[number] == 0) number %= FILLED_TEMPORARIES;
  return swizzled(Type::TEMPORARY, number, selectors(defined[number]));
}

Operand RandomArithmetic::input() {
  const int number = random_.between(0, INPUT_COUNT);
  if (knobs_.type == il::ShaderType::VERTEX) return swizzled(Type::VERTEX_INPUT, number, selectors(ALL_LANES));
  return swizzled(number < INPUT_COUNT ? Type::INTERPOLANT : Type::DIFFUSE, number % INPUT_COUNT, selectors(ALL_LANES));
}

Operand RandomArithmetic::constant() {
  const int number = random_.below(CONSTANT_COUNT);
  Operand operand = swizzled(Type::FLOAT_CONSTANT, number, selectors(ALL_LANES));
  if (has_loop_counter && has(Feature::RELATIVE_ADDRESSES) && random_.chance(40)) operand.relative = {0, 0, true};
  return operand;
}

Operand RandomArithmetic::uniform() { return random_.chance(50) ? input() : constant(); }

Operand RandomArithmetic::literal(float value) const {
  const int number = std::count(LITERALS[0].begin(), LITERALS[0].end(), value) > 0 ? 0 : 1;
  const auto lane = std::find(LITERALS[number].begin(), LITERALS[number].end(), value) - LITERALS[number].begin();
  return swizzled(Type::FLOAT_CONSTANT, FIRST_LITERAL + number, il::replicate(static_cast<Selector>(lane)));
}

// The latest result is the likeliest source, so that little of the program is dead.
Operand RandomArithmetic::plain_source() {
  if (literals_left_ > 0 && random_.chance(15)) {
    --literals_left_;
    const int number = FIRST_LITERAL + (random_.chance(75) ? 0 : 1);
    return swizzled(Type::FLOAT_CONSTANT, number, selectors(ALL_LANES));
  }
  if (random_.chance(35)) return uniform();
  return temporary(random_.chance(35) ? latest_ : random_.below(knobs_.temporaries));
}

Operand RandomArithmetic::source() {
  const Operand operand = plain_source();
  il::SourceModifier modifier = operand.source_modifier();
  if (random_.chance(20)) modifier.negate.fill(true);
  if (has(Feature::MODIFIERS) && random_.chance(25)) {
    for (bool* flag : {&modifier.complement, &modifier.bias, &modifier.times_two, &modifier.saturate}) {
      *flag = random_.chance(12);
    }
    modifier.sign = random_.chance(5);
    modifier.absolute = random_.chance(35);
    const bool negates_lanes = random_.chance(20);
    const bool selects_constants = random_.chance(25);
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      if (negates_lanes) modifier.negate[lane] = random_.chance(50);
      if (selects_constants && random_.chance(45))
        modifier.selectors[lane] = random_.pick({Selector::ZERO, Selector::ONE});
    }
  }
  return with(operand, modifier);
}

// |a| + |b| for some a and an input or constant b, which is seldom near zero and never a round number.
Operand RandomArithmetic::positive(bool may_negate) {
  const int number = knobs_.temporaries;
  Instruction sum{Opcode::ADD, 0, {}, {}, Operand{Type::TEMPORARY, number}, {plain_source(), uniform()}};
  for (Operand& term : sum.sources) {
    il::SourceModifier modifier = term.source_modifier();
    modifier.absolute = true;
    term = with(term, modifier);
  }
  emit(sum);
  const Operand operand = swizzled(Type::TEMPORARY, number, selectors(ALL_LANES));
  return may_negate && random_.chance(40) ? negated(operand) : operand;
}

Operand RandomArithmetic::rows() {
  if (random_.chance(25)) return {Type::TEMPORARY, 0};
  const int first = random_.below(CONSTANT_COUNT);
  return swizzled(Type::FLOAT_CONSTANT, first, random_.chance(80) ? il::IDENTITY : selectors(ALL_LANES));
}

// Mostly in turn, so that a value lives long enough to be read.
int RandomArithmetic::written_temporary() {
  if (random_.chance(30)) return random_.below(knobs_.temporaries);
  return victim_ = (victim_ + 1) % knobs_.temporaries;
}

Operand RandomArithmetic::decorated(Operand destination) {
  if (!has(Feature::MODIFIERS) || random_.chance(75)) return destination;
  il::DestinationModifier modifier = destination.destination_modifier();
  modifier.saturate = random_.chance(50);
  if (random_.chance(45)) modifier.scale = static_cast<il::Scale>(random_.between(1, il::SCALE_COUNT - 1));
  for (il::LaneMode& mode : modifier.lanes) {
    if (mode == il::LaneMode::WRITE && random_.chance(8)) {
      mode = random_.pick({il::LaneMode::WRITE_ZERO, il::LaneMode::WRITE_ONE});
    }
  }
  destination.modifier = modifier.encode();
  return destination;
}

Operand RandomArithmetic::destination(Opcode opcode) {
  int number = pieces_of_ ? *pieces_of_ : written_temporary();
  if (opcode == Opcode::MOVE_IF_NONZERO) number %= FILLED_TEMPORARIES;
  if (opcode == Opcode::TRANSPOSE) number = 0;

  // Lanes beyond the opcode's own may be named, but not those alone.
  LaneSet lanes = !pieces_of_ && random_.chance(40) ? ALL_LANES : random_.between(1, ALL_LANES);
  if (pieces_of_) lanes = (lanes & ~kept_) != 0 ? lanes & ~kept_ : ALL_LANES & ~kept_;
  if (lanes % (1u << result_width(opcode)) == 0) lanes |= 1;
  return decorated(masked(Type::TEMPORARY, number, lanes));
}

uint32_t RandomArithmetic::control(Opcode opcode) {
  using Compare = il::CompareControl;
  switch (opcode) {
    case Opcode::SET_COMPARE: return random_.below(il::COMPARE_COUNT);
    case Opcode::SELECT: {
      const auto threshold = static_cast<il::Threshold>(random_.chance(50) ? 0 : random_.below(il::THRESHOLD_COUNT));
      return Compare::Against::encode(threshold) | random_.below(il::COMPARE_COUNT);
    }
    case Opcode::NORMALISE: {
      const uint32_t lanes = il::NormaliseControl::FourLanes::encode(random_.chance(30));
      return lanes | random_.below(il::AT_ZERO_COUNT);
    }
    case Opcode::REFLECT: return il::ReflectControl::ScaledByNormal::encode(random_.chance(50));
    default: return takes_zero_mode(opcode) ? random_.below(il::AT_ZERO_COUNT) : 0;
  }
}

void RandomArithmetic::write_operation() {
  const Recipe& recipe = draw_recipe(random_, knobs_.features);
  const auto source_at = [&](int position) {
    if (il::rows_of_operand(recipe.opcode, position) > 1) return rows();
    if (recipe.needs == Needs::POSITIVE_FIRST && position == 1) return positive(false);
    if (recipe.needs == (position == 1 ? Needs::NONZERO_FIRST : Needs::NONZERO_SECOND)) return positive(true);
    return recipe.needs == Needs::UNRELATED_SECOND && position == 2 ? uniform() : source();
  };
  Instruction instruction{recipe.opcode, control(recipe.opcode)};
  const int count = il::shape_of(recipe.opcode).value_or(il::Shape{}).sources;
  for (int position = 1; position <= count; ++position) instruction.sources.push_back(source_at(position));
  instruction.destination = destination(recipe.opcode);
  emit(instruction);
}

// The same operation twice, on the same sources or with two of them exchanged or one negated.
void RandomArithmetic::write_repetition() {
  const Opcode opcode = random_.pick({Opcode::ADD, Opcode::MULTIPLY, Opcode::MAXIMUM, Opcode::DOT3, Opcode::SUBTRACT});
  const Operand first = source();
  Instruction instruction{opcode, 0, {}, {}, {}, {first, random_.chance(20) ? first : source()}};
  instruction.destination = destination(opcode);
  emit(instruction);
  if (random_.chance(40)) write_operation();
  if (random_.chance(40)) std::swap(instruction.sources[0], instruction.sources[1]);
  if (random_.chance(20)) instruction.sources[0] = negated(instruction.sources[0]);
  instruction.destination = destination(opcode);
  emit(instruction);
}

// a + b + c + d or the like, each step reading the one before.
void RandomArithmetic::write_chain() {
  Opcode opcode = random_.pick({Opcode::ADD, Opcode::MULTIPLY});
  const int number = written_temporary();
  const LaneSet lanes = random_.chance(50) ? ALL_LANES : random_.between(1, ALL_LANES);
  Operand total = source();
  for (int steps = random_.between(2, 4); steps > 0; --steps) {
    Instruction step{opcode, 0, {}, {}, masked(Type::TEMPORARY, number, lanes), {total, plain_source()}};
    if (random_.chance(50)) std::swap(step.sources[0], step.sources[1]);
    emit(step);
    if (random_.chance(25)) opcode = opcode == Opcode::ADD ? Opcode::MULTIPLY : Opcode::ADD;
    total = defined[number] == ALL_LANES ? Operand{Type::TEMPORARY, number} : temporary(number);
  }
}

void RandomArithmetic::write_sample() {
  Operand coordinate = random_.chance(40) ? input() : source();
  if (has(Feature::MODIFIERS) && random_.chance(25)) {
    coordinate = positive(true);
    il::SourceModifier modifier = coordinate.source_modifier();
    modifier.divisor = random_.pick({il::Divisor::Z, il::Divisor::W});
    coordinate = with(coordinate, modifier);
  }
  const uint32_t sampler = il::SampleControl::Sampler::encode(random_.below(SAMPLER_COUNT));
  for (int copies = random_.chance(20) ? 2 : 1; copies > 0; --copies) {
    emit({Opcode::SAMPLE, sampler, {}, {}, destination(Opcode::SAMPLE), {coordinate}});
  }
}

// Each piece keeps lanes of the value before it, which need not lie in the same register: a copy may have to bring
// them. The lane that neither writes is never x, which an opcode of one lane must write.
int RandomArithmetic::write_pieces() {
  pieces_of_ = random_.below(FILLED_TEMPORARIES);
  kept_ = 1u << random_.between(1, il::LANE_COUNT - 1);
  write_operation();
  // The second piece leaves a lane of the first, so that the first still has something to keep the older lanes for.
  const Instruction& first = code_.back();
  const LaneSet written = written_lanes(first, *first.destination);
  kept_ |= written & (0u - written);
  if (knobs_.type == il::ShaderType::PIXEL && has(Feature::SAMPLES)) {
    write_sample();
  } else if (random_.chance(50)) {
    Operand whole = input();
    whole.modifier.reset();
    emit({Opcode::MOVE, 0, {}, {}, destination(Opcode::MOVE), {whole}});
  } else {
    write_operation();
  }
  return *std::exchange(pieces_of_, std::nullopt);
}

void RandomArithmetic::write_reader(int number) {
  emit({Opcode::ADD, 0, {}, {}, destination(Opcode::ADD), {Operand{Type::TEMPORARY, number}, source()}});
}

void RandomArithmetic::write_projection() {
  const Operand projected = positive(true);
  il::SourceModifier modifier = projected.source_modifier();
  modifier.divisor = random_.pick({il::Divisor::Y, il::Divisor::Z, il::Divisor::W});
  emit({Opcode::ADD, 0, {}, {}, destination(Opcode::ADD), {with(projected, modifier), source()}});
}

// Inputs and constants lie in -2..2, so twice the size of one is a small index.
void RandomArithmetic::write_indexed_read() {
  Operand index = uniform();
  il::SourceModifier modifier = index.source_modifier();
  modifier.absolute = modifier.times_two = true;
  const int lane = random_.below(il::LANE_COUNT);
  const uint32_t rounds = random_.below(2);
  emit({Opcode::MOVE_ADDRESS, rounds, {}, {}, masked(Type::ADDRESS, 0, 1u << lane), {with(index, modifier)}});

  Operand indexed = constant();
  indexed.relative = {0, lane};
  emit({Opcode::ADD, 0, {}, {}, destination(Opcode::ADD), {source(), indexed}});
}

void RandomArithmetic::write_statement() {
  const bool is_pixel = knobs_.type == il::ShaderType::PIXEL;
  if (is_pixel && has(Feature::SAMPLES) && random_.chance(12)) return write_sample();
  if (!is_pixel && has(Feature::RELATIVE_ADDRESSES) && random_.chance(8)) return write_indexed_read();
  if (has(Feature::MODIFIERS) && random_.chance(2)) return write_projection();
  if (random_.chance(4)) return write_reader(write_pieces());
  if (random_.chance(10)) return write_repetition();
  if (random_.chance(10)) return write_chain();
  write_operation();
}

void RandomArithmetic::write_prologue() {
  int number = FIRST_LITERAL;
  for (const Vector4& values : LITERALS) {
    Instruction definition{Opcode::DEFINE, 0, {}, {}, Operand{Type::FLOAT_CONSTANT, number++}};
    for (const float value : values) definition.words.push_back(bits_of(value));
    emit(definition);
  }
  for (int filled = 0; filled < FILLED_TEMPORARIES; ++filled) {
    Instruction fill{Opcode::MOVE, 0, {}, {}, Operand{Type::TEMPORARY, filled}, {input()}};
    if (random_.chance(60)) {
      fill.opcode = random_.pick({Opcode::ADD, Opcode::MULTIPLY});
      fill.sources.push_back(uniform());
    }
    emit(fill);
  }
  victim_ = FILLED_TEMPORARIES - 1;
}

void RandomArithmetic::write_output(Type type, int number, const std::vector<int>& temporaries) {
  Operand total = temporary(temporaries.front());
  for (size_t i = 1; i < temporaries.size(); ++i) {
    const Operand sum{Type::TEMPORARY, knobs_.temporaries};
    emit({Opcode::ADD, 0, {}, {}, sum, {total, temporary(temporaries[i])}});
    total = sum;
  }
  const LaneSet first_piece = random_.chance(70) ? ALL_LANES : random_.between(1, ALL_LANES);
  for (const LaneSet lanes : {first_piece, ALL_LANES & ~first_piece}) {
    if (lanes == 0) continue;
    const Opcode opcode = random_.pick({Opcode::MOVE, Opcode::MOVE, Opcode::ADD, Opcode::MULTIPLY});
    Instruction write{opcode, 0, {}, {}, decorated(masked(type, number, lanes)), {total}};
    if (random_.chance(15)) write.sources[0] = negated(total);
    if (opcode != Opcode::MOVE) write.sources.push_back(source());
    emit(write);
  }
}

}  // namespace tessu::test
