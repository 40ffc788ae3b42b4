/*
 * Executes a decoded token program one instruction at a time on values that carry error bounds. A
 * first pass matches blocks, records subroutine labels and applies declarations; a second walks
 * the instructions, recursing into ifs, loops and calls and handing back an Exit that says how
 * each stretch ended. A computing instruction reads its modified sources from the register store,
 * gets its result from compute() and stores the permitted lanes. A meaningless step throws, which
 * ends the run and becomes the error text, while an imprecise one only leaves a doubt. Outputs are
 * published last, unless the pixel was killed.
 */
#include "tests/models/tokens/interpreter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "compiler/include/il/controls.h"
#include "tests/models/tokens/blocks.h"
#include "tests/models/tokens/printer.h"
#include "tests/models/tokens/register_store.h"

namespace tessu::test {
namespace {

using il::Opcode;
using Type = il::RegisterType;

constexpr int DEEPEST_CALL = 32;  // A deeper one is dropped.
constexpr int STEP_LIMIT = 100000;
constexpr int STREAM_COUNT = 5;  // Any other number means the first.

// How a stretch of instructions was left.
enum class Exit { AT_END, BREAK, CONTINUE, RETURN, STOP };

// The range test leans on the order of the opcode enumeration: an opcode placed between the two
// ends counts as a declaration, is handed to declare() and is skipped when the program runs.
bool is_declaration(Opcode opcode) {
  return (opcode >= Opcode::DECLARE_INPUT_RANGE && opcode <= Opcode::DEFINE_BOOLEAN) || opcode == Opcode::DECLARE_ARRAY;
}

class Interpreter {
 public:
  Interpreter(const Program& program, const Environment& environment)
      : code_(program.instructions), environment_(environment), registers_(program.version.type, environment) {}

  // An exception leaves the results gathered so far beside the error. A killed run publishes no
  // outputs, but stream writes made before the kill stay.
  Interpretation run() {
    try {
      prepare();
      run_range(0, code_.size(), false);
      // Doubts raised while publishing belong to no instruction, so here() must not name the last
      // one executed.
      current_ = nullptr;
      if (!outcome_.results.killed) collect_outputs();
    } catch (const std::domain_error& error) {
      outcome_.error = error.what();
    }
    return outcome_;
  }

 private:
  std::string here(const std::string& what) const { return current_ ? what + " in: " + to_string(*current_) : what; }
  [[noreturn]] void fail(const std::string& why) const { throw std::domain_error(here(why)); }

  void doubt(const std::string& why) {
    if (outcome_.doubt.empty()) outcome_.doubt = here(why);
  }

  template <typename T>
  T meaningful(const std::optional<T>& value) const {
    if (!value) fail("no meaning");
    return *value;
  }

  // Declarations and definitions hold for the whole program, wherever they stand. A label that is given twice names
  // its first body: a call looks for it from the start of the program.
  void prepare() {
    const auto closers = match_blocks(code_);
    if (!closers) fail("the blocks do not nest");
    closers_ = *closers;
    for (size_t position = 0; position < code_.size(); ++position) {
      current_ = &code_[position];
      if (current_->opcode == Opcode::SUBROUTINE) labels_.emplace(current_->words[0], position);
      if (is_declaration(current_->opcode)) declare(*current_);
    }
  }

  void declare(const Instruction& declaration) {
    switch (declaration.opcode) {
      case Opcode::DEFINE:
      case Opcode::DEFINE_BOOLEAN: return define(declaration);
      case Opcode::DECLARE_VERTEX_INPUT: return fetch_vertex(declaration);
      case Opcode::DECLARE_INTERFACE_INPUT:
      case Opcode::DECLARE_INTERFACE_OUTPUT: return declare_usage(declaration);
      case Opcode::DECLARE_SAMPLER:
        sampler_declarations_[il::SamplerDeclarationControl::Sampler::get(declaration.control)] = declaration.control;
        return;
      default: return;
    }
  }

  void define(const Instruction& definition) {
    const Location constant = locate(meaningful(definition.destination));
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      const il::Token word = definition.words[lane % definition.words.size()];
      // Integer and boolean registers keep the number itself as a float, so the word 0xFFFFFFFF
      // becomes -1; other registers take the word as the bits of a float.
      const bool is_number = constant.type == Type::INTEGER_CONSTANT || constant.type == Type::BOOLEAN_CONSTANT;
      registers_.write(constant, lane, is_number ? static_cast<float>(static_cast<int32_t>(word)) : float_of(word));
    }
  }

  static bool imports(const Instruction& declaration, int lane) {
    return !declaration.first_extra || il::LaneImports::get(*declaration.first_extra)[lane] != il::LaneImport::UNUSED;
  }

  void declare_usage(const Instruction& declaration) {
    const il::Usage usage = il::InterfaceControl::Purpose::get(declaration.control);
    if (usage > il::Usage::GENERIC) fail("no meaning");
    const Slot slot{static_cast<Slot::Usage>(usage), il::InterfaceControl::Index::get(declaration.control)};
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      if (imports(declaration, lane)) registers_.declare(locate(meaningful(declaration.destination)), lane, slot);
    }
  }

  // The element's values go, in order, to the lanes that are asked for. The environment holds one vertex only.
  void fetch_vertex(const Instruction& fetch) {
    const Operand destination = meaningful(fetch.destination);
    const Vector4 element =
        environment_.input({Slot::Usage::ELEMENT, il::VertexInputControl::Input::get(fetch.control)});
    for (int lane = 0, next = 0; lane < il::LANE_COUNT; ++lane) {
      const bool wanted = imports(fetch, lane) && destination.destination_modifier().lanes[lane] == il::LaneMode::WRITE;
      // Only a wanted lane advances next: a mask of x and z puts element[0] in x and element[1] in
      // z.
      if (wanted) registers_.write(locate(destination), lane, element[next++]);
    }
  }

  Exit run_range(size_t position, size_t end, bool in_loop) {
    // A block is executed whole by its opener, so the walk resumes past its end: with an IF at 4,
    // its ELSE at 7 and END_IF at 9, after(4) is closers_[7] + 1 = 10.
    for (; position < end; position = after(position)) {
      current_ = &code_[position];
      count_step();
      const Exit exit = execute(position, in_loop);
      // A break or continue outside a loop is passed over, and the next instruction runs.
      const bool has_nothing_to_leave = (exit == Exit::BREAK || exit == Exit::CONTINUE) && !in_loop;
      if (exit != Exit::AT_END && !has_nothing_to_leave) return exit;
    }
    return Exit::AT_END;
  }

  void count_step() {
    if (++steps_ > STEP_LIMIT) fail("too many steps");
  }

  Exit run_block(size_t opener, bool in_loop) { return run_range(opener + 1, closers_[opener], in_loop); }

  // An if ends at its END_IF, whether or not it has an ELSE.
  size_t after(size_t position) const { return closers_[closers_[position]] + 1; }

  Exit execute(size_t position, bool in_loop) {
    const Instruction& instruction = code_[position];
    switch (instruction.opcode) {
      case Opcode::IF_COMPARE:
      case Opcode::IF_BOOLEAN:
        if (condition(instruction)) return run_block(position, in_loop);
        // The closer is either the ELSE, whose block then runs to END_IF, or the END_IF itself,
        // which closes itself and so yields an empty range.
        return run_block(closers_[position], in_loop);
      case Opcode::LOOP: return run_loop(position);
      case Opcode::BREAK: return Exit::BREAK;
      case Opcode::BREAK_IF_COMPARE: return condition(instruction) ? Exit::BREAK : Exit::AT_END;
      case Opcode::CONTINUE: return Exit::CONTINUE;
      case Opcode::CONTINUE_IF_COMPARE: return condition(instruction) ? Exit::CONTINUE : Exit::AT_END;
      case Opcode::CALL: return call(instruction.words[0]);
      case Opcode::CALL_IF_BOOLEAN: return condition(instruction) ? call(instruction.words[0]) : Exit::AT_END;
      case Opcode::RETURN: return Exit::RETURN;
      // STOP passes through loops and calls alike and ends the run, whereas RETURN ends only the
      // current call, or the program when no call is active.
      case Opcode::END_MAIN:
      case Opcode::END_SUBROUTINE: return Exit::STOP;
      case Opcode::KILL: return kill(instruction);
      case Opcode::STREAM_WRITE: write_stream(instruction); break;
      case Opcode::FETCH_VERTEX: fetch_vertex(instruction); break;
      case Opcode::TRANSPOSE: transpose(instruction); break;
      case Opcode::NO_OPERATION:
      case Opcode::COMMENT:
      case Opcode::DATA_BLOCK: break;
      default:
        if (!is_declaration(instruction.opcode)) store(instruction, evaluate(instruction));
    }
    return Exit::AT_END;
  }

  // An undefined lane is an error because there is no branch to follow. An uncertain one only
  // casts doubt, and the run goes the way the verdict holds.
  bool decide(Verdict verdict) {
    if (!verdict.defined) fail("a decision on an undefined lane");
    if (!verdict.certain) doubt("a close decision");
    return verdict.holds;
  }

  bool condition(const Instruction& branch) {
    const Estimate first = read(branch.sources[0])[0];
    if (branch.sources.size() == 1) return decide(compare(first, Relation::NOT_EQUAL, 0));
    return decide(compare(first, meaningful(branch_relation(branch.control)), read(branch.sources[1])[0]));
  }

  // The first three lanes of integer constant 0 give the count, start and step. With 3, 2 and 4
  // the body runs three times with the counter at 2, 6 and 10. A repeating loop sets no counter,
  // so its body still sees that of the loop around it.
  Exit run_loop(size_t position) {
    const auto [count, start, step, unused] = registers_.read({Type::INTEGER_CONSTANT, 0});
    const bool has_counter = !il::LoopControl::Repeat::get(code_[position].control);
    const std::optional<Estimate> outer_counter = loop_counter_;
    Exit exit = Exit::AT_END;
    // Capping the count keeps a huge one inside the range of whole_number(). The LOOP instruction
    // has already taken a step, so a loop that makes all 100000 passes still runs into the step
    // limit.
    for (int pass = 0; pass < whole_number(min(count, STEP_LIMIT)) && (exit == Exit::AT_END || exit == Exit::CONTINUE);
         ++pass) {
      if (has_counter) loop_counter_ = start.value + static_cast<float>(pass) * step.value;
      // Each pass costs a step of its own, so that loops with empty bodies also reach the limit.
      count_step();
      exit = run_block(position, true);
    }
    loop_counter_ = outer_counter;
    return exit == Exit::BREAK || exit == Exit::CONTINUE ? Exit::AT_END : exit;
  }

  // The body runs with in_loop false, so a break inside it cannot leave the caller's loop. RETURN
  // ends here, and STOP goes on up. The label is looked up before the depth test, so an unknown
  // one is an error at any depth.
  Exit call(il::Token label) {
    const auto subroutine = labels_.find(label);
    if (subroutine == labels_.end()) fail("no such label");
    if (call_depth_ == DEEPEST_CALL) return Exit::AT_END;
    ++call_depth_;
    const Exit exit = run_block(subroutine->second, false);
    --call_depth_;
    return exit == Exit::STOP ? exit : Exit::AT_END;
  }

  Exit kill(const Instruction& instruction) {
    Estimates lanes = read(instruction.sources[0]);
    if (il::KillControl::SamplesFirst::get(instruction.control)) {
      lanes = sample(il::KillControl::Sampler::get(instruction.control), lanes);
    }
    // One negative lane is enough: (0.5, 1, -0.1, 2) kills, whereas a least lane of exactly 0 does
    // not.
    const Estimate least = min(min(lanes[0], lanes[1]), min(lanes[2], lanes[3]));
    outcome_.results.killed = decide(compare(least, Relation::LESS, 0));
    return outcome_.results.killed ? Exit::STOP : Exit::AT_END;
  }

  int whole_number(Estimate number) {
    constexpr float LARGEST = 1 << 24;
    // The bound is 2^24, up to which a float holds every integer exactly. Negating the comparison
    // makes NaN fail as well, before the cast to int.
    if (!number.defined || !(std::fabs(number.value) <= LARGEST)) fail("an undefined index");
    if (number.error != 0) doubt("an uncertain index");
    return static_cast<int>(std::floor(number.value));
  }

  // Turns an operand into a register by adding up the row, the relative register and the index
  // operands. An immediate or an index makes the count start from zero: number 4 with row 2 gives
  // 6, but immediate 7 with row 1 gives 8 whatever the number is.
  Location locate(const Operand& operand, int row = 0) {
    if (!operand.second.empty()) fail("no meaning");
    int offset = row;
    if (const auto& relative = operand.relative) {
      if (relative->lane >= il::LANE_COUNT) fail("no meaning");
      offset += whole_number(relative->by_loop_counter
                                 ? meaningful(loop_counter_)
                                 : registers_.read({Type::ADDRESS, relative->address_register})[relative->lane]);
    }
    for (const Operand& index : operand.index) {
      Estimate integer = read(index)[0];
      // The lane holds an integer's bits, as FLOAT_TO_INTEGER leaves them, so the bits 0x00000003
      // become 3. The error bound is kept, and an uncertain index still raises a doubt.
      integer.value = static_cast<float>(static_cast<int32_t>(bits_of(integer.value)));
      offset += whole_number(integer);
    }
    const int element = offset + whole_number(static_cast<float>(operand.immediate.value_or(0)));
    if (operand.type == Type::INDEXED_TEMPORARY) return {operand.type, operand.number, element};
    if (operand.type == Type::CONSTANT_BUFFER) return {Type::FLOAT_CONSTANT, element};
    const bool counts_from_zero = operand.immediate || !operand.index.empty();
    return {operand.type, counts_from_zero ? element : operand.number + offset};
  }

  Estimates read(const Operand& source, int row = 0) {
    const Location location =
        source.type == Type::DIFFUSE && row > 0 ? Location{Type::SPECULAR, 0} : locate(source, row);
    return meaningful(modified(registers_.read(location), source.source_modifier()));
  }

  // Flattens the rows of all sources into one list. A vector followed by a four-row matrix gives
  // five entries with the vector at 0, as matrix_product() expects. Operands are numbered from
  // one.
  std::vector<Estimates> read_sources(const Instruction& instruction) {
    std::vector<Estimates> rows;
    int operand = 0;
    for (const Operand& source : instruction.sources) {
      const int count = il::rows_of_operand(instruction.opcode, ++operand);
      for (int row = 0; row < count; ++row) rows.push_back(read(source, row));
    }
    return rows;
  }

  // All sources are read before store() writes anything, so an instruction may name its
  // destination among its sources and still see the old values.
  Estimates evaluate(const Instruction& instruction) {
    std::vector<Estimates> sources = read_sources(instruction);
    switch (instruction.opcode) {
      // A texture is the same at every level of detail.
      case Opcode::SAMPLE:
      case Opcode::SAMPLE_WITH_LEVEL:
      case Opcode::SAMPLE_WITH_GRADIENTS:
        return sample(il::SampleControl::Sampler::get(instruction.control), sources[0]);
      case Opcode::MOVE_IF_NONZERO:
        sources.push_back(registers_.read(locate(meaningful(instruction.destination))));
        break;
      default: break;
    }
    return meaningful(compute(instruction.opcode, instruction.control, sources));
  }

  // The error is found by trying how the texture changes across the uncertainty of each coordinate.
  Estimates sample(int sampler, const Estimates& coordinate) {
    using Declaration = il::SamplerDeclarationControl;
    const uint32_t declaration = sampler_declarations_[sampler];
    if (Declaration::Dimension::get(declaration) > il::TextureDimension::TWO_D) fail("no meaning");
    if (Declaration::ScalesResult::get(declaration)) fail("no meaning");

    const Estimate u = blurred(coordinate[0]), v = blurred(coordinate[1]);
    Estimates colour;
    if (!std::isfinite(u.error + v.error)) {
      colour.fill(u + v);
      return colour;
    }
    const Vector4 centre = environment_.sample(sampler, u.value, v.value);
    const Vector4 along_u = environment_.sample(sampler, u.value + u.error, v.value);
    const Vector4 along_v = environment_.sample(sampler, u.value, v.value + v.error);
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      const float spread = std::fabs(along_u[lane] - centre[lane]) + std::fabs(along_v[lane] - centre[lane]);
      // The two probes measure the change along each axis, and the squared errors allow for what
      // departs from a straight line. With lane values 0.5, 0.52 and 0.49 and both errors 0.1, the
      // bound is 0.02 + 0.01 + 0.01 + 0.01 = 0.05.
      colour[lane] = blurred(Estimate::within(centre[lane], spread + u.error * u.error + v.error * v.error));
    }
    return colour;
  }

  void transpose(const Instruction& instruction) {
    // The rows must be complete before the first store, since a destination that overlaps the
    // source would otherwise overwrite rows still needed. Column n goes to the register n places
    // after the destination.
    const std::vector<Estimates> rows = read_sources(instruction);
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      store(instruction, {rows[0][lane], rows[1][lane], rows[2][lane], rows[3][lane]}, lane);
    }
  }

  void store(const Instruction& instruction, const Estimates& result, int row = 0) {
    const Operand destination = meaningful(instruction.destination);
    const il::DestinationModifier modifier = destination.destination_modifier();
    if (number_of(modifier.scale) >= il::SCALE_COUNT) fail("no meaning");
    const Location location = locate(destination, row);
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      const il::LaneMode mode = modifier.lanes[lane];
      if (mode == il::LaneMode::WRITE_ZERO) registers_.write(location, lane, 0);
      if (mode == il::LaneMode::WRITE_ONE) registers_.write(location, lane, 1);
      // A lane past the opcode's width keeps its old content, yet the zero and one modes above
      // apply to it all the same.
      if (mode != il::LaneMode::WRITE || lane >= result_width(instruction.opcode)) continue;
      const Estimate value =
          modifier.scale == il::Scale::NONE ? result[lane] : result[lane] * factor_of(modifier.scale);
      registers_.write(location, lane, modifier.saturate ? saturate(value) : value);
    }
  }

  void write_stream(const Instruction& instruction) {
    const int stream = il::StreamWriteControl::Stream::get(instruction.control);
    const MemoryAddress address{stream < STREAM_COUNT ? stream : 0, whole_number(read(instruction.sources[0])[0]),
                                il::StreamWriteControl::Slot::get(instruction.control)};
    const Estimates values = read(instruction.sources[1]);
    LaneValues& written = outcome_.results.memory[address];
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) written[lane] = published(values[lane], "a stream write");
  }

  void collect_outputs() {
    for (const auto& [slot, lane, value] : registers_.written_outputs()) {
      outcome_.results.outputs[slot][lane] = published(value, to_string(slot));
    }
  }

  // An undefined value sets a flag and is published as nothing, without a doubt, so the run can
  // stay reliable. An infinite error is tested first because doubt() keeps only the first message
  // and the tolerance test may fire as well.
  std::optional<float> published(Estimate estimate, const std::string& name) {
    outcome_.wrote_undefined |= !estimate.defined;
    if (!estimate.defined) return std::nullopt;
    if (std::isinf(estimate.error)) doubt(name + " depends on a singular point or a step");
    if (estimate.error > tolerance_at(estimate.value)) doubt(name + " is less precise than the tolerance");
    return estimate.value;
  }

  const std::vector<Instruction>& code_;
  const Environment& environment_;
  RegisterStore registers_;
  // Indexed by instruction. An IF leads to its ELSE or END_IF, an ELSE to its END_IF, and an
  // instruction that opens nothing has to lead to itself, or after() would not advance by one.
  std::vector<size_t> closers_;
  std::map<il::Token, size_t> labels_;
  std::map<int, uint32_t> sampler_declarations_;

  const Instruction* current_ = nullptr;
  // Empty outside counted loops, where an operand addressed through it is an error.
  std::optional<Estimate> loop_counter_;
  int call_depth_ = 0;
  int steps_ = 0;
  Interpretation outcome_;
};

}  // namespace

Interpretation interpret(const Program& program, const Environment& environment) {
  return Interpreter(program, environment).run();
}

Interpretation interpret(const Tokens& tokens, const Environment& environment) {
  const std::optional<Program> program = decode_program(tokens);
  return program ? interpret(*program, environment) : Interpretation{{}, "the tokens do not decode"};
}

std::optional<Trial> draw_reliable_trial(const Tokens& tokens, Random& random) {
  constexpr int ATTEMPTS = 8;
  // Every attempt draws on the same generator and so sees new inputs. A program that fails
  // whatever the inputs uses up all attempts and yields nothing.
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    Environment environment = Environment::random(random);
    Interpretation run = interpret(tokens, environment);
    if (run.reliable()) return Trial{std::move(environment), std::move(run.results)};
  }
  return std::nullopt;
}

}  // namespace tessu::test
