// A vertex program's outputs and a pixel program's inputs meet in the interpolator slots. Here each gets its number,
// and is declared once for every distinct thing that its lanes carry, so that the driver can link the two programs.
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/registers/interface_codes.h"

namespace tessu::compiler {
namespace {

// Limits the ordered inputs alone; barycentric ones go to a list of their own and are not counted.
constexpr int MAX_PIXEL_INPUTS = 35;

// Calls back with each distinct usage among the lanes, and the lanes that have it.
template <typename Visitor>
void for_each_usage(const Declaration& declaration, Lanes lanes, Visitor visit) {
  // Each pass removes at least the first lane left, so the loop ends, and an empty set makes no
  // call. If x and y carry index 0 of a usage and z and w index 1 of it, the visitor is called
  // twice, with xy and then zw.
  while (!lanes.empty()) {
    const DeclComponent& first = declaration.components[lanes.first()];
    Lanes alike;
    for (int lane : lanes) {
      if (declaration.components[lane].code == first.code && declaration.components[lane].index == first.index)
        alike.add(lane);
    }
    visit(first, alike);
    lanes -= alike;
  }
}

// Diffuse and specular are both colours, and take turns: diffuse 0, specular 0, diffuse 1, specular 1.
int interleave_colour_index(RegisterFile file, int index) {
  // Other files and indices above 1 pass through unchanged. INC1 with index 1 gives 2 * 1 + 1 = 3.
  if (!is_one_of(file, RegisterFile::INC0, RegisterFile::INC1) || !is_one_of(index, 0, 1)) return index;
  return 2 * index + (file == RegisterFile::INC1);
}

// The last field, where input_declaration puts the index of the declaration itself, repeats the
// usage index here.
InterfaceDeclaration output_declaration(InterfaceCode code, int index, int slot, Lanes lanes) {
  return {map_interface_code(code), index, slot, lanes, index};
}

void write_to_slot(IrInstruction& output, int slot) {
  output.dest.file = RegisterFile::SLOT;
  output.dest.number = slot;
}

Lanes lanes_of_kind(const Declaration& declaration, ComponentKind kind) {
  Lanes lanes;
  for (int lane : ALL_LANES) {
    if (declaration.components[lane].kind == kind) lanes.add(lane);
  }
  return lanes;
}

Lanes used_lanes(const Declaration& declaration) { return ~lanes_of_kind(declaration, ComponentKind::UNUSED); }

// Only three patterns over all four lanes are recognised; every other mix falls to ZERO_ZERO. With
// x in ordinary use, y and z zero and w one, zeros is yz and not xyz, so the result is ZERO_ZERO.
LinkageDefault default_of(const Declaration& declaration) {
  const Lanes zeros = lanes_of_kind(declaration, ComponentKind::DEFAULT_ZERO);
  const Lanes ones = lanes_of_kind(declaration, ComponentKind::DEFAULT_ONE);
  if (ones.full()) return LinkageDefault::ONE_ONE;
  if (ones == Lanes("xyz") && zeros.has(W)) return LinkageDefault::ONE_ZERO;
  return zeros == Lanes("xyz") && ones.has(W) ? LinkageDefault::ZERO_ONE : LinkageDefault::ZERO_ZERO;
}

// The hardware delivers the interpolants first, then the fog, then what it generates itself.
enum class InputRank : uint8_t { ORDINARY, FOG, PRIMITIVE, ADDRESS };

// The ranks are compared by the order of the enumerators, so moving one in InputRank changes the
// order of arrival.
InputRank rank_of(RegisterFile file) {
  switch (file) {
    case RegisterFile::INFOG: return InputRank::FOG;
    case RegisterFile::PRIMC:
    case RegisterFile::PRIMT: return InputRank::PRIMITIVE;
    case RegisterFile::AP: return InputRank::ADDRESS;
    default: return InputRank::ORDINARY;
  }
}

struct PixelInputs {
  explicit PixelInputs(ShaderUnit& unit) : ordered(unit.scratch()), barycentric(unit.scratch()) {
    for (IrInstruction& input : unit.entry().instructions()) {
      if (!input.is(OpcodeCategory::INPUT_DECL)) continue;
      (input.declaration().file == RegisterFile::BARY_COORD ? barycentric : ordered).push_back(&input);
      // Moves the newest input forward past those of higher rank and stops at an equal one, which
      // keeps program order within a rank. After ordinary, fog and address, another ordinary input
      // swaps twice and ends up second. When the input went to barycentric, the list is already in
      // order and the loop stops at once.
      for (int i = ordered.size() - 1; i > 0; --i) {
        if (rank_of(ordered[i]->declaration().file) >= rank_of(ordered[i - 1]->declaration().file)) break;
        std::swap(ordered[i], ordered[i - 1]);
      }
    }
    if (ordered.size() > MAX_PIXEL_INPUTS) unit.abort(ErrorCode::INTERFACE_LIMIT);
  }

  PtrVector<IrInstruction> ordered;
  PtrVector<IrInstruction> barycentric;
};

// Hands out the places in which a pixel program's inputs arrive.
class InputPlaces {
 public:
  explicit InputPlaces(ShaderUnit& unit) : unit_(unit), target_(unit.target()) {}

  void assign(IrInstruction& input) {
    if (target_.traits.special_inputs_in_lds && is_special_declaration(input)) return assign_parameter(input);
    // An input already fixed to a register of file R keeps its number; a second call would
    // therefore leave the first result alone.
    if (!input.has(InstructionFlag::FIXED_DESTINATION) || input.dest.file != RegisterFile::R) assign_register(input);
    // Matters for the inputs that came with a fixed number, as assign_register stops below the
    // count by itself.
    if (input.dest.number >= target_.registers.general_register_count && !target_.has(TargetFlag::SPILLS_REGISTERS)) {
      unit_.abort(ErrorCode::REGISTER_TAKEN);
    }
  }

 private:
  void assign_parameter(IrInstruction& input) {
    const int lane = used_lanes(input.declaration()).first();
    // An empty lane set has a negative first lane, so the component array is not indexed then.
    const int by_usage = lane < 0 ? -1 : input.declaration().components[lane].index;
    input.dest.file = RegisterFile::LDS_PARAM;
    input.dest.number = target_.traits.special_inputs_numbered_by_usage ? by_usage : next_parameter_++;
    if (input.dest.number >= target_.limits.export_register_limit) unit_.abort(ErrorCode::INTERFACE_LIMIT);
  }

  void assign_register(IrInstruction& input) {
    PhysicalRegisters& physical = unit_.physical;
    // The cursor stays on the number just taken, and it is the reservation that makes the next
    // call step past it. Numbers only go up, which is why the order of the calls decides the order
    // of the registers.
    for (;; ++next_register_) {
      if (next_register_ >= target_.registers.general_register_count) unit_.abort(ErrorCode::REGISTER_TAKEN);
      if (physical.is_allocatable(next_register_) && physical.is_free(next_register_)) break;
    }
    physical.reserve(next_register_);
    input.dest.file = RegisterFile::R;
    input.dest.number = next_register_;
    input.flags.set(InstructionFlag::FIXED_DESTINATION);
  }

  ShaderUnit& unit_;
  const TargetDescription& target_;
  int next_register_ = 0;
  int next_parameter_ = 0;
};

InterfaceDeclaration input_declaration(const IrInstruction& input, const DeclComponent& usage, Lanes lanes) {
  const Declaration& declaration = input.declaration();
  // A colour is numbered by its register, not by its usage index, to agree with the numbers that
  // assign_vertex_outputs gives: INC1 with index 0 becomes 1 on both sides.
  const bool is_colour = is_one_of(usage.code, InterfaceCode::DIFFUSE, InterfaceCode::SPECULAR);
  return {map_interface_code(usage.code),
          is_colour ? interleave_colour_index(declaration.file, declaration.index) : usage.index,
          input.dest.number,
          lanes,
          declaration.index,
          default_of(declaration),
          declaration.mode.has(DeclarationMode::MODE_A),
          !declaration.mode.has(DeclarationMode::INTERPOLATED)};
}

}  // namespace

// Numbers the outputs in program order and keeps the fog back until the loop is done, so it takes
// the slot after the others. With fog standing between two ordinary outputs, these get 0 and 1 and
// the fog gets 2. An output that already has a slot keeps it and does not advance export_count.
void GpuTarget::assign_vertex_outputs(ShaderUnit& unit) {
  const auto declare = [&](const InterfaceDeclaration& output) { declare_interface_register(unit.kind, output); };
  IrInstruction* fog = nullptr;

  for (IrInstruction& output : unit.exit().instructions()) {
    if (!is_export_instruction(output)) continue;
    const Declaration& declaration = output.declaration();
    if (declaration.file == RegisterFile::INFOG) {
      fog = &output;
    } else if (is_one_of(declaration.file, RegisterFile::EP, RegisterFile::ES)) {
      // These are declared with slot 0 but take no interpolator slot, so export_count stays where
      // it is.
      declare(output_declaration(declaration.components[X].code, declaration.components[X].index, 0, ALL_LANES));
    } else {
      if (output.dest.file != RegisterFile::SLOT) write_to_slot(output, program.export_count++);
      for_each_usage(declaration, output.written_lanes(), [&](const DeclComponent& usage, Lanes lanes) {
        const bool is_colour = canonical_register_file(declaration.file) == RegisterFile::INC0;
        // The comparison reduces the usage index to 0 or 1, the range that the interleaving
        // covers.
        const int index = is_colour ? interleave_colour_index(declaration.file, usage.index != 0) : usage.index;
        declare(output_declaration(usage.code, index, output.dest.number, lanes));
      });
    }
  }

  if (!fog) return;
  if (fog->dest.file != RegisterFile::SLOT) write_to_slot(*fog, program.export_count++);
  declare(output_declaration(fog->declaration().components[X].code, 0, fog->dest.number, ALL_LANES));
}

void GpuTarget::assign_pixel_exports(ShaderUnit& unit) {
  const PixelInputs inputs(unit);
  extend_pixel_exports(inputs.barycentric);

  InputPlaces places(unit);
  // Must run in the order that PixelInputs established, because the places are handed out as the
  // loop goes.
  for (IrInstruction* input : inputs.ordered) {
    places.assign(*input);
    Declaration& declaration = input->edit_declaration();
    // Has to follow the assignment, which sets the register number, and precede the declarations
    // below, which copy the index into the table.
    if (declaration.file == RegisterFile::PIVO && is_special_declaration(*input))
      declaration.index = input->dest.number;
    // This input still uses up a register, but gets no entry in the table.
    if (declaration.file == RegisterFile::AP) continue;

    for_each_usage(declaration, input->written_lanes() & used_lanes(declaration),
                   [&](const DeclComponent& usage, Lanes lanes) {
                     append_input_declaration(input_declaration(*input, usage, lanes));
                   });
  }
}

}  // namespace tessu::compiler
