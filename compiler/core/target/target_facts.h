// All that a target says of itself without being shown an instruction. Each default is the neutral answer.
#pragma once

#include <cstdint>

#include "compiler/core/opcodes/opcode.h"
#include "compiler/core/operands/channels.h"

namespace tessu::compiler {

enum class TargetFlag : uint32_t {
  PACKS_LITERALS = 0x1,      // A new literal may take the free channels of an earlier one.
  BUFFERS_AND_ARRAYS = 0x8,  // Constant buffers and register arrays are declared to the hardware as such.
  SCALAR_UNIT_WRITES_ONE_LANE = 0x10,
  FOG_IN_LAST_REGISTER = 0x80,
  SEPARATE_INDEX_LOADS = 0x200,  // Two lanes of an address register are never loaded by one instruction.
  SWIZZLES_FETCH_SOURCES = 0x800,
  KILL_READS_PER_CHANNEL = 0x1000,
  KEEPS_INPUT_SLOTS = 0x2000,  // Indexed vertex inputs are not renumbered.
  CLAMPS_DEPTH = 0x4000,       // A short sequence prepares the value of the depth export.
  SPILLS_REGISTERS = 0x8000,   // Also relocates arrays and compacts inputs when registers run out.
  NO_CODE_SINKING = 0x20000,
  KEEPS_ABS_COMPARES = 0x40000,  // 0 >= (|d| > 0) does not become d == 0.
  ARRAYS_IN_REGISTERS = 0x80000,
  TWO_SOURCE_DERIVATIVES = 0x200000,
  TWO_SOURCE_PREDICATES = 0x400000,
  RESTRICTS_LEVEL_FETCHES = 0x800000,  // Fetches with an explicit level may not move across control flow either.
  FLOATING_INDEXED_TEMPORARIES = 0x1000000,
  PINS_INDEXED_TEMPORARIES = 0x2000000,  // Overrules the flag before it.
  TWO_SOURCE_BRANCHES = 0x10000000,
  GROUPS_PHI_COPIES = 0x20000000,
};

struct TargetLimits {
  // These four change with the stage.
  int instruction_limit = 0;
  int float_constant_limit = 0;
  int register_window_first = 0;  // The constant registers that are kept for the compiler's literals.
  int register_window_last = 0;

  int bool_constant_file_size = 0;
  int int_constant_file_size = 0;
  int constant_buffer_count = 0;
  int literal_range_low = 0;  // The output scales that an instruction can carry, as exponents of two.
  int literal_range_high = 0;

  int unroll_budget = 512;
  int max_nesting_depth = 0;
  int resource_count = 0;  // Of samplers.
  int resource_record_count = 0;
  int export_hoist_limit = 0;  // More exports than this are allocated no earlier than EXIT.
  int export_register_limit = 0;

  int index_read_limit = 0;      // Address values that the scheduler may keep loaded at a time.
  int extra_resource_count = 0;  // Likewise, constant windows.
  int scheduler_time_limit = 0;  // The longest chain of dependent fetches.
  int instruction_latency = 8;
};

// The physical registers form one range, in which the classes stand in the order general, third, second, fourth.
struct RegisterBanks {
  static constexpr int MAX_CLASSES = 4;

  int register_class_count = 1;
  int general_register_count = 0;     // File R.
  int third_bank_register_count = 0;  // File RT.
  int second_bank_register_count = 0;
  int fourth_bank_register_count = 0;
  int addressable_register_count = 0;  // The general registers, as many as the front end may name.
  int first_vertex_register = 0;       // The lowest register that an input of the stage may take.
  int first_pixel_register = 0;

  constexpr int class_register_budget(int register_class) const {
    const int counts[MAX_CLASSES] = {general_register_count, third_bank_register_count, second_bank_register_count,
                                     fourth_bank_register_count};
    return counts[register_class];
  }
  constexpr int class_register_base(int register_class) const {
    int base = 0;
    for (int earlier = 0; earlier < register_class; ++earlier) base += class_register_budget(earlier);
    return base;
  }
  constexpr int total_physical_registers() const { return class_register_base(MAX_CLASSES); }
  constexpr int total_addressable_registers() const {
    return total_physical_registers() - general_register_count + addressable_register_count;
  }
};

// Where the hardware delivers a system value: a register of file SI.
struct InputSlot {
  int index = 0;
  Swizzle swizzle;
};

// One word of the constant buffer that describes the local data share.
struct LdsLayoutWord {
  int offset = -1;
  int channel = -1;
};

struct LdsLayout {
  int buffer_register = -1;
  LdsLayoutWord element_stride = {0, X};  // These two serve a hull program, and the others a domain program.
  LdsLayoutWord patch_count = {0, Y};
  LdsLayoutWord patch_stride;
  LdsLayoutWord patch_base;
  LdsLayoutWord patch_constant_stride;
  LdsLayoutWord patch_constant_base;
  LdsLayoutWord domain_element_stride;
};

struct TargetTraits {
  // Arithmetic
  bool is_strict_target = false;        // Ask ShaderCompiler::target_strict_mode, which an option can overrule.
  bool allows_output_modifiers = true;  // Otherwise a saturate becomes an explicit clamp.
  bool allows_compare_folding = true;   // Of a minimum, maximum or select of x and -x into an absolute value.
  bool lighting_takes_one_source = false;
  bool alternative_indexed_read = false;
  bool input_opcode_variant = true;  // Chooses among the expansions of a compare.
  Opcode array_address_opcode = Opcode::INDEX_INTEGER;

  // Constants and literals
  bool constants_in_register_file = true;  // Otherwise they are read through a constant buffer.
  bool literals_in_constant_buffer = false;
  int constant_buffer_register = -1;
  int special_register_number = -1;  // The constant buffer behind register type THIS_BUFFER.
  bool allows_literal_sources = true;
  bool allows_modified_literal = true;
  bool allows_literal_channel_fold = false;  // An export can write 0 or 1 to a lane without reading it.

  // Fetches
  bool sampler_divides = false;
  int element_window_state = -1;
  int lod_window_state = -1;

  // Inputs and exports
  Opcode output_copy_opcode = Opcode::EXPORT;
  bool uses_export_lowering = true;  // These two choose the scheme by which exports are allocated.
  bool uses_export_markers = false;
  bool counts_extra_export = false;  // The combined export of colour and fog takes a place of its own.
  bool forwards_input_to_output = false;
  bool pixel_needs_depth_export = false;  // A pixel program without exports gets one of depth, not of colour.
  bool keeps_input_numbers = false;
  bool special_inputs_in_lds = false;
  bool special_inputs_numbered_by_usage = false;
  bool approves_fog_declaration = false;  // As a special declaration.
  bool collects_interface_declarations = false;
  bool packs_colour_interfaces = false;
  bool keeps_interface_order = false;
  bool memory_exports_are_special = false;  // These two: whose producers the scheduler hurries, like the position's.
  bool vertex_exports_are_special = false;
  WriteMask fog_input_mask{"w"};
  WriteMask depth_export_mask{"w"};
  WriteMask sample_mask_export_mask{"w"};
  WriteMask stencil_export_mask{"xyzw"};

  // System values
  InputSlot prim_register;
  InputSlot gs_instance_register;
  InputSlot domain_register;
  InputSlot ocp_id_register;
  bool shares_vertex_inputs = false;
  int thread_group_width = 0;
  bool packs_thread_ids = false;
  int thread_id_fetch_word = 0;
  bool lane_index_unsupported = false;
  LdsLayout lds_layout;

  // Scheduling
  bool tracks_cross_block_dependences = false;
  bool orders_memory_writes = false;
  bool groups_fetches = false;
};

}  // namespace tessu::compiler
