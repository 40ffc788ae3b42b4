#include "tests/models/hostile/agreed_meaning.h"

#include <algorithm>
#include <set>

#include "compiler/include/il/controls.h"
#include "tests/models/tokens/blocks.h"
#include "tests/models/tokens/syntax.h"
#include "tests/models/values/values.h"

namespace tessu::test {
namespace {

using il::Opcode;
using Type = il::RegisterType;

template <typename T>
bool is_among(T value, std::initializer_list<T> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool is_varying(Type type) { return is_among(type, {Type::INTERPOLANT, Type::DIFFUSE, Type::SPECULAR}); }

// The bits of the control field that the language explains and that the executor's surroundings can honour.
uint32_t plain_control_bits(Opcode opcode) {
  switch (opcode) {
    case Opcode::IF_COMPARE:
    case Opcode::BREAK_IF_COMPARE:
    case Opcode::CONTINUE_IF_COMPARE: return il::BranchControl::Compare::MASK;
    case Opcode::SET_COMPARE: return il::CompareControl::Compare::MASK;
    case Opcode::SELECT: return il::CompareControl::Compare::MASK | il::CompareControl::Against::MASK;
    case Opcode::SAMPLE:
    case Opcode::SAMPLE_WITH_LEVEL: return il::SampleControl::Sampler::MASK | il::SampleControl::Generated::MASK;
    case Opcode::DECLARE_SAMPLER: return il::SamplerDeclarationControl::Sampler::MASK;
    case Opcode::DECLARE_VERTEX_INPUT: return Environment::ELEMENT_COUNT - 1;
    case Opcode::STREAM_WRITE: return il::StreamWriteControl::Slot::MASK;
    case Opcode::NORMALISE: return il::NormaliseControl::WhenZero::MASK | il::NormaliseControl::FourLanes::MASK;
    case Opcode::DIVIDE:
    case Opcode::RECIPROCAL:
    case Opcode::RECIPROCAL_SQRT:
    case Opcode::LOG:
    case Opcode::LOG2:
    case Opcode::LOG2_PARTS: return il::AT_ZERO_COUNT - 1;
    case Opcode::LOOP:
    case Opcode::REFLECT:
    case Opcode::MOVE_ADDRESS: return 1;
    default: return 0;
  }
}

class Survey {
 public:
  explicit Survey(il::ShaderType type) : is_pixel_(type == il::ShaderType::PIXEL) {}

  bool accepts(const Instruction& instruction) {
    const Opcode opcode = instruction.opcode;
    if ((instruction.control & ~plain_control_bits(opcode)) != syntax::usual_control(opcode)) return false;
    if (instruction.second_extra) return false;
    if (opcode >= Opcode::DECLARE_INPUT_RANGE && opcode <= Opcode::DEFINE_BOOLEAN) {
      return !has_code_ && accepts_declaration(instruction);
    }
    has_code_ = true;
    depth_ += int{opens_block(opcode)} - int{closes_block(opcode)};
    if (instruction.first_extra || !accepts_operation(instruction)) return false;

    if (instruction.destination && !can_write(*instruction.destination, opcode)) return false;
    int operand = 0;
    return std::all_of(instruction.sources.begin(), instruction.sources.end(), [&](const Operand& source) {
      return can_read(source, opcode, il::rows_of_operand(opcode, ++operand));
    });
  }

 private:
  static bool is_direct(const Operand& operand) {
    return !operand.relative && operand.index.empty() && !operand.immediate && operand.second.empty();
  }

  // Each register once, and whole.
  bool accepts_declaration(const Instruction& declaration) {
    if (declaration.opcode == Opcode::DECLARE_SAMPLER) {
      return samplers_.insert(il::SamplerDeclarationControl::Sampler::get(declaration.control)).second;
    }
    if (!declaration.destination || !is_direct(*declaration.destination)) return false;
    const Operand& declared = *declaration.destination;
    if (declared.destination_modifier().encode() != il::DestinationModifier().encode()) return false;
    if (!declared_.insert({declared.type, declared.number}).second) return false;
    if (declaration.first_extra && *declaration.first_extra != il::LaneImports::encode(il::IMPORT_ALL)) return false;
    switch (declaration.opcode) {
      case Opcode::DEFINE:
        return is_among(declared.type, {Type::FLOAT_CONSTANT, Type::INTEGER_CONSTANT, Type::LITERAL});
      case Opcode::DEFINE_BOOLEAN: return declared.type == Type::BOOLEAN_CONSTANT;
      case Opcode::DECLARE_VERTEX_INPUT: return !is_pixel_ && declared.type == Type::VERTEX_INPUT;
      case Opcode::DECLARE_PIXEL_INPUT: return is_pixel_ && is_varying(declared.type) && is_in_environment(declared);
      default: return false;
    }
  }

  bool accepts_operation(const Instruction& instruction) const {
    switch (instruction.opcode) {
      case Opcode::SAMPLE:
      case Opcode::SAMPLE_WITH_LEVEL:
        return is_pixel_ && samplers_.count(il::SampleControl::Sampler::get(instruction.control)) != 0;
      case Opcode::KILL: return is_pixel_;
      case Opcode::STREAM_WRITE: return !is_pixel_ && instruction.sources[0].type == Type::INDEX;
      // One pixel has no neighbours, one environment no other vertices, and the executor no integers.
      case Opcode::DERIVATIVE_X:
      case Opcode::DERIVATIVE_Y:
      case Opcode::DERIVATIVE_WIDTH:
      case Opcode::SAMPLE_WITH_GRADIENTS:
      case Opcode::FETCH_VERTEX:
      case Opcode::FLOAT_TO_INTEGER:
      case Opcode::DECLARE_ARRAY: return false;
      default: return true;
    }
  }

  static bool is_in_environment(const Operand& operand) {
    const int count = operand.type == Type::INTERPOLANT ? Environment::INTERPOLANT_COUNT : 1;
    return operand.number >= 0 && operand.number < count;
  }

  bool can_write(const Operand& destination, Opcode opcode) const {
    if (!is_direct(destination)) return false;
    if (opcode == Opcode::MOVE_ADDRESS) return destination.type == Type::ADDRESS;
    if (destination.type == Type::TEMPORARY) return true;
    // An output that only some paths write is undefined on the others.
    if (depth_ > 0 || il::rows_of_operand(opcode, 0) > 1 || !is_in_environment(destination)) return false;
    if (is_pixel_) return destination.type == Type::PIXEL_COLOUR;
    return destination.type == Type::POSITION || is_varying(destination.type);
  }

  bool can_read(Operand source, Opcode opcode, int rows) const {
    if (source.type == Type::FLOAT_CONSTANT) source.relative.reset();
    if (!is_direct(source)) return false;
    if (opcode == Opcode::IF_BOOLEAN || opcode == Opcode::CALL_IF_BOOLEAN) {
      return source.type == Type::BOOLEAN_CONSTANT && !source.modifier;
    }
    if (source.type == Type::TEMPORARY || source.type == Type::FLOAT_CONSTANT) return true;
    if (source.type == Type::INDEX) return opcode == Opcode::STREAM_WRITE && source.number == il::STREAM_INDEX_REGISTER;
    return rows == 1 && declared_.count({source.type, source.number}) != 0;
  }

  const bool is_pixel_;
  bool has_code_ = false;
  int depth_ = 0;
  std::set<std::pair<Type, int>> declared_;
  std::set<int> samplers_;
};

}  // namespace

bool has_agreed_meaning(const Program& program) {
  if (program.version.type > il::ShaderType::PIXEL) return false;
  Survey survey(program.version.type);
  return std::all_of(program.instructions.begin(), program.instructions.end(),
                     [&](const Instruction& instruction) { return survey.accepts(instruction); });
}

}  // namespace tessu::test
