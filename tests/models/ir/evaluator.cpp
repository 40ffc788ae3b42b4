/*
 * Interprets an intermediate-representation unit block by block against one environment and
 * collects its outputs, memory writes and kill state. Control alternates between entering a block,
 * which updates the loop stack, settles the phis and executes the instructions, and leaving it,
 * which picks the successor from branch, loop or call state. Values are bit patterns per lane, and
 * an empty lane means undefined; it travels through copies and fails the run in places such as
 * branches and kills. Where a result is kept depends on the stage of the unit: by register before
 * linking, by instruction in SSA form, and for temporaries by register number once SSA is left.
 */
#include "tests/models/ir/evaluator.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

#include "compiler/core/ir/predicates.h"
#include "tests/models/ir/arithmetic.h"
#include "tests/models/ir/printer.h"

namespace tessu::test {
namespace {

using namespace compiler;
using File = RegisterFile;
using Type = il::RegisterType;

// Counted in blocks entered, not instructions, so that a loop that never ends becomes an error
// instead of a hang.
constexpr int STEP_LIMIT = 400000;
constexpr uint32_t STREAM_SLOT_REFERENCE = 0x13;
constexpr uint32_t FIRST_STREAM_REFERENCE = 0x10;

Value value_of(const Vector4& numbers) {
  return {bits_of(numbers[X]), bits_of(numbers[Y]), bits_of(numbers[Z]), bits_of(numbers[W])};
}

// Lanes that the swizzle doesn't use stay undefined. A selector that is no channel gives the
// constant 1.0 or 0.0, whatever the value holds.
Value select(const Value& value, Swizzle swizzle) {
  Value result;
  for (int lane : swizzle.used_lanes()) {
    result[lane] =
        is_channel(swizzle[lane]) ? value[swizzle[lane]] : bits_of(swizzle[lane] == SELECT_ONE ? 1.0f : 0.0f);
  }
  return result;
}

// The stream address is laid out as (slot, vertex, 0, 0), and every other reference is a scale of 1.
uint32_t reference_value(LiteralKey key) {
  // The low half is the code and the high half the slot: 0x00020013 gives 2.0, the codes 0x10 to
  // 0x12 give 0.0, and any other code gives 1.0.
  const uint32_t code = key.bits & 0xffff;
  if (code == STREAM_SLOT_REFERENCE) return bits_of(static_cast<float>(key.bits >> 16));
  return bits_of(code >= FIRST_STREAM_REFERENCE && code < STREAM_SLOT_REFERENCE ? 0.0f : 1.0f);
}

// Files in the table fix the usage by themselves, and a negative index counts as 0. Any other file
// but PARAM is named by its components, so the answer can differ from lane to lane and callers ask
// for each lane.
Slot slot_of(const Declaration& declaration, int lane) {
  constexpr std::pair<File, Type> TYPES[] = {
      {File::EP, Type::POSITION},         {File::ES, Type::POINT_SIZE},
      {File::EC, Type::PIXEL_COLOUR},     {File::EZ, Type::DEPTH},
      {File::EZS, Type::STENCIL},         {File::OMSK, Type::OUTPUT_MASK},
      {File::EPSFOG, Type::PIXEL_FOG},    {File::EF, Type::EDGE_FLAG},
      {File::IN, Type::INTERPOLANT},      {File::INTEX, Type::TEXTURE_COORDINATE},
      {File::INC0, Type::DIFFUSE},        {File::INC1, Type::SPECULAR},
      {File::INFOG, Type::FOG},           {File::FACE, Type::FACE},
      {File::WP, Type::WINDOW_POSITION},  {File::SPRITE, Type::SPRITE_COORDINATE},
      {File::EZLE, Type::DEPTH_AT_MOST},  {File::EZGE, Type::DEPTH_AT_LEAST},
      {File::AP, Type::OBJECT_INDEX},     {File::PRIMC, Type::PRIMITIVE_COORDINATE},
      {File::PRIMT, Type::PRIMITIVE_TYPE}};
  for (const auto& [file, type] : TYPES) {
    if (file == declaration.file) return test::slot_of(type, std::max(declaration.index, 0));
  }
  if (declaration.file == File::PARAM) return PARAMETER_SLOT;
  const DeclComponent& component = declaration.components[lane];
  return {static_cast<Slot::Usage>(component.code), component.index};
}

// These opcodes imply their comparison; the rest carry it in their opcode info.
CompareKind kill_condition(const OpcodeInfo& kill) {
  switch (kill.opcode) {
    case Opcode::KILL_NEGATIVE: return CompareKind::LESS;
    case Opcode::SCALAR_KILL_EQUAL: return CompareKind::EQUAL;
    case Opcode::SCALAR_KILL_GREATER: return CompareKind::GREATER;
    case Opcode::SCALAR_KILL_GREATER_EQUAL: return CompareKind::GREATER_EQUAL;
    case Opcode::SCALAR_KILL_NOT_EQUAL: return CompareKind::NOT_EQUAL;
    default: return kill.compare_kind;
  }
}

// The state of one run. Storage that is indexed by instruction id or register serial gets its size
// once, at construction, so the unit must not gain instructions or registers while it runs.
class Evaluator {
 public:
  Evaluator(const ShaderUnit& unit, const Environment& environment)
      : unit_(unit),
        environment_(environment),
        by_id_(unit.instruction_id_count()),
        by_register_(unit.registers.serial_count()) {}

  Evaluation run() {
    Evaluation outcome;
    try {
      // The successor is worked out while `block` is still the old one; the exchange then hands
      // the old block to `from`, which the next entry needs to choose phi sources and to recognise
      // a back edge.
      for (const Block *from = nullptr, *block = &unit_.entry(); block && !results_.killed;
           from = std::exchange(block, leave(*block))) {
        enter(*block, from);
      }
    } catch (const std::domain_error& error) {
      outcome.error = error.what();
    }
    // Copied after an error too, so a failed run still shows what it had published by then.
    outcome.results = results_;
    return outcome;
  }

 private:
  // One entry for each loop being run, innermost last. The pass counts from 0 on the first entry
  // into the header.
  struct Loop {
    const LoopHeaderBlock* header;
    int pass;
  };

  // Only domain_error is caught in run(), so every failure of meaning has to come through here.
  // The instruction named is the last one that was begun.
  [[noreturn]] void fail(const std::string& why) const {
    throw std::domain_error(current_ ? why + " in: " + to_string(*current_) : why);
  }

  uint32_t defined(Channel channel) const {
    if (!channel) fail("a decision on an undefined lane");
    return *channel;
  }

  // Control flow

  void enter(const Block& block, const Block* from) {
    if (++steps_ > STEP_LIMIT) fail("too many steps");
    if (const LoopHeaderBlock* header = block.as<LoopHeaderBlock>()) {
      // Coming from anywhere but its own footer starts the loop afresh at -1, which the next line
      // makes 0. Coming from the footer only advances the pass.
      if (from != header->footer) loops_.push_back({header, -1});
      ++loops_.back().pass;
    }
    // Popped before the phis and instructions of this block run, so an index read here belongs to
    // the enclosing loop.
    if (block.is_post_loop_footer()) loops_.pop_back();
    if (!unit_.has(UnitFlag::SSA_LEFT)) run_phis(block, from);
    for (const IrInstruction& instruction : block.instructions()) {
      current_ = &instruction;
      // Phis were settled on entry. After a kill the rest of the block has no effect, and leave()
      // then ends the run.
      if (!instruction.is_phi() && !results_.killed) execute(instruction);
    }
  }

  // All phis read before any writes.
  void run_phis(const Block& block, const Block* from) {
    // A subroutine's entry has one phi source per call site, so the innermost pending call selects
    // it; elsewhere the predecessor does. Sources count from 1, hence edge + 1 below.
    const SubrEntryBlock* subroutine = block.as<SubrEntryBlock>();
    const int edge = subroutine ? subroutine->call_sites.index_of(calls_.back())
                                : block.predecessors.index_of(const_cast<Block*>(from));
    // Two phis of a loop header may swap values, a taking b and b taking a. Writing the first at
    // once would give both the same value.
    std::vector<std::pair<const IrInstruction*, Value>> incoming;
    for (const IrInstruction& instruction : block.instructions()) {
      if (instruction.is_phi()) incoming.emplace_back(&instruction, stored(instruction.source(edge + 1)));
    }
    for (const auto& [phi, value] : incoming) write(*phi, value);
  }

  // Answers null when the run is over, at the exit block or after a kill.
  const Block* leave(const Block& block) {
    if (block.is_exit() || results_.killed) return nullptr;
    if (const IfHeaderBlock* header = block.as<IfHeaderBlock>())
      return block.successor(takes_then_arm(*header->branch) ? 0 : 1);
    // With a count of 3 the passes 0, 1 and 2 go to successor 0, the body, and pass 3 goes to
    // successor 1. An open-ended loop never consults the count.
    if (const LoopHeaderBlock* header = block.as<LoopHeaderBlock>()) {
      return block.successor(
          header->open_ended || static_cast<uint32_t>(loops_.back().pass) < loop_constant(*header, X) ? 0 : 1);
    }
    // The call block is remembered rather than its successor, because run_phis identifies the call
    // site by it.
    if (CallBlock* call = block.as<CallBlock>()) return calls_.emplace_back(call)->callee;
    const Block* last = &block;
    // Returning continues behind the innermost call, not along the subroutine's own edges.
    if (block.is_subroutine_exit()) {
      last = calls_.back();
      calls_.pop_back();
    }
    if (!last->successor()) fail("b" + std::to_string(last->id()) + " leads nowhere");
    return last->successor();
  }

  // The branch is made current first, so that an undefined condition is reported against it. Each
  // operand is read from the last lane its swizzle uses, or X if it uses none.
  bool takes_then_arm(const IrInstruction& branch) {
    current_ = &branch;
    const auto operand = [&](int k) {
      return defined(read(branch.source(k))[std::max(branch.source(k).swizzle.used_lanes().last(), X)]);
    };
    const uint32_t a = operand(1), b = branch.is(Opcode::BRANCH_COMPARE) ? operand(2) : 0;
    // The distinction matters for a value such as 0x80000000, which equals zero as the float -0.0
    // but not as bits. A plain branch compares its one operand with 0.
    const bool of_bits = branch.is(Opcode::BRANCH_BOOLEAN) || branch.stored_compare >= CompareKind::INT_EQUAL;
    return of_bits ? evaluate_compare(branch.stored_compare, a, b)
                   : evaluate_compare(branch.stored_compare, float_of(a), float_of(b));
  }

  // The count in X must be defined. A start in Y or a step in Z that the control operand leaves
  // undefined comes from the header instead.
  uint32_t loop_constant(const LoopHeaderBlock& header, int channel) {
    const Channel given = stored(header.control->source(1))[channel];
    return given || channel == X ? defined(given)
           : channel == Y        ? header.loop_constant_start()
                                 : header.loop_constant_step();
  }

  // Skips rep loops, which have no index, and takes the innermost other loop. With start 2 and
  // step 3, pass 2 gives 8. The sum is unsigned and wraps, so a step of -1 counts down properly:
  // start 5 gives 3 on pass 2.
  int loop_index() {
    for (auto loop = loops_.rbegin(); loop != loops_.rend(); ++loop) {
      if (!loop->header->is_rep)
        return static_cast<int>(loop_constant(*loop->header, Y) + loop->pass * loop_constant(*loop->header, Z));
    }
    fail("an index outside any loop");
  }

  // Storage

  Value& storage_of(const IrInstruction& producer) {
    // In SSA form each instruction owns its result. Once it is left, temporaries with the same
    // number share a place, which is how values meet without phis. Fixed destinations are numbered
    // apart, so a fixed 3 and an ordinary 3 don't collide.
    if (!unit_.has(UnitFlag::SSA_LEFT) || !writes_temp_register(producer)) return by_id_[producer.id()];
    return by_number_[{producer.has(InstructionFlag::FIXED_DESTINATION), producer.dest.file, producer.dest.number}];
  }

  // The producer takes precedence over the register; an operand with neither is undefined.
  Value stored(const IrOperand& operand) {
    if (operand.producer) return storage_of(*operand.producer);
    if (!operand.value) return {};
    // A vertex input that nothing declares is fetched when it is first read.
    const bool undeclared = is_one_of(operand.value->file, File::V, File::VX) && operand.value->definitions.empty();
    return undeclared ? element(operand.value->index) : by_register_[operand.value->serial];
  }

  // Modifiers come after the swizzle, so they also act on its constant 0 and 1 lanes. An undefined
  // lane stays undefined.
  Value read(const IrOperand& operand) {
    Value value = select(stored(operand), operand.swizzle);
    for (Channel& channel : value) {
      if (channel) channel = operand.apply_modifiers(*channel);
    }
    return value;
  }

  // Lanes forced to 0 or 1 bypass scale and saturation. The scale is a power of two: 0.75 with
  // scale 1 becomes 1.5, and saturation makes that 1.0. Without a modifier the bits pass
  // untouched, which integer results rely on.
  static Channel written(const IrInstruction& instruction, int lane, Channel result) {
    if (instruction.dest.mask[lane] != LaneWrite::RESULT)
      return bits_of(instruction.dest.mask[lane] == LaneWrite::ONE ? 1.0f : 0.0f);
    // Past this point the result is treated as a float. Saturation turns a NaN into 0, because
    // fmax prefers the number.
    if (!result || !instruction.has_result_modifier()) return result;
    const float scaled = std::ldexp(float_of(*result), instruction.output_scale);
    return bits_of(instruction.saturate ? std::fmin(std::fmax(scaled, 0.0f), 1.0f) : scaled);
  }

  void write(const IrInstruction& instruction, const Value& result) {
    const bool in_register = !unit_.is_linked() && instruction.dest.value;
    // The reference survives the lookups below: the vectors are never resized, and map insertions
    // don't move elements.
    Value& place = in_register ? by_register_[instruction.dest.value->serial] : storage_of(instruction);
    // A register keeps the lanes that this instruction doesn't write, whereas a fresh SSA result
    // leaves them undefined.
    Value value = in_register || unit_.has(UnitFlag::SSA_LEFT) ? place : Value();
    // A partial write names the value it builds on as its last source, and that replaces whatever
    // the place held.
    if (instruction.is_partial_write()) value = stored(instruction.source(instruction.total_sources()));
    for (int lane : instruction.written_lanes()) value[lane] = written(instruction, lane, result[lane]);
    place = value;
  }

  // Instructions

  void execute(const IrInstruction& instruction) {
    // Instructions that yield no ordinary result are dealt with first, since result_of() would
    // have no value for them. Branches and loop controls do nothing here: leave() reads them
    // through the block headers.
    if (instruction.is(OpcodeCategory::KILL, OpcodeCategory::SCALAR_KILL, Opcode::KILL_NEGATIVE))
      return kill(instruction);
    if (is_indexed_write(instruction)) return write_array(instruction);
    if (instruction.is(Opcode::LDS_WRITE, Opcode::LDS_WRITE_PAIR, Opcode::FACTOR_WRITE)) return share(instruction);
    if (is_export_instruction(instruction) || is_colour_fog_export(instruction))
      return publish(instruction, read(instruction.source(1)));
    if (is_branch(instruction) ||
        instruction.is(OpcodeCategory::EXPORT_MARKER, Opcode::LOOP_CONTROL, Opcode::INT_LOOP_CONTROL, Opcode::BARRIER))
      return;

    const Value result = result_of(instruction);
    const bool names_output = instruction.dest.file == File::MEM || instruction.declaration().file != File::U;
    // A fixed write to an output goes straight to the results and is not stored for later readers.
    if (names_output && instruction.has(InstructionFlag::FIXED_WRITE)) return publish(instruction, result);
    // Memory exports take their address from here, so the address must be written before them.
    if (instruction.dest.file == File::ADDR) stream_address_ = result;
    // Noted for the copies that later ask which output was hit; see indexed_copy().
    if (instruction.dest.file == File::OLI) indexed_output_ = instruction.dest.index_value + loop_index();
    write(instruction, result);
  }

  // Undefined values and array declarations yield undefined lanes. Indexed reads are recognised
  // only after the categories, and what remains is plain arithmetic.
  Value result_of(const IrInstruction& instruction) {
    switch (instruction.category()) {
      case OpcodeCategory::UNDEFINED:
      case OpcodeCategory::ARRAY_DECL: return {};
      case OpcodeCategory::LITERAL_DEF: return constant(instruction);
      case OpcodeCategory::INPUT_DECL: return interpolant(instruction.declaration());
      case OpcodeCategory::VERTEX_INPUT_DECL: return element(instruction.declaration().index);
      case OpcodeCategory::REGISTER_DECL: return system_value(instruction);
      case OpcodeCategory::WINDOW_READ:
        return select(element(instruction.fetch().input_number), instruction.fetch().select);
      case OpcodeCategory::FETCH:
      case OpcodeCategory::FETCH_WIDE: return sample(instruction);
      case OpcodeCategory::LDS_READ: return shared_word(instruction);
      case OpcodeCategory::MIX: return mix(instruction);
      case OpcodeCategory::INDEXED_COPY: return indexed_copy(instruction);
      case OpcodeCategory::LOOP_INDEX: return indexed(instruction.dest, loop_index());
      default: return is_indexed_read(instruction) ? read_array(instruction) : arithmetic(instruction);
    }
  }

  Value arithmetic(const IrInstruction& instruction) {
    std::vector<Value> sources;
    for (const IrOperand& source : instruction.sources()) sources.push_back(read(source));
    // A conditional move falls back on the source behind its own.
    if (instruction.opcode() >= Opcode::MOVE_IF_EQUAL && instruction.opcode() <= Opcode::MOVE_IF_NOT_EQUAL) {
      // Taken as stored, without swizzle or modifiers. The range test above relies on the
      // conditional moves being adjacent in the opcode enumeration.
      sources.push_back(stored(instruction.source(3)));
    }
    const std::optional<Value> result = compute(instruction.info(), sources);
    if (!result) fail("no meaning");
    return *result;
  }

  Value element(int number) const { return value_of(environment_.input({Slot::Usage::ELEMENT, number})); }

  // Relative addressing can land outside the constants on either side; such a read is undefined,
  // not an error.
  Value float_constant(int number) const {
    return number >= 0 && number < Environment::FLOAT_CONSTANT_COUNT ? value_of(environment_.constants[number])
                                                                     : Value();
  }

  // Later assignments override earlier ones: the environment's constant first, then references,
  // then the lanes that the literal defines.
  Value constant(const IrInstruction& definition) const {
    const int number = definition.dest.value ? definition.dest.value->index : definition.dest.number;
    Value value = definition.dest.file == File::C ? float_constant(number) : Value();
    for (int channel : ALL_LANES) {
      const LiteralKey key = definition.literal().keys[channel];
      if (definition.dest.file == File::I) value[channel] = environment_.integers.at(number)[channel];
      if (definition.dest.file == File::B)
        value[channel] = environment_.booleans[number % Environment::BOOLEAN_CONSTANT_COUNT];
      if (key.kind == LiteralKind::REFERENCE) value[channel] = reference_value(key);
      // Loop parameters are no plain bits, so an integer constant from the environment stays in
      // place for them.
      if (definition.literal().defined.has(channel) && key.kind != LiteralKind::LOOP_PARAMS) value[channel] = key.bits;
    }
    return value;
  }

  // Slot and channel are looked up for each lane, because one declaration may gather lanes from
  // different slots.
  Value interpolant(const Declaration& declaration) const {
    Value value;
    for (int lane : ALL_LANES)
      value[lane] = bits_of(environment_.input(slot_of(declaration, lane))[declaration.channels[lane]]);
    return value;
  }

  // Registers of file P read their index from the environment; every other declared register
  // starts out undefined.
  Value system_value(const IrInstruction& declaration) const {
    const Register* reg = declaration.dest.value;
    return reg && reg->file == File::P ? value_of(environment_.input({Slot::Usage::INDEX, reg->index})) : Value();
  }

  // Only the resource and the two coordinates reach the environment, so level, bias and gradients
  // have no influence on the result. Other fetches give undefined lanes.
  Value sample(const IrInstruction& fetch) {
    if (!fetch.is(Opcode::SAMPLE, Opcode::SAMPLE_BIASED, Opcode::SAMPLE_LEVEL, Opcode::SAMPLE_GRADIENTS,
                  Opcode::SAMPLE_PROJECTED, Opcode::FETCH_LEVEL, Opcode::FETCH_LEVEL_ZERO)) {
      return {};
    }
    const Value at = read(fetch.source(1));
    // Projection divides by W: (2, 4) with W = 2 samples at (1, 2). If W is undefined, so is the
    // result.
    const Channel divisor = fetch.is(Opcode::SAMPLE_PROJECTED) ? at[W] : bits_of(1.0f);
    if (!at[X] || !at[Y] || !divisor) return {};
    const float u = float_of(*at[X]) / float_of(*divisor), v = float_of(*at[Y]) / float_of(*divisor);
    return select(value_of(environment_.sample(fetch.fetch().resource_index, u, v)), fetch.fetch().select);
  }

  Value mix(const IrInstruction& instruction) {
    Value result;
    // Runs backwards so that the first source wins a lane that several of them supply.
    for (int k = instruction.source_count(); k >= 1; --k) {
      const Value source = read(instruction.source(k));
      for (int lane : instruction.source(k).swizzle.used_lanes()) result[lane] = source[lane];
    }
    return result;
  }

  // What an indexed register stands for.
  Value indexed(const Destination& dest, int index) const {
    // Constants are addressed directly, while inputs first drop the unit's input offset: index
    // value 5, offset 2 and index 1 give number 4, a texture coordinate in a pixel program and an
    // element otherwise.
    if (is_one_of(dest.file, File::CBI, File::CLI)) return float_constant(dest.index_value + index);
    const int number = dest.index_value - unit_.indexed.input_offset + index;
    return unit_.is_pixel() ? value_of(environment_.input(test::slot_of(Type::TEXTURE_COORDINATE, number)))
                            : element(number);
  }

  Value indexed_copy(const IrInstruction& copy) {
    const Value source = read(copy.source(1));
    // Takes the new value only if the last indexed write hit this very output, and otherwise keeps
    // the previous value, its last source. With -1 as the initial state, no output counts as hit
    // before the first such write.
    if (index_move_from_output_index(copy)) {
      return copy.dest.index_value == indexed_output_ ? source : stored(copy.source(copy.total_sources()));
    }
    if (!index_move_to_index_file(copy)) return source;

    const Channel address = source[std::max(copy.source(1).swizzle.used_lanes().first(), X)];
    if (!address) return {};
    // Without a conversion the bits already are a signed integer.
    if (copy.index.conversion == IndexConversion::NONE) return indexed(copy.dest, static_cast<int32_t>(*address));
    // Rounding is a floor after adding one half, so 2.5 gives 3 and -1.5 gives -1. Otherwise it is
    // a plain floor, and -0.5 gives -1.
    const float whole =
        std::floor(float_of(*address) + (copy.index.conversion == IndexConversion::ROUND ? 0.5f : 0.0f));
    // Checked before the cast, since converting a float that doesn't fit an int is undefined
    // behaviour. A NaN fails the comparison too and reads as undefined.
    return std::fabs(whole) < Environment::FLOAT_CONSTANT_COUNT ? indexed(copy.dest, static_cast<int>(whole)) : Value();
  }

  // An undefined address fails the run, because no element could be chosen.
  int element_index(const IrInstruction& access) {
    return static_cast<int>(defined(read(access.source(2))[X])) + access.index.offset;
  }

  Value read_array(const IrInstruction& access) {
    if (access.is(Opcode::CONSTANT_BUFFER_READ)) return float_constant(element_index(access));
    // The number must be the one that write_array() uses as its key, so the declaring
    // instruction's destination is preferred to the operand's own number.
    const int array = access.producer(1) ? access.producer(1)->dest.number : access.source(1).number;
    // An element that was never written is created here with undefined lanes.
    return arrays_[{access.source_file(1), array, element_index(access)}];
  }

  void write_array(const IrInstruction& access) {
    const Value value = read(access.source(1));
    Value& element = arrays_[{access.dest.file, access.dest.number, element_index(access)}];
    // The other lanes keep what earlier writes left in the element.
    for (int lane : access.written_lanes()) element[lane] = written(access, lane, value[lane]);
  }

  Value shared_word(const IrInstruction& access) {
    // The integer address is converted to a float: word 16 reads as 16.0 in every lane.
    const Channel address = bits_of(static_cast<float>(defined(read(access.source(1))[X])));
    return {address, address, address, address};
  }

  void share(const IrInstruction& access) {
    const Value first = read(access.source(1));
    const auto store = [&](int stream, int offset, Channel word) {
      results_.memory[{stream, static_cast<int>(defined(first[X])) + offset}][X] = float_of(defined(word));
    };
    // Here address and word come in one source, X and Y.
    if (access.is(Opcode::FACTOR_WRITE)) return store(FACTOR_STREAM, 0, first[Y]);
    store(SHARED_STREAM, 0, read(access.source(2))[X]);
    if (access.is(Opcode::LDS_WRITE_PAIR)) {
      // The distance counts words and the address bytes: address 16 with distance 2 puts the
      // second word at 24.
      store(SHARED_STREAM, access.index.distance * int{sizeof(float)}, read(access.source(3))[X]);
    }
  }

  void kill(const IrInstruction& instruction) {
    const Value a = read(instruction.source(1));
    // Only the two-operand form has a right-hand side; the others compare with zero.
    const Value b = instruction.is(OpcodeCategory::KILL) ? read(instruction.source(2)) : value_of({});
    const CompareKind kind = kill_condition(instruction.info());
    const bool of_integers = instruction.opcode() >= Opcode::INT_KILL_GREATER;
    for (int lane : instruction.written_lanes()) {
      const uint32_t left = defined(a[lane]), right = defined(b[lane]);
      // One lane that meets the condition is enough. What was published earlier remains in the
      // results.
      results_.killed |= of_integers ? evaluate_compare(kind, static_cast<int32_t>(left), static_cast<int32_t>(right))
                                     : evaluate_compare(kind, float_of(left), float_of(right));
    }
  }

  void publish(const IrInstruction& instruction, const Value& value) {
    // The address lanes hold floats, as reference_value() lays them out, and are cut to integers
    // for the key.
    const auto address = [&](int lane) { return static_cast<int>(float_of(defined(stream_address_[lane]))); };
    for (int lane : instruction.written_lanes()) {
      LaneValues& place =
          instruction.dest.file == File::MEM  ? results_.memory[{instruction.dest.number, address(Y), address(X)}]
          : is_colour_fog_export(instruction) ? results_.outputs[test::slot_of(Type::PIXEL_COLOUR)]
                                              : results_.outputs[slot_of(instruction.declaration(), lane)];
      const Channel channel = written(instruction, lane, value[lane]);
      // An undefined lane is recorded as empty, so it overwrites an earlier export and can be told
      // from a zero.
      place[lane] = channel ? std::optional(float_of(*channel)) : std::nullopt;
    }
  }

  const ShaderUnit& unit_;
  const Environment& environment_;
  std::vector<Value> by_id_;
  std::vector<Value> by_register_;
  // The key is whether the destination is fixed, its file and its number.
  std::map<std::tuple<bool, File, int>, Value> by_number_;
  // The key is the file, the array's number and the element.
  std::map<std::tuple<File, int, int>, Value> arrays_;
  std::vector<Loop> loops_;
  // Calls still to return from, innermost last.
  std::vector<CallBlock*> calls_;
  Value stream_address_;
  int indexed_output_ = -1;  // The output that the last write through the loop counter hit.

  // Null until the first instruction or branch, and then a failure gives only its reason.
  const IrInstruction* current_ = nullptr;
  int steps_ = 0;
  Results results_;
};

}  // namespace

// Each call starts from fresh storage, so runs don't influence one another.
Evaluation evaluate(const ShaderUnit& unit, const Environment& environment) {
  return Evaluator(unit, environment).run();
}

}  // namespace tessu::test
