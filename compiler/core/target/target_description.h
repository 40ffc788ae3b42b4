// The machine that the compiler works for. No pass tests which target it has: it reads the facts and asks the
// questions below, whose neutral answers a concrete target overrides where its hardware differs.
//
// A target lives as long as its compiler, and forgets all about one program in reset_target_for_shader.
#pragma once

#include <optional>

#include "compiler/core/opcodes/opcode_info.h"
#include "compiler/core/operands/literal.h"
#include "compiler/core/operands/register_file.h"
#include "compiler/core/support/vector.h"
#include "compiler/core/target/option.h"
#include "compiler/core/target/target_facts.h"
#include "compiler/include/compile_result.h"
#include "compiler/include/il/controls.h"
#include "compiler/include/il/tokens.h"

namespace tessu::compiler {

class AllocatorState;
class Block;
class CodeEmitter;
class GroupCounter;
class IrInstruction;
class IssueModel;
class LoopHeaderBlock;
class ShaderCompiler;
class ShaderUnit;
struct ConstantRecord;
struct Destination;
struct IrOperand;
struct RegisterGroup;

// A literal that the unit already has, and the swizzle that reads the wanted values from it.
struct LiteralOperand {
  IrInstruction* definition = nullptr;
  Swizzle swizzle;
};

// Values that an instruction can name without a constant register.
struct EncodedConstant {
  uint32_t encoding = 0;
  Swizzle swizzle;
};

// Where a buffer's descriptor is read from.
struct ResourceWindow {
  int state = -1;
  int descriptor = -1;
};

// Of a pair of stages compiled together, each numbers its resources from a base of its own.
enum class PairedStage : uint8_t { FIRST, SECOND };

struct ResourceBases {
  int resource = 0;
  int sampler = 0;
  int constant_buffer = 0;
};

using RegisterTypeMap = std::array<RegisterFile, il::REGISTER_TYPE_COUNT>;

class TargetDescription {
 public:
  TargetDescription(const TargetDescription&) = delete;
  TargetDescription& operator=(const TargetDescription&) = delete;

  // Facts

  OptionSet features = basic_features();
  Flags<TargetFlag> flags;
  TargetLimits limits;
  RegisterBanks registers;
  TargetTraits traits;

  bool has(TargetFlag flag) const { return flags.has(flag); }
  bool pins_indexed_temporaries() const {
    return !has(TargetFlag::FLOATING_INDEXED_TEMPORARIES) || has(TargetFlag::PINS_INDEXED_TEMPORARIES);
  }
  bool literal_in_range(int scale) const {
    return limits.literal_range_low <= scale && scale <= limits.literal_range_high;
  }
  // Ends the compile with UNSUPPORTED when the stage has no such register.
  RegisterFile target_register_file(il::RegisterType type) const;

  // These two make the compiler's opcode table, which is where passes look.
  virtual Span<const OpcodeCapabilityEntry> capability_table() const = 0;
  OpcodeForms opcode_forms() const;

  // The course of a compile

  // Takes on the limits and the register types of a stage; ends the compile with UNSUPPORTED when it has none.
  virtual void select_target_for_shader_type(ShaderKind kind) = 0;
  virtual void reset_target_for_shader();
  virtual void begin_compile() {}
  virtual void prepare_resource_table(ShaderUnit&) {}
  virtual void init_preset_registers(ShaderUnit&) {}
  virtual void finish_translation_hook(ShaderUnit&) {}
  virtual void apply_render_state_patches(ShaderUnit&) {}
  virtual void finish_pixel_outputs(ShaderUnit&) {}
  virtual void after_pixel_build(ShaderUnit&) {}
  virtual void value_numbering_begin() {}
  virtual void value_numbering_end() {}
  virtual void after_ssa(ShaderUnit&) {}
  virtual void control_flow_hook(ShaderUnit&) {}
  virtual void control_flow_hook_compute(ShaderUnit&) {}
  virtual void control_flow_hook_pixel(ShaderUnit&) {}
  virtual void after_exports(ShaderUnit&) {}
  virtual void finish_control_flow(ShaderUnit& unit) = 0;
  virtual void after_allocation_hook(ShaderUnit&) {}
  virtual CodeEmitter& create_code_emitter(ShaderUnit& unit) = 0;
  virtual void publish_program_info(ShaderUnit&) {}
  virtual void write_program_output(ShaderUnit& unit, Span<const uint32_t> program) = 0;

  // Constants and literals

  // A free register of file K, KI or KB; ends the compile with OUT_OF_CONSTANT_REGISTERS when none is left.
  int allocate_hardware_register(RegisterFile file);
  virtual std::optional<int> try_allocate_hardware_register(RegisterFile file);
  // Keeps a register of file C, B or I, which the program names, from being handed out.
  void mark_resource_index_used(RegisterFile file, int index);
  virtual void prepare_constant_buffer_reads() {}
  // Looks for the values in the lanes that the swizzle uses, and never makes a literal.
  virtual std::optional<LiteralOperand> lookup_literal_operand(ShaderUnit& unit, const ChannelValues& values,
                                                               Swizzle swizzle) const = 0;
  virtual std::optional<EncodedConstant> encode_float_constant(const ChannelValues&, Swizzle) const { return {}; }
  virtual bool accepts_enc_constant(uint32_t /*bits*/) const { return false; }
  virtual float map_angle_constant(float angle) const { return angle; }
  virtual void set_value_class_defaults(ConstantRecord&, const IrInstruction& /*literal*/) {}

  // Translation

  // These two append a compare to the block and answer the branch on it, not yet placed.
  virtual IrInstruction& lower_register_compare(il::BranchCompare compare, const IrOperand& a, const IrOperand& b,
                                                Block& block);
  virtual IrInstruction& lower_value_compare(il::BranchCompare compare, const IrOperand& a, int value, Block& block);
  // Reads an input from its stream: that of the vertex that the index numbers, or without one of the current vertex.
  virtual void lower_special_fetch(int input_number, const Destination& dest, Swizzle select, const IrOperand* index,
                                   Block& block);
  // The instruction that defines a vertex input that nothing declared.
  virtual IrInstruction& make_declaration_instruction(ShaderUnit& unit, int input_number);
  virtual void complete_partial_outputs(IrInstruction* position_export, ShaderUnit& unit);
  virtual bool allows_dest_saturate(RegisterFile) const { return true; }
  virtual bool splits_scalar_result(const IrInstruction&) const { return false; }
  virtual bool splits_fetch(const IrInstruction&) const { return false; }
  virtual int resource_index_of(il::InstructionToken fetch) const { return fetch.control & 0xff; }
  virtual int sampler_index_of(il::InstructionToken fetch) const { return resource_index_of(fetch); }
  virtual ResourceBases resource_bases(PairedStage) const { return {}; }
  virtual ResourceWindow resource_window_state(int /*resource*/) const { return {}; }
  virtual InputSlot primitive_input(int /*vertex*/) const { return {0, Swizzle::replicate(X)}; }
  virtual std::optional<InputSlot> thread_id_channel(RegisterFile) const { return {}; }
  virtual void note_register_type(il::RegisterType) {}
  virtual void note_window_read() {}
  virtual void note_resource_fetch(int /*resource*/) {}
  virtual void note_instruction(const IrInstruction&) {}

  // Inputs and exports

  virtual void note_input_register(const IrInstruction& /*definition*/, int /*hardware_register*/) {}
  virtual void note_colour_export(IrInstruction&) {}
  virtual void note_fog_export(IrInstruction&) {}
  virtual void assign_declared_registers(ShaderUnit& unit) = 0;
  virtual void assign_vertex_outputs(ShaderUnit& unit) = 0;
  virtual void assign_pixel_exports(ShaderUnit& unit) = 0;
  virtual void extend_pixel_exports(const Vector<IrInstruction*>& /*barycentric_declarations*/) {}
  // Whether the instruction can write an output register itself.
  virtual bool keeps_export_instruction(const IrInstruction& instruction) const = 0;

  // What an instruction may become

  virtual bool check_operand_legality(const IrInstruction& instruction, int source, const IrInstruction& producer,
                                      bool absolute, bool negate) const = 0;
  virtual bool accepts_source_swizzle(Swizzle) const { return true; }
  // The laxer form of the question, for the sources of grouping instructions and for packed literals.
  virtual bool accepts_fetch_swizzle(Swizzle) const { return true; }
  virtual bool accepts_operand_swizzle(const IrInstruction&, int /*source*/, Swizzle swizzle) const {
    return accepts_source_swizzle(swizzle);
  }
  // A grouping instruction that can stand for the producer of a source, or null. Changes nothing unless `commit`.
  virtual IrInstruction* accepts_swizzle_merge(IrInstruction& /*reader*/, int /*source*/, bool /*commit*/) {
    return nullptr;
  }
  // Whether a strict multiply-add can carry this output scale.
  virtual bool accepts_result_modifier(int /*scale*/) const { return false; }
  virtual bool accepts_scale_on_opcode(const IrInstruction&) const { return true; }
  virtual bool allows_channel_remap(const IrInstruction&) const { return true; }
  virtual bool keeps_compare_form(CompareKind) const { return true; }
  // A cheaper compare with zero, for a value of a known sign class.
  virtual CompareKind compare_replacement_opcode(CompareKind kind, int /*value_class*/) const { return kind; }
  virtual void combine_instruction(IrInstruction& instruction, ShaderUnit& unit) = 0;
  // Answers whether anything changed. A root has no user.
  virtual bool simplify_source_producer(IrInstruction* user, int source, IrInstruction& producer, ShaderUnit& unit) = 0;

  // Loops

  virtual bool refuses_unroll(const LoopHeaderBlock&) const { return false; }
  virtual bool is_counted_loop_compare(const IrInstruction& /*branch*/) const { return false; }
  // The block's two markers count.
  virtual int block_instruction_count(const Block& block) const;

  // Scheduling

  // Both are made when first asked for, and last as long as the unit.
  IssueModel& issue_model();
  GroupCounter& group_counter();
  // The widest constant window that an index move can use, in registers.
  virtual int instruction_resource_class(const IrInstruction&) const { return 0; }

  // Register allocation

  // The hooks may ask for values to be given consecutive registers.
  virtual void vertex_kind_hook(Vector<RegisterGroup>&) {}
  virtual void pixel_kind_hook(Vector<RegisterGroup>&) {}
  virtual void kind_hook_final(Vector<RegisterGroup>&) {}
  virtual void after_spill_hook(ShaderUnit&, AllocatorState&) {}
  virtual void after_spill_round(ShaderUnit&, AllocatorState&) {}
  virtual void rewrite_spill_copy(IrInstruction&) {}

 protected:
  // Becomes the compiler's target.
  explicit TargetDescription(ShaderCompiler& compiler);
  ~TargetDescription() = default;

  struct IssueModels {
    IssueModel* model = nullptr;
    GroupCounter* group_counter = nullptr;
  };

  // Hands out the members of a set one by one, in one direction.
  struct FreeRegisters {
    std::optional<int> take();

    ConstantRegisterSet members;
    int cursor = 0;
    int step = 1;
  };

  // Makes both in the compiler's unit arena.
  virtual IssueModels create_issue_models() = 0;

  // Whether the program leaves the integer constant to the compiler: it names none that it holds itself.
  bool integer_constant_is_free(int number) const { return free_integers_.members.test(number); }

  ShaderCompiler& compiler_;
  const RegisterTypeMap* register_type_map_ = nullptr;

 private:
  IssueModels issue_models_;
  FreeRegisters free_floats_;
  FreeRegisters free_integers_;
  FreeRegisters free_booleans_;
};

}  // namespace tessu::compiler
