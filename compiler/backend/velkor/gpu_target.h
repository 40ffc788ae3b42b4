// The Velkor graphics processor: 64 vector registers, one vector and one scalar operation to a word, and constant files
// that the vertex and the pixel program share.
#pragma once

#include "compiler/backend/velkor/program_interface.h"
#include "compiler/backend/velkor/target_profile.h"
#include "compiler/core/target/target_description.h"
#include "compiler/include/render_state_record.h"

namespace tessu::compiler {

class GpuTarget : public TargetDescription {
 public:
  explicit GpuTarget(ShaderCompiler& compiler);

  Span<const OpcodeCapabilityEntry> capability_table() const override;
  void select_target_for_shader_type(ShaderKind kind) override;
  void reset_target_for_shader() override;

  // Constants and literals
  void init_preset_registers(ShaderUnit& unit) override;
  std::optional<int> try_allocate_hardware_register(RegisterFile file) override;
  std::optional<LiteralOperand> lookup_literal_operand(ShaderUnit& unit, const ChannelValues& values,
                                                       Swizzle swizzle) const override;

  // Translation
  IrInstruction& lower_register_compare(il::BranchCompare compare, const IrOperand& a, const IrOperand& b,
                                        Block& block) override;
  IrInstruction& lower_value_compare(il::BranchCompare compare, const IrOperand& a, int value, Block& block) override;
  void lower_special_fetch(int input_number, const Destination& dest, Swizzle select, const IrOperand* index,
                           Block& block) override;
  IrInstruction& make_declaration_instruction(ShaderUnit& unit, int input_number) override;

  // Render state. Without a record from the host every switch is off and every value zero.
  void apply_render_state_patches(ShaderUnit& unit) override;
  bool query_state_flag(StateKey key, int index = 0) const;
  uint32_t stream_divisor(int stream) const;
  VertexElementDescription element_description(int input_number) const;

  // Rewriting
  bool check_operand_legality(const IrInstruction& instruction, int source, const IrInstruction& producer,
                              bool absolute, bool negate) const override;
  bool is_counted_loop_compare(const IrInstruction& branch) const override;
  void combine_instruction(IrInstruction& instruction, ShaderUnit& unit) override;
  bool simplify_source_producer(IrInstruction* user, int source, IrInstruction& producer, ShaderUnit& unit) override;
  void finish_control_flow(ShaderUnit& unit) override;

  // Inputs and exports
  void note_fog_export(IrInstruction& fog_export) override { program.fog_export_instruction = &fog_export; }
  void assign_declared_registers(ShaderUnit& unit) override;
  void assign_vertex_outputs(ShaderUnit& unit) override;
  void assign_pixel_exports(ShaderUnit& unit) override;
  bool keeps_export_instruction(const IrInstruction& instruction) const override;
  // An input of a pixel program, an output of any other. Ends the compile with INTERFACE_LIMIT when the table is full.
  void declare_interface_register(ShaderKind kind, const InterfaceDeclaration& declaration);
  void append_input_declaration(const InterfaceDeclaration& declaration);

  // Output
  CodeEmitter& create_code_emitter(ShaderUnit& unit) override;
  void publish_program_info(ShaderUnit& unit) override;
  void write_program_output(ShaderUnit& unit, Span<const uint32_t> words) override;

  TargetProfile vertex_profile = TargetProfile::vertex();
  TargetProfile pixel_profile = TargetProfile::pixel();
  ProgramInterface program;

  struct PointSizeBounds {
    float smallest;
    float largest;
  };
  std::optional<PointSizeBounds> point_size_bounds;  // Without them, a request to clamp the point size is ignored.

 protected:
  IssueModels create_issue_models() override;
  void configure(const TargetProfile& profile);

 private:
  const RenderStateRecord* render_state() const;

  const TargetProfile* profile_ = nullptr;
  FreeRegisters literal_window_;
  FreeRegisters loop_constants_;
  FreeRegisters branch_constants_;
};

}  // namespace tessu::compiler
