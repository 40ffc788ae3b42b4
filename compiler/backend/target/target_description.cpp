/*
 * Holds the state that a target keeps for one shader: the pools of free constant registers and the
 * issue models. Each shader starts with a reset, which refills the pools from the request and
 * drops the models. Registers that the shader itself names are then struck from the pools, and
 * allocation takes from what remains. The lowerings and the special fetch here do nothing but
 * abort.
 */
#include "compiler/core/target/target_description.h"

#include "compiler/core/context/shader_compiler.h"

namespace tessu::compiler {

// The compiler receives this reference while a derived target is still unbuilt, so nothing of the
// derived part may be used through it yet.
TargetDescription::TargetDescription(ShaderCompiler& compiler) : compiler_(compiler) { compiler.set_target(*this); }

void TargetDescription::reset_target_for_shader() {
  const CompileRequest& request = compiler_.request();
  // Each assignment replaces the whole pool, so cursor and step return to their defaults along
  // with the members.
  free_floats_ = {request.free_float_constants};
  free_integers_ = {request.free_int_constants};
  free_booleans_ = {request.free_bool_constants};
  issue_models_ = {};
}

RegisterFile TargetDescription::target_register_file(il::RegisterType type) const {
  // The range is tested before the lookup, so a type beyond the map aborts in the same way as one
  // mapped to NONE.
  const bool in_map = number_of(type) < il::REGISTER_TYPE_COUNT;
  const RegisterFile file = in_map ? (*register_type_map_)[number_of(type)] : RegisterFile::NONE;
  if (file == RegisterFile::NONE) compiler_.abort(ErrorCode::UNSUPPORTED);
  return file;
}

OpcodeForms TargetDescription::opcode_forms() const {
  OpcodeForms forms;
  forms.lighting_takes_one_source = traits.lighting_takes_one_source;
  forms.two_source_predicates = has(TargetFlag::TWO_SOURCE_PREDICATES);
  forms.two_source_derivatives = has(TargetFlag::TWO_SOURCE_DERIVATIVES);
  forms.alternative_indexed_read = traits.alternative_indexed_read;
  forms.arrays_in_registers = has(TargetFlag::ARRAYS_IN_REGISTERS);
  return forms;
}

// The cursor moves past each candidate, member or not, so no number is offered twice before a
// reset. From cursor 0 with step 1 and members 2 and 5, the calls give 2, then 5, then nothing. A
// negative step ends below 0.
std::optional<int> TargetDescription::FreeRegisters::take() {
  while (cursor >= 0 && cursor < ConstantRegisterSet::SIZE) {
    const int candidate = cursor;
    cursor += step;
    if (members.test(candidate)) return candidate;
  }
  return {};
}

int TargetDescription::allocate_hardware_register(RegisterFile file) {
  const std::optional<int> number = try_allocate_hardware_register(file);
  // The dereference below relies on abort not returning.
  if (!number) compiler_.abort(ErrorCode::OUT_OF_CONSTANT_REGISTERS);
  return *number;
}

std::optional<int> TargetDescription::try_allocate_hardware_register(RegisterFile file) {
  switch (file) {
    case RegisterFile::K: return free_floats_.take();
    case RegisterFile::KI: return free_integers_.take();
    case RegisterFile::KB: return free_booleans_.take();
    // A file without a pool gives nothing, so allocate_hardware_register reports it as a lack of
    // registers too.
    default: return {};
  }
}

// Has to come before allocation: clearing a number that the cursor has already passed takes back
// nothing. With ALLOCATE_INTEGER_CONSTANTS on, integer registers stay in the pool.
void TargetDescription::mark_resource_index_used(RegisterFile file, int index) {
  if (file == RegisterFile::C) free_floats_.members.clear(index);
  if (file == RegisterFile::B) free_booleans_.members.clear(index);
  if (file == RegisterFile::I && !compiler_.option_enabled(Option::ALLOCATE_INTEGER_CONSTANTS)) {
    free_integers_.members.clear(index);
  }
}

IrInstruction& TargetDescription::lower_register_compare(il::BranchCompare, const IrOperand&, const IrOperand&,
                                                         Block&) {
  compiler_.abort(ErrorCode::NO_COMPARE_LOWERING);
}

IrInstruction& TargetDescription::lower_value_compare(il::BranchCompare, const IrOperand&, int, Block&) {
  compiler_.abort(ErrorCode::NO_COMPARE_LOWERING);
}

void TargetDescription::lower_special_fetch(int, const Destination&, Swizzle, const IrOperand*, Block&) {
  compiler_.abort(ErrorCode::UNSUPPORTED);
}

IssueModel& TargetDescription::issue_model() {
  // The model and the group counter share one record, made at the first request for either and
  // kept until the next reset. References to them should not be held beyond it.
  if (!issue_models_.model) issue_models_ = create_issue_models();
  return *issue_models_.model;
}

GroupCounter& TargetDescription::group_counter() {
  if (!issue_models_.group_counter) issue_models_ = create_issue_models();
  return *issue_models_.group_counter;
}

}  // namespace tessu::compiler
