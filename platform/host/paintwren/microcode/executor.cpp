/*
 * Interprets a decoded program for one vertex or pixel. Each run resets the state, seeds the input
 * registers and walks the flow words, which loop, call, jump and hand clauses of work words to the
 * two execute overloads. Operands come in through read, and results go out through write or
 * export_results, with a bit for each lane that says whether it is defined. An undefined value may
 * travel from register to register and is reported where it matters, such as at a predicate, a
 * kill or an export. Problems are not thrown: fail records the first in results_.error, which the
 * loops in run and run_clause test.
 */
#include "platform/host/paintwren/microcode/executor.h"

#include <algorithm>
#include <cmath>

#include "platform/host/paintwren/microcode/arithmetic.h"

namespace tessu::host::gpu {
namespace {

constexpr int VERTEX_INDEX_REGISTER = 0;
constexpr int STREAM_INDEX_REGISTER = 2;
// Open loops and pending returns count together, so 40 of one and 25 of the other make 65 and stop
// the run.
constexpr size_t MAX_STACK_DEPTH = 64;
constexpr Lanes XY_LANES = lane_bit(X) | lane_bit(Y);

// Must hold before a float is cast to uint32_t, because that cast is undefined for numbers out of
// range. A NaN fails both comparisons. A fraction passes and is dropped by the cast, so 2.7 acts
// as 2.
bool is_index(Scalar scalar) { return scalar.defined && scalar.number >= 0 && scalar.number <= Executor::MAX_INDEX; }

// Changes numbers only. The defined bits stay as they were, so an undefined lane does not become
// defined here.
Value saturated_if(bool saturates, Value value) {
  if (!saturates) return value;
  for (float& lane : value.lanes) lane = saturate(lane);
  return value;
}

std::string name_of(Lanes lanes) {
  std::string name;
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    if (has_lane(lanes, lane)) name += "xyzw"[lane];
  }
  return name;
}

// Gives the kind that must have been allocated before this export. For the address and memory
// exports export_results overrides the answer, in both stages.
ExportKind kind_of_vertex_export(int number) {
  if (number == EXPORT_POSITION || number == EXPORT_POINT_SIZE) return ExportKind::POSITION;
  return number < INTERPOLANT_COUNT ? ExportKind::PARAMETERS : ExportKind::NONE;
}

ExportKind kind_of_pixel_export(int number) {
  return number < COLOUR_EXPORT_COUNT || number == EXPORT_DEPTH ? ExportKind::PARAMETERS : ExportKind::NONE;
}

// A selected lane keeps its defined bit, but a constant is defined even when the fetch gave
// nothing.
Scalar select_from(const Value& fetched, Selection selection) {
  if (selection <= Selection::W) return fetched[static_cast<int>(selection)];
  return {selection == Selection::ONE ? 1.0F : 0.0F, true};
}

// The lanes of a source that go into a result. What the others select may as well be late.
Lanes lanes_used(const Operation<VectorOpcode, 3>& operation, int source) {
  switch (operation.opcode) {
    // The first two sources are multiplied in x and y, and the third adds its x alone.
    case VectorOpcode::DOT2_ADD: return source < 2 ? lane_bit(X) | lane_bit(Y) : lane_bit(X);
    case VectorOpcode::DOT3: return ALL_LANES & ~lane_bit(W);
    case VectorOpcode::DOT4:
    case VectorOpcode::CUBE: return ALL_LANES;
    // Without an effect, lanes work independently: an add that writes only y needs only y of each
    // source. With an effect, all lanes count, whatever the destination.
    default: return operation.traits.effect == Effect::NONE ? operation.destination.lanes : ALL_LANES;
  }
}

}  // namespace

const Results& Executor::run_vertex(uint32_t vertex_index, uint32_t stream_index) {
  reset(Stage::VERTEX);
  temporaries_[VERTEX_INDEX_REGISTER] = {{static_cast<float>(vertex_index)}, lane_bit(X)};
  temporaries_[STREAM_INDEX_REGISTER] = {{static_cast<float>(stream_index)}, lane_bit(X)};
  return run();
}

// Interpolants bring their own defined bits. Those beyond the last temporary are ignored, and
// registers beyond `count` stay undefined from the reset, which must therefore come before the
// copy.
const Results& Executor::run_pixel(const Value* interpolants, size_t count) {
  reset(Stage::PIXEL);
  std::copy_n(interpolants, std::min(count, temporaries_.size()), temporaries_.begin());
  return run();
}

// Old numbers stay in the temporaries and exports, so only the defined bits tell what belongs to
// this run.
void Executor::reset(Stage stage) {
  stage_ = stage;
  state_ = {};
  for (Value& temporary : temporaries_) temporary.defined = NO_LANES;
  loops_.clear();
  return_points_.clear();

  results_.error.clear();
  for (Value& exported : results_.exports) exported.defined = NO_LANES;
  results_.memory_writes.clear();
  results_.killed = false;
  results_.steps = 0;
  results_.unserialised_reads = 0;
}

const Results& Executor::run() {
  // A program that already carries an error fails here, and the loop below runs none of its words.
  if (!program_.error().empty()) results_.error = program_.error();
  while (!failed()) {
    if (state_.flow_index >= program_.flow().size()) {
      fail("runs off the end of the program");
    } else if (++results_.steps > step_limit_) {
      // The limit is tested only between flow words, so a clause under way can carry the step
      // count past it.
      fail("still running after " + std::to_string(step_limit_) + " steps");
    } else if (loops_.size() + return_points_.size() > MAX_STACK_DEPTH) {
      fail("loops and calls nest too deeply");
    } else if (const std::optional<size_t> next = run_flow_word(program_.flow()[state_.flow_index])) {
      state_.flow_index = *next;
    } else {
      break;
    }
  }
  // An undefined export can be judged only now, since a kill may follow it. The text is empty when
  // there was none, which leaves the run without an error.
  if (!failed() && !results_.killed) results_.error = state_.undefined_export;
  return results_;
}

// Gives the flow word to run next, or nothing at the program's end.
std::optional<size_t> Executor::run_flow_word(const FlowWord& word) {
  size_t next = state_.flow_index + 1;
  switch (word.opcode) {
    case FlowOpcode::NOP: break;
    case FlowOpcode::EXEC: run_clause(word); break;
    case FlowOpcode::EXEC_END: run_clause(word); return std::nullopt;
    case FlowOpcode::LOOP_START: return start_loop(word);
    case FlowOpcode::LOOP_END: return end_loop(word);
    // Allocations add up: a second kind does not end the first, and all last until the next reset.
    case FlowOpcode::ALLOCATE: state_.allocated.set(static_cast<size_t>(word.export_kind)); break;
    case FlowOpcode::CALL:
    case FlowOpcode::JUMP:
      // A condition that does not hold falls through to the next word, with no return point
      // pushed.
      if (word.conditional && constants_.booleans[word.constant] != word.sense) break;
      if (word.opcode == FlowOpcode::CALL) return_points_.push_back(next);
      return word.target;
    case FlowOpcode::RETURN:
      if (return_points_.empty()) {
        fail("returns without a call");
        break;
      }
      next = return_points_.back();
      return_points_.pop_back();
      break;
  }
  return next;
}

// A count of 0 or less goes straight to the target and pushes nothing, so a loop on the stack has
// at least one pass to run. The countdown in end_loop relies on that.
size_t Executor::start_loop(const FlowWord& word) {
  const LoopConstant& constant = constants_.loops[word.constant];
  if (constant.count <= 0) return word.target;
  if (word.repeats) {
    // A repeating loop has no index of its own. It carries the enclosing loop's with a step of 0,
    // so operands indexed by loop still see the outer value, or none if there is no outer loop.
    loops_.push_back({constant.count, 0, loops_.empty() ? std::nullopt : loops_.back().index});
  } else {
    loops_.push_back({constant.count, constant.step, constant.start});
  }
  return state_.flow_index + 1;
}

size_t Executor::end_loop(const FlowWord& word) {
  const size_t after = state_.flow_index + 1;
  if (loops_.empty()) {
    fail("ends a loop that never started");
    return after;
  }
  Loop& loop = loops_.back();
  // The company is tested first, so when others run on, the predicate is not even looked at and an
  // undefined one is no error here.
  const bool leaves = company_ == Company::ALONE && word.conditional &&
                      is_enabled(word.sense ? Predication::IF_TRUE : Predication::IF_FALSE);
  // With count 3, start 10 and step 2, the passes see 10, 12 and 14. The third arrival here takes
  // `remaining` from 1 to 0 and leaves.
  if (leaves || --loop.remaining == 0) {
    loops_.pop_back();
    return after;
  }
  // The sum is made in 64 bits because overflow in int32_t would be undefined.
  if (loop.index) loop.index = static_cast<int32_t>(static_cast<int64_t>(*loop.index) + loop.step);
  return word.target;
}

void Executor::run_clause(const FlowWord& exec) {
  for (uint32_t slot = 0; slot < exec.length && !failed(); ++slot) {
    // A word that its predicate skips still counts as a step.
    ++results_.steps;
    state_.work_address = exec.target + slot;
    // A serialised word waits for all earlier fetches, so no register is late any more. Bit 0 of
    // the mask belongs to the clause's first word.
    if ((exec.serialised >> slot & 1) != 0) state_.in_flight = {};
    const WorkWord& word = program_.work()[exec.target + slot];
    if (const auto* arithmetic = std::get_if<ArithmeticWord>(&word)) {
      if (is_enabled(arithmetic->predication)) execute(*arithmetic);
    } else if (const auto* fetch = std::get_if<FetchWord>(&word)) {
      if (is_enabled(fetch->predication)) execute(*fetch);
    }
  }
  // From here on place() must name the flow word again.
  state_.work_address.reset();
}

// Both halves read before either writes.
void Executor::execute(const ArithmeticWord& word) {
  const auto& vector = word.vector;
  const auto& scalar = word.scalar;
  Value vector_result;
  if (!vector.is_filler()) {
    Value operands[3];
    for (int i = 0; i < vector.traits.operand_count; ++i) operands[i] = read(vector.sources[i], lanes_used(vector, i));
    vector_result = compute(vector.opcode, operands[0], operands[1], operands[2]);
    vector_result = saturated_if(vector.destination.saturate, vector_result);
  }
  Value scalar_result;
  if (!scalar.is_filler()) {
    Scalar operands[2];
    for (int i = 0; i < scalar.traits.operand_count; ++i) operands[i] = read(scalar.sources[i])[X];
    // The previous scalar goes in before line-up of the new one below, so an operation sees the
    // result of an earlier word, not its own.
    scalar_result = Value::splat(compute(scalar.opcode, operands[0], operands[1], state_.previous_scalar));
    scalar_result = saturated_if(scalar.destination.saturate, scalar_result);
    // Kept after saturation. A filler or a skipped word leaves it alone, so it may outlast several
    // words.
    state_.previous_scalar = scalar_result[X];
  }

  if (word.exports) {
    export_results(word, vector_result, scalar_result);
  } else {
    // The scalar half writes second and wins any lane that both halves name.
    write(vector.destination, vector_result);
    write(scalar.destination, scalar_result);
  }
  // Effects come last, so a word that sets the address still finds its own destination by the old
  // one, and a kill does not stop its own word's export.
  apply(vector.traits.effect, vector_result[X]);
  apply(scalar.traits.effect, scalar_result[X]);
}

void Executor::apply(Effect effect, Scalar result) {
  switch (effect) {
    case Effect::NONE: break;
    case Effect::SETS_PREDICATE:
      // The predicate is true when the result is 0. An undefined result makes it undefined, which
      // is_enabled reports only if a later word depends on it.
      state_.predicate = result.defined ? std::optional(result.number == 0) : std::nullopt;
      break;
    case Effect::SETS_ADDRESS:
      state_.address.reset();
      // The old address is gone even if the new one is unusable. The range test also turns away a
      // NaN and keeps the cast defined.
      if (result.defined && std::abs(result.number) <= MAX_INDEX) state_.address = static_cast<int32_t>(result.number);
      break;
    case Effect::KILLS:
      if (!result.defined) fail("an undefined value decides a kill");
      results_.killed = results_.killed || result.number != 0;
      break;
  }
}

void Executor::export_results(const ArithmeticWord& word, const Value& vector, const Value& scalar) {
  const Lanes lanes = word.written_lanes();
  // A killed pixel runs on, but nothing that it exports reaches a target, defined or not.
  if (lanes == NO_LANES || results_.killed) return;
  const Destination& destination = word.vector.destination;
  const std::optional<int> number = locate(destination.number, destination.indexing, EXPORT_COUNT);
  if (!number) return fail("the export's index is undefined or out of range");

  // Built in layers: zeroes, then ones, then the vector half, then the scalar half. With x and y
  // from the vector, w among the ones and z in neither half, (5, 6) goes out as (5, 6, 0, 1).
  Value value = Value::of({});
  value.merge(Value::of({1, 1, 1, 1}), word.one_lanes);
  value.merge(vector, destination.lanes);
  value.merge(scalar, word.scalar.destination.lanes);

  const auto name = [&] { return "export " + std::to_string(*number); };
  ExportKind kind = stage_ == Stage::VERTEX ? kind_of_vertex_export(*number) : kind_of_pixel_export(*number);
  if (*number == EXPORT_ADDRESS || *number == EXPORT_MEMORY) kind = ExportKind::MEMORY;
  if (kind == ExportKind::NONE) return fail("this stage has no " + name());
  if (!state_.allocated[static_cast<size_t>(kind)]) return fail(name() + " comes before its allocation");
  // A kill later in the program discards what the pixel exported before it too.
  if (const Lanes undefined = lanes & ~value.defined) {
    // Only the first is kept, with its place. The run goes on, and nothing of this export is
    // stored, not even its defined lanes.
    if (state_.undefined_export.empty()) {
      state_.undefined_export = place() + ": an undefined value reaches " + name() + "." + name_of(undefined);
    }
    return;
  }

  if (*number == EXPORT_MEMORY) return export_to_memory(value, lanes);
  if (*number == EXPORT_ADDRESS) state_.address_is_new = true;
  results_.exports[*number].merge(value, lanes);
}

// The first memory export after an address opens a new write, and later ones merge into it until
// another address is exported. Address lanes merge too, so an export of y alone moves the element
// and keeps the slot.
void Executor::export_to_memory(const Value& value, Lanes lanes) {
  if (state_.address_is_new) {
    const Value& address = results_.exports[EXPORT_ADDRESS];
    if (!is_index(address[X]) || !is_index(address[Y])) return fail("the exported address is not a slot and an index");
    results_.memory_writes.push_back(
        {static_cast<uint32_t>(address.lanes[X]), static_cast<uint32_t>(address.lanes[Y])});
    state_.address_is_new = false;
  }
  if (results_.memory_writes.empty()) return fail("a memory export comes before its address");
  results_.memory_writes.back().value.merge(value, lanes);
}

void Executor::execute(const FetchWord& word) {
  const Value fetched = fetch(word, read(word.source));
  Value selected;
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    selected.merge(Value::splat(select_from(fetched, word.selections[lane])), lane_bit(lane));
  }
  // Written as if the fetch had finished at once. Only the note below remembers that it may be
  // late.
  write(word.destination, selected);
  note_fetch_in_flight(word.destination);
}

Value Executor::fetch(const FetchWord& word, const Value& operand) {
  switch (word.opcode) {
    case FetchOpcode::VERTEX:
      // A bad index gives an undefined value, not an error, and the resource is not asked.
      if (!is_index(operand[X])) return {};
      return Value::of(resources_.fetch_vertex(word.resource, static_cast<uint32_t>(operand.lanes[X])));
    case FetchOpcode::SET_LEVEL: state_.level = operand[X]; return {};
    case FetchOpcode::SET_GRADIENT_X: state_.gradient_x = operand; return {};
    case FetchOpcode::SET_GRADIENT_Y: state_.gradient_y = operand; return {};
    default: return sample(word, operand);
  }
}

// The word does not say how many dimensions the texture has, so only x and y must be defined.
Value Executor::sample(const FetchWord& word, const Value& coordinates) {
  SampleRequest request;
  request.opcode = word.opcode;
  request.sampler = word.resource;
  // A z that nobody defined is sent as 0, so that no number left in the register reaches the
  // resource.
  request.coordinates = {coordinates.lanes[X], coordinates.lanes[Y], coordinates[Z].defined ? coordinates.lanes[Z] : 0};
  request.unnormalised = word.unnormalised;
  request.computes_level = word.computes_level;
  Lanes defined = coordinates.defined;
  if (word.adds_set_level) {
    request.level = state_.level.number;
    // An undefined level spoils the whole sample, just as undefined x or y would. The resource is
    // then not called.
    if (!state_.level.defined) defined = NO_LANES;
  }
  if (word.uses_set_gradients) {
    request.gradients = {state_.gradient_x.lanes, state_.gradient_y.lanes};
    defined &= state_.gradient_x.defined & state_.gradient_y.defined;
  }
  return (defined & XY_LANES) == XY_LANES ? Value::of(resources_.sample(request)) : Value{};
}

bool Executor::is_enabled(Predication predication) {
  if (predication == Predication::ALWAYS) return true;
  if (!state_.predicate) {
    // A killed pixel runs on, and what it decides from then on is no more seen than what it exports.
    if (!results_.killed) fail("the predicate is undefined");
    return false;
  }
  return *state_.predicate == (predication == Predication::IF_TRUE);
}

// The register that an operand names, if its index is defined and keeps it among the first `count`.
std::optional<int> Executor::locate(int number, Indexing indexing, int count) const {
  // An unindexed number is not checked against `count`. The fields in layout.h hold it to 0 to 63
  // for a temporary and 0 to 255 for a constant.
  if (indexing == Indexing::NONE) return number;
  std::optional<int32_t> index = state_.address;
  if (indexing == Indexing::BY_LOOP) index = loops_.empty() ? std::nullopt : loops_.back().index;
  // Compares before adding, so a huge index cannot overflow. For number 60 of 64, indices from -60
  // to 3 pass.
  if (!index || *index < -number || *index >= count - number) return std::nullopt;
  return number + *index;
}

Value Executor::read(const Source& source, Lanes used) {
  const bool is_temporary = source.bank == Bank::TEMPORARY;
  const std::optional<int> number =
      locate(source.number, source.indexing, is_temporary ? TEMPORARY_COUNT : FLOAT_CONSTANT_COUNT);
  // An index that is undefined or out of range gives an undefined value here, while write fails on
  // it.
  if (!number) return {};
  const auto& constants = source.bank == Bank::LITERAL ? constants_.literals : constants_.floats;
  const Float4& lanes = is_temporary ? temporaries_[*number].lanes : constants[*number];
  const Lanes defined = is_temporary ? temporaries_[*number].defined : ALL_LANES;

  Value value;
  uint64_t in_flight = 0;
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    const int selected = source.swizzle[lane];
    // The absolute value comes before the sign, so both together give -|x|.
    const float magnitude = source.absolute ? std::abs(lanes[selected]) : lanes[selected];
    value.lanes[lane] = source.negate ? -magnitude : magnitude;
    value.defined |= (defined >> selected & 1) << lane;
    if (has_lane(used, lane)) in_flight |= state_.in_flight[selected];
  }
  // Counts once for an operand, however many of its lanes are late.
  if (is_temporary && (in_flight >> *number & 1) != 0) ++results_.unserialised_reads;
  return value;
}

void Executor::write(const Destination& destination, const Value& value) {
  // With no lanes to write, a bad index does no harm and is not reported.
  if (destination.lanes == NO_LANES) return;
  const std::optional<int> number = locate(destination.number, destination.indexing, TEMPORARY_COUNT);
  if (!number) return fail("the destination's index is undefined or out of range");
  temporaries_[*number].merge(value, destination.lanes);
}

// A fetch into r5.xy sets bit 5 for x and for y, so reading r5.x counts as late and r5.z does not.
// A bad index has already failed in write. Only a serialised word or a reset clears the bits.
void Executor::note_fetch_in_flight(const Destination& destination) {
  const std::optional<int> number = locate(destination.number, destination.indexing, TEMPORARY_COUNT);
  for (int lane = 0; number && lane < LANE_COUNT; ++lane) {
    if (has_lane(destination.lanes, lane)) state_.in_flight[lane] |= uint64_t{1} << *number;
  }
}

void Executor::fail(const std::string& problem) {
  // Later problems may follow from the first, so they do not replace it.
  if (!failed()) results_.error = place() + ": " + problem;
}

std::string Executor::place() const {
  return state_.work_address ? "work word " + std::to_string(*state_.work_address)
                             : "flow word " + std::to_string(state_.flow_index);
}

}  // namespace tessu::host::gpu
