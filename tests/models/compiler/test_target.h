// The Velkor target, open to change, so that tests reach the code that the real one never does.
//
// Its features, flags, limits, registers, traits and stage profiles are public already; this class adds the capability
// table and the answers to the questions with parameters. For anything else, derive from it: see TestCompiler.
#pragma once

#include <functional>
#include <vector>

#include "compiler/backend/velkor/gpu_target.h"

namespace tessu::test {

class TestTarget : public compiler::GpuTarget {
 public:
  using Swizzle = compiler::Swizzle;
  using IrInstruction = compiler::IrInstruction;

  explicit TestTarget(compiler::ShaderCompiler& compiler);
  virtual ~TestTarget() = default;

  // A change shows in the next unit.
  compiler::OpcodeCapabilityEntry& capability(compiler::Opcode opcode) { return capabilities_[number_of(opcode)]; }

  // Takes geometry and compute programs too, with the vertex profile, and gives every stage constant registers.
  bool accepts_every_stage = false;

  // Each starts as the Velkor target's answer.
  struct Answers {
    bool allows_dest_saturate = true;
    bool splits_scalar_result = false;
    bool splits_fetch = false;
    bool accepts_result_modifier = false;
    bool accepts_scale_on_opcode = true;
    bool allows_channel_remap = true;
    bool refuses_unroll = false;
    int instruction_resource_class = 0;
    std::optional<compiler::CompareKind> compare_replacement;  // For every kind.
    std::optional<compiler::InputSlot> thread_id_channel;
    compiler::ResourceWindow resource_window;
    compiler::ResourceBases resource_bases;
    std::vector<float> encodable_constants;
    std::function<bool(Swizzle)> accepts_source_swizzle = [](Swizzle) { return true; };
    std::function<bool(Swizzle)> accepts_fetch_swizzle = [](Swizzle) { return true; };
    // May describe where a constant is held, once value numbering has found it in a literal.
    std::function<void(compiler::ConstantRecord&)> set_value_class_defaults = [](compiler::ConstantRecord&) {};
  };
  Answers answers;

  compiler::Span<const compiler::OpcodeCapabilityEntry> capability_table() const override;
  void select_target_for_shader_type(ShaderKind kind) override;
  std::optional<int> try_allocate_hardware_register(compiler::RegisterFile file) override;
  bool accepts_enc_constant(uint32_t bits) const override;
  std::optional<compiler::EncodedConstant> encode_float_constant(const compiler::ChannelValues& values,
                                                                 Swizzle swizzle) const override;

  bool allows_dest_saturate(compiler::RegisterFile) const override { return answers.allows_dest_saturate; }
  bool splits_scalar_result(const IrInstruction&) const override { return answers.splits_scalar_result; }
  bool splits_fetch(const IrInstruction&) const override { return answers.splits_fetch; }
  bool accepts_result_modifier(int) const override { return answers.accepts_result_modifier; }
  bool accepts_scale_on_opcode(const IrInstruction&) const override { return answers.accepts_scale_on_opcode; }
  bool allows_channel_remap(const IrInstruction&) const override { return answers.allows_channel_remap; }
  bool refuses_unroll(const compiler::LoopHeaderBlock&) const override { return answers.refuses_unroll; }
  int instruction_resource_class(const IrInstruction&) const override { return answers.instruction_resource_class; }
  bool accepts_source_swizzle(Swizzle swizzle) const override { return answers.accepts_source_swizzle(swizzle); }
  bool accepts_fetch_swizzle(Swizzle swizzle) const override { return answers.accepts_fetch_swizzle(swizzle); }
  void set_value_class_defaults(compiler::ConstantRecord& record, const IrInstruction&) override {
    answers.set_value_class_defaults(record);
  }
  bool keeps_compare_form(compiler::CompareKind) const override { return !answers.compare_replacement; }
  compiler::CompareKind compare_replacement_opcode(compiler::CompareKind kind, int) const override {
    return answers.compare_replacement.value_or(kind);
  }
  std::optional<compiler::InputSlot> thread_id_channel(compiler::RegisterFile) const override {
    return answers.thread_id_channel;
  }
  compiler::ResourceWindow resource_window_state(int) const override { return answers.resource_window; }
  compiler::ResourceBases resource_bases(compiler::PairedStage) const override { return answers.resource_bases; }

 private:
  std::vector<compiler::OpcodeCapabilityEntry> capabilities_;
};

}  // namespace tessu::test
