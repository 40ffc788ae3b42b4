/*
 * Fits a shader's outputs to the inputs of the pixel shader that will read them. An output is
 * matched by usage and index and bound to the SLOT register with the input's number; one that
 * nobody reads is erased. On request, inputs still without a slot get an output of default values.
 * That step must come second, because it takes an existing SLOT register as the sign that an input
 * is served.
 */
#include "compiler/backend/velkor/patches/output_linking.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/interface_codes.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

// The colours share one usage: diffuse 0, specular 0, diffuse 1, specular 1.
int interleave_output_index(const DeclComponent& component) {
  if (component.code == InterfaceCode::DIFFUSE) return 2 * component.index;
  // Codes other than the two colours keep their own index.
  return component.code == InterfaceCode::SPECULAR ? 2 * component.index + 1 : component.index;
}

IrOperand default_value(ShaderUnit& unit, const LinkageRecord& input) {
  const LinkageDefault kind = LinkageRecord::Default::get(input.flags);
  // The first word of a kind's name is for x, y and z and the second for w, so ONE_ZERO gives 1,
  // 1, 1, 0. Any kind not listed here gives zeros.
  const float xyz = is_one_of(kind, LinkageDefault::ONE_ZERO, LinkageDefault::ONE_ONE) ? 1.0f : 0.0f;
  const float w = is_one_of(kind, LinkageDefault::ZERO_ONE, LinkageDefault::ONE_ONE) ? 1.0f : 0.0f;
  return float_literal(unit, xyz, xyz, xyz, w);
}

class OutputLinker {
 public:
  // The count is limited while still unsigned, so a huge one cannot turn negative in the cast.
  OutputLinker(ShaderUnit& unit, const CompileLinkInfo& link)
      : unit_(unit),
        inputs_{link.pixel_inputs, static_cast<int>(min<uint32_t>(link.pixel_input_count, MAX_LINKAGE_RECORDS))} {}

  void place_outputs() {
    for (IrInstruction& output : unit_.exit().instructions()) {
      // Outputs declared in EP or ES are neither bound nor erased.
      if (!is_export_instruction(output) || is_one_of(output.declaration().file, RegisterFile::EP, RegisterFile::ES))
        continue;
      if (const LinkageRecord* input = find_reader(output)) {
        output.dest.bind(take_slot(*input));
      } else {
        output.erase();
      }
    }
  }

  void add_default_outputs() {
    for (const LinkageRecord& input : inputs_) {
      // Inputs of any other usage get no default, even when nothing writes them.
      if (!is_one_of(input.usage, LinkageUsage::COLOUR, LinkageUsage::FOG, LinkageUsage::GENERIC) ||
          unit_.registers.find_register(RegisterFile::SLOT, input.register_number)) {
        continue;
      }
      IrInstruction& output =
          CodeBuilder(unit_.exit())
              .emit(unit_.target().traits.output_copy_opcode, take_slot(input), {default_value(unit_, input)});
      // The new output has no declaration from the shader, so it is described in the input's own
      // terms, with the same usage and index in every component.
      output.edit_declaration().file = RegisterFile::SLOT;
      output.edit_declaration().index = output.dest.number;
      for (DeclComponent& component : output.edit_declaration().components) {
        component.code = static_cast<InterfaceCode>(input.usage);
        component.index = static_cast<uint8_t>(input.usage_index);
      }
    }
  }

  int slot_count() const { return slot_count_; }

 private:
  // An output moves as a whole, so its last written lane speaks for it.
  const LinkageRecord* find_reader(const IrInstruction& output) const {
    const Lanes written = output.written_lanes();
    // An output that writes x and y is judged by y. One that writes no lane is judged by w.
    const DeclComponent& component = output.declaration().components[written.empty() ? W : written.last()];
    for (const LinkageRecord& input : inputs_) {
      if (input.usage == map_interface_code(component.code) &&
          static_cast<uint8_t>(input.usage_index) == interleave_output_index(component)) {
        return &input;
      }
    }
    return nullptr;
  }

  Register& take_slot(const LinkageRecord& input) {
    if (input.register_number < 0) unit_.abort(ErrorCode::INTERFACE_LIMIT);
    // The count is one more than the highest slot taken, so slots 0 and 3 give 4 and the gap
    // counts too.
    slot_count_ = max(slot_count_, input.register_number + 1);
    return unit_.registers.get_register(RegisterFile::SLOT, input.register_number);
  }

  ShaderUnit& unit_;
  const Span<const LinkageRecord> inputs_;
  int slot_count_ = 0;
};

}  // namespace

int remap_outputs_to_linked_inputs(ShaderUnit& unit, const CompileLinkInfo& link) {
  OutputLinker linker(unit, link);
  linker.place_outputs();
  if (link.adds_default_outputs != 0) linker.add_default_outputs();
  return linker.slot_count();
}

}  // namespace tessu::compiler
