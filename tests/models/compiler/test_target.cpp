/*
 * Changes the answers of the Velkor target where a test asks for it, and otherwise passes the
 * question on to GpuTarget. The capability table is a copy held by each target, so a test's edits
 * stay within that target.
 */
#include "tests/models/compiler/test_target.h"

#include "compiler/backend/velkor/capability_table.h"
#include "compiler/core/context/shader_compiler.h"

namespace tessu::test {

using namespace compiler;

TestTarget::TestTarget(ShaderCompiler& compiler)
    : GpuTarget(compiler), capabilities_(velkor_capabilities().begin(), velkor_capabilities().end()) {
  // Fills up the table, so that capability() can index it with any opcode below COUNT.
  capabilities_.resize(number_of(Opcode::COUNT));
}

Span<const OpcodeCapabilityEntry> TestTarget::capability_table() const {
  return {capabilities_.data(), static_cast<int>(capabilities_.size())};
}

void TestTarget::select_target_for_shader_type(ShaderKind kind) {
  const bool borrows_profile = accepts_every_stage && is_one_of(kind, ShaderKind::GEOMETRY, ShaderKind::COMPUTE);
  GpuTarget::select_target_for_shader_type(borrows_profile ? ShaderKind::VERTEX : kind);
}

std::optional<int> TestTarget::try_allocate_hardware_register(RegisterFile file) {
  const bool has_own_share = is_one_of(compiler_.result().shader_kind, ShaderKind::VERTEX, ShaderKind::PIXEL);
  // With the flag on, vertex and pixel units still take this path; only the other kinds draw on
  // the request's free registers.
  if (!accepts_every_stage || has_own_share) return GpuTarget::try_allocate_hardware_register(file);
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): the neutral target's way, from the request's free registers.
  return TargetDescription::try_allocate_hardware_register(file);
}

bool TestTarget::accepts_enc_constant(uint32_t bits) const {
  // Compares bits rather than values, so 0.0 in the list does not admit -0.0.
  return any_of(answers.encodable_constants, [&](float value) { return bits_of(value) == bits; });
}

std::optional<EncodedConstant> TestTarget::encode_float_constant(const ChannelValues& values, Swizzle swizzle) const {
  const bool encodable = all_of(swizzle.used_lanes(), [&](int lane) { return accepts_enc_constant(values[lane]); });
  // all_of also holds when no lane is used, so an empty list has to be tested separately to mean
  // that nothing is encodable.
  if (!encodable || answers.encodable_constants.empty()) return {};
  return EncodedConstant{1, Swizzle::identity_on(swizzle.used_lanes())};
}

}  // namespace tessu::test
