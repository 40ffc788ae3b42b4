/*
 * Sets the fixed facts of the processor and switches the limits that differ between vertex and
 * pixel programs. The constructor fills in the fixed values and starts on the vertex profile; a
 * later choice of shader kind only swaps the profile. The reset for a program builds the pools of
 * free constants from the limits in force at that moment, so the profile has to be chosen first,
 * and allocation then draws the pools down. The render state queries read an optional record of
 * the request, and fall back to false, zero or an empty description.
 */
#include "compiler/backend/velkor/gpu_target.h"

#include "compiler/backend/velkor/capability_table.h"
#include "compiler/core/context/shader_compiler.h"

namespace tessu::compiler {
namespace {

constexpr OptionSet FURTHER_FEATURES = {
    Option::GROUP_WINDOWED_READS,  Option::MARK_RESTRICTED_PRODUCERS, Option::FUSE_ADD_MULTIPLY,
    Option::REASSOCIATE_MAD_CHAIN, Option::FOLD_PREDICATES,           Option::FOLD_LENGTH_PATTERN,
};

// Guards the indexing of both stream_divisors and elements; a negative number is refused like one
// past the end.
constexpr bool is_stream(int number) { return number >= 0 && number < RenderStateRecord::STREAM_COUNT; }

template <int CAPACITY>
void append(ShaderCompiler& compiler, InterfaceDeclarations<CAPACITY>& table, const InterfaceDeclaration& declaration) {
  // The test stands before the store because abort ends the compile: a full table is left as it is
  // and entries[CAPACITY] is not written.
  if (table.count == CAPACITY) compiler.abort(ErrorCode::INTERFACE_LIMIT);
  table.entries[table.count++] = declaration;
}

}  // namespace

GpuTarget::GpuTarget(ShaderCompiler& compiler) : TargetDescription(compiler) {
  features.set_all(FURTHER_FEATURES);
  flags = {TargetFlag::PACKS_LITERALS, TargetFlag::SWIZZLES_FETCH_SOURCES, TargetFlag::KILL_READS_PER_CHANNEL,
           TargetFlag::CLAMPS_DEPTH};

  limits.bool_constant_file_size = 256;
  limits.int_constant_file_size = 32;
  limits.max_nesting_depth = 4;
  limits.resource_count = 32;
  limits.export_hoist_limit = 3;
  limits.index_read_limit = 1;
  limits.scheduler_time_limit = 1024;

  registers.general_register_count = 64;
  registers.addressable_register_count = 64;
  registers.first_vertex_register = 1;  // Register 0 arrives holding the number of the vertex.

  traits.lighting_takes_one_source = true;
  traits.allows_literal_channel_fold = true;
  traits.counts_extra_export = true;
  traits.fog_input_mask = WriteMask("x");
  traits.depth_export_mask = WriteMask("x");
  traits.tracks_cross_block_dependences = true;
  traits.groups_fetches = true;

  // Leaves profile_ pointing at a profile from the start, since reset_target_for_shader
  // dereferences it without a test.
  configure(vertex_profile);
}

Span<const OpcodeCapabilityEntry> GpuTarget::capability_table() const { return velkor_capabilities(); }

void GpuTarget::select_target_for_shader_type(ShaderKind kind) {
  if (kind != ShaderKind::PIXEL && !is_vertex_family_kind(kind)) compiler_.abort(ErrorCode::UNSUPPORTED);
  configure(kind == ShaderKind::PIXEL ? pixel_profile : vertex_profile);
}

void GpuTarget::configure(const TargetProfile& profile) {
  // The profile is kept by address but its limits are copied, so a change to vertex_profile or
  // pixel_profile reaches the limits only at the next configure.
  profile_ = &profile;
  register_type_map_ = &profile.register_types;
  limits.instruction_limit = profile.instruction_limit;
  limits.float_constant_limit = profile.float_constant_limit;
  limits.register_window_first = profile.register_window_first;
  limits.register_window_last = profile.register_window_last;
}

void GpuTarget::reset_target_for_shader() {
  TargetDescription::reset_target_for_shader();
  // Empties the interface tables and sets export_count back, so that slots are numbered afresh for
  // each program.
  program = {};

  const auto from_either_end = [&](ConstantRegisterSet members, int last) {
    // Drops what the request may offer beyond the end of the file: with 32 integer constants last
    // is 31, and clearing starts at 32.
    members.set_range(last + 1, ConstantRegisterSet::SIZE, false);
    return profile_->allocates_downwards ? FreeRegisters{members, last, -1} : FreeRegisters{members};
  };
  ConstantRegisterSet window;
  window.set_range(limits.register_window_first, limits.register_window_last);
  literal_window_ = from_either_end(window, limits.register_window_last);
  loop_constants_ = from_either_end(compiler_.request().free_int_constants, limits.int_constant_file_size - 1);
  branch_constants_ = from_either_end(compiler_.request().free_bool_constants, limits.bool_constant_file_size - 1);
}

std::optional<int> GpuTarget::try_allocate_hardware_register(RegisterFile file) {
  // The constant files are divided between vertex and pixel programs, and no other stage has a share.
  if (!is_one_of(compiler_.result().shader_kind, ShaderKind::VERTEX, ShaderKind::PIXEL)) return {};
  switch (file) {
    case RegisterFile::K: return literal_window_.take();
    case RegisterFile::KI: {
      // The request's set says what the driver leaves free; an integer constant that the program names holds the
      // program's own value, and a loop counted by it would run as many times as that says.
      std::optional<int> number = loop_constants_.take();
      while (number && !integer_constant_is_free(*number)) number = loop_constants_.take();
      return number;
    }
    case RegisterFile::KB: return branch_constants_.take();
    default: return {};
  }
}

const RenderStateRecord* GpuTarget::render_state() const {
  const CompileLinkInfo* link_info = compiler_.request().link_info;
  return link_info ? link_info->render_state : nullptr;
}

bool GpuTarget::query_state_flag(StateKey key, int index) const {
  const RenderStateRecord* state = render_state();
  return state && state->test(key, index);
}

uint32_t GpuTarget::stream_divisor(int stream) const {
  const RenderStateRecord* state = render_state();
  // Zero stands for no record and for a number out of range too, so a caller that divides by it
  // must raise it to 1 first, as lower_special_fetch does.
  return state && is_stream(stream) ? state->stream_divisors[stream] : 0;
}

VertexElementDescription GpuTarget::element_description(int input_number) const {
  const RenderStateRecord* state = render_state();
  return state && is_stream(input_number) ? state->elements[input_number] : VertexElementDescription{};
}

void GpuTarget::declare_interface_register(ShaderKind kind, const InterfaceDeclaration& declaration) {
  if (kind == ShaderKind::PIXEL) return append_input_declaration(declaration);
  append(compiler_, program.outputs, declaration);
}

void GpuTarget::append_input_declaration(const InterfaceDeclaration& declaration) {
  append(compiler_, program.inputs, declaration);
}

}  // namespace tessu::compiler
