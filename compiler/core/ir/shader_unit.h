// All that the compiler knows of the one program that it is compiling. It lives in the unit arena, as do its blocks,
// instructions and registers. What only one pass needs belongs to that pass, in a side table indexed by id.
#pragma once

#include "compiler/core/context/shader_compiler.h"
#include "compiler/core/ir/block_kinds.h"
#include "compiler/core/ir/dominator_numbering.h"
#include "compiler/core/ir/physical_registers.h"
#include "compiler/core/ir/register_table.h"
#include "compiler/core/ir/root_list.h"
#include "compiler/core/ir/stage_layout.h"
#include "compiler/core/operands/register_range.h"
#include "compiler/core/target/target_description.h"
#include "compiler/include/shader_kind.h"

namespace tessu::compiler {

class LiteralPool;
class ReaderPairs;
struct InterfaceLink;

enum class UnitFlag : uint32_t {
  TRANSLATED = 0x1,
  SSA = 0x2,
  LINKED = 0x4,    // sources name their producers
  DETACHED = 0x8,  // and no longer their registers
  SSA_LEFT = 0x20,
  HAS_REFLECTION = 0x80,  // the input program has a reflect instruction
  EXPORTS_LOWERED = 0x800,
  CONSTANTS_ASSIGNED = 0x4000,  // a new literal gets its hardware register at once
  CHANNELS_NARROWED = 0x8000,
  READS_PAIRED_STAGE = 0x20000,  // these three: the unit is half of a pair of stages that share a program
  FEEDS_PAIRED_STAGE = 0x100000,
  ENDS_PAIRED_STAGE = 0x200000,
  HAS_FETCH = 0x400000,
  INPUTS_COMPACTED = 0x800000,
  EMIT_COUNT_VARIES = 0x1000000,
  HAS_MEMORY_ACCESS = 0x2000000,
  INDEX_OUTSIDE_LOOP = 0x8000000,
};

// The exports that later steps single out.
struct UnitExports {
  IrInstruction* position = nullptr;
  IrInstruction* point_size = nullptr;
  IrInstruction* fog_factor = nullptr;
  IrInstruction* colour = nullptr;
  IrInstruction* depth = nullptr;
  IrInstruction* depth_stencil = nullptr;
  IrInstruction* sample_mask = nullptr;
  IrInstruction* render_target_index = nullptr;
  IrInstruction* viewport_index = nullptr;
  IrInstruction* allocation = nullptr;
  IrInstruction* position_allocation = nullptr;
  Span<const InterfaceLink> links;  // see pack_interface_declarations
  int packed_values = 0;            // the distinct values of the class packed last
  int removed_declarations = 0;     // exports whose values all went to others
};

// How often each kind of rewrite has run, most of them for comparison with the compiler's limits.
struct RewriteCounters {
  int rewrites = 0;
  int substitutions = 0;
  int folded_moves = 0;
  int phi_replacements = 0;
  int phi_removals = 0;
  int merges = 0;
  int move_propagations = 0;
  int select_rewrites = 0;
  int splits = 0;
  int paired_issues = 0;  // instructions that took a result of their own cycle
  int unrolled_loops = 0;
  int copy_passes = 0;
  int removed_copies = 0;
};

// What the passes and the folding rules did in the unit, for tests and for whoever studies a compile. Unlike the
// rewrite counters, nothing bounds these.
struct UnitStatistics {
  int propagated_sources = 0;     // that read a constant or an input through a copy, and now read it directly
  int replaced_instructions = 0;  // by an earlier one that computes the same, phis apart
  int swizzled_moves = 0;         // instructions that became moves of an earlier result held in other channels
  int matching_moves = 0;         // instructions that became moves of an earlier result holding their channels
  int hoisted_instructions = 0;   // into a block that runs less often
  int phi_copies = 0;             // made on leaving SSA form, with those that break a cycle among them
  int removed_blocks = 0;         // that nothing could reach
  int loops_seen = 0;             // by the first unrolling, before any loop went
  int unrolled_before_ssa = 0;    // loops, in full or by four
  int single_pass_loops = 0;      // unwrapped into straight code
  int hardware_loops = 0;         // given a count
  int counted_at_run_time = 0;    // of those, the loops whose count is worked out from registers
  int condition_compares = 0;     // made when an if with a compare-and-branch became straight code
  int phi_selects = 0;            // of the footers of ifs that became straight code, the phis made selects
  int phi_moves = 0;              // and those made moves, the condition being known
  int literal_mixes = 0;          // gatherings of a value with constant channels

  // How often each folding rule applied.
  int saturate_folds = 0;
  int identity_folds = 0;  // compares masked or tested as bits, halved compares summed, multiply-adds by one or a half
  int abs_folds = 0;
  int select_folds = 0;
  int select_chain_folds = 0;
  int dot_factorings = 0;
  int chain_rewrites = 0;  // one for each gathering of a chain's constants, one for each long chain rebalanced
  int constant_hoists = 0;
  int mad_fusions = 0;
  int mad_reassociations = 0;
  int offset_mad_expansions = 0;
  int component_sum_folds = 0;
  int scale_pushes = 0;
  int dot2_fusions = 0;
  int branch_compare_folds = 0;
};

struct SamplerRecord {
  CoordinateMode coordinate_mode = CoordinateMode::UNSPECIFIED;
  TextureDimension dimension = TextureDimension::UNKNOWN;
  bool scales_result = false;
};

enum class ResourceLayout : uint8_t { TYPED = 0, RAW = 1, STRUCTURED = 2 };

struct ResourceRecord {
  ResourceLayout layout = ResourceLayout::TYPED;
  TextureDimension dimension = TextureDimension::UNKNOWN;
  Register* zero = nullptr;
  Register* counter = nullptr;
};

// What a channel of a temporary holds before it is written.
enum class DefaultValue : uint8_t { UNDEFINED = 0, ZERO = 1, ONE = 2 };

// The numbers of the register arrays that are in use, and the size of each.
struct RegisterArrays {
  explicit RegisterArrays(Arena& arena) : in_use(arena), pinned(arena), sizes(arena) {}

  void release(int number) {
    if (!in_use.test(number)) return;
    in_use.reset(number);
    sizes[number] = 0;
  }

  BitSet in_use;
  BitSet pinned;  // relocation stops at these
  Vector<int> sizes;
  IrInstruction* scratch = nullptr;
};

// The registers that the program reaches through an index lie side by side in the processor's register file.
struct IndexedRanges {
  RegisterFile interpolant_file = RegisterFile::PIVO;
  // What has been added to the index values of indexed inputs, and of arrays, to make them physical.
  int input_offset = 0;
  int array_offset = 0;
};

class ShaderUnit {
  ShaderCompiler* compiler_;  // first, because the other members take their memory from it

 public:
  // For the compiler's current target, with ENTRY and EXIT in the block list and no edge between them.
  ShaderUnit(ShaderCompiler& compiler, ShaderKind kind);

  ShaderCompiler& compiler() const { return *compiler_; }
  TargetDescription& target() const { return compiler_->target(); }
  Arena& arena() const { return compiler_->unit_arena; }
  Arena& scratch() const { return compiler_->scratch_arena; }
  bool option_enabled(Option option) const { return compiler_->option_enabled(option); }
  const OpcodeInfo& opcode_info(Opcode opcode) const { return compiler_->opcodes[opcode]; }
  [[noreturn]] void abort(ErrorCode code) const { compiler_->abort(code); }

  bool is_pixel() const { return kind == ShaderKind::PIXEL; }
  bool is_vertex() const { return kind == ShaderKind::VERTEX; }
  bool has(UnitFlag flag) const { return flags.has(flag); }
  bool is_linked() const { return has(UnitFlag::LINKED); }
  // The unit is the first, or the second, of two stages that are compiled into one program.
  bool is_paired_stage_unflagged() const { return compiler_->compiles_stage_pair && !has_pairing_flag(); }
  bool is_paired_stage_flagged() const { return compiler_->compiles_stage_pair && has_pairing_flag(); }
  bool has_pairing_flag() const {
    return flags.has_any({UnitFlag::READS_PAIRED_STAGE, UnitFlag::FEEDS_PAIRED_STAGE, UnitFlag::ENDS_PAIRED_STAGE});
  }

  // Instructions. A new one is in no block; in a linked unit it is a temporary numbered by its id.

  IrInstruction& new_instruction(Opcode opcode) { return arena().make<IrInstruction>(*this, opcode); }
  IrInstruction& new_instruction(Opcode opcode, WriteMask mask, Sources sources);
  IrInstruction& new_instruction(Opcode opcode, const Destination& dest, Sources sources);
  // Ids run from 0 to below these counts.
  int instruction_id_count() const { return instruction_ids_; }
  int block_id_count() const { return block_ids_; }

  const PtrVector<IrInstruction>& roots() const { return roots_.list(); }
  void add_root(IrInstruction& instruction);
  void remove_root(IrInstruction& instruction);
  void swap_roots(int i, int j) { roots_.swap(i, j); }
  void pin(IrInstruction& instruction);

  // Blocks.

  template <typename Kind = Block, typename... Arguments>
  Kind& new_block(Arguments&&... arguments) {
    return arena().make<Kind>(*this, std::forward<Arguments>(arguments)...);
  }
  const List<Block>& blocks() const { return blocks_; }
  EntryBlock& entry() const { return *entry_; }
  Block& exit() const { return *exit_; }
  // Each takes the block out of the list first if it is in it, and drops the cached orders.
  void insert_block_after(Block& position, Block& block);
  void insert_block_before(Block& position, Block& block);
  void unlink_block(Block& block);
  void invalidate_block_orders() { cached_preorder = {}; }

  // A stamp that no block or instruction has in its mark yet.
  int new_visit() { return ++visits_; }

  ShaderKind kind;
  Flags<UnitFlag> flags;
  RegisterTable registers;
  PhysicalRegisters physical;
  RegisterArrays arrays;
  RegisterRange indexed_vertex_inputs;  // empty unless the program reads them through an index
  IndexedRanges indexed;
  UnitExports exports;
  RewriteCounters counters;
  UnitStatistics statistics;
  StageLayout layout;

  PtrVector<IrInstruction> pinned_instructions;
  PtrVector<IrInstruction> literal_definitions;  // erased ones among them
  PtrVector<IrInstruction> window_reads;         // likewise
  PtrVector<SubrEntryBlock> subroutine_entries;
  IrInstruction* barrier = nullptr;

  Vector<SamplerRecord> samplers;
  Vector<ResourceRecord> resources;
  Vector<uint32_t> immediate_constants;
  std::array<DefaultValue, LANE_COUNT> temporary_defaults{};

  // By temporary number: the registers that some block reads before it writes them, so that they need phis.
  BitSet crosses_blocks;
  bool reads_memory_register = false;
  bool reads_indexed_memory = false;

  // Caches of the block order, the dominator tree's numbers, the literal pool, the register classes and the loop
  // builders.
  Span<Block* const> cached_preorder;
  DominatorNumbering dominator_numbering;
  LiteralPool* literal_pool = nullptr;
  PtrVector<IrInstruction> system_value_inputs;
  Register* endless_loop_constant = nullptr;
  // Kept up to date by every change of a source while a pass holds one.
  ReaderPairs* reader_pairs = nullptr;

 private:
  friend class Block;
  friend class IrInstruction;

  void adopt(Block& block, const Block& neighbour);

  List<Block> blocks_;
  EntryBlock* entry_ = nullptr;
  Block* exit_ = nullptr;
  RootList roots_;
  int instruction_ids_ = 0;
  int block_ids_ = 0;
  int visits_ = 0;
};

// Every instruction of every block in list order, markers aside. The visitor may edit as it goes.
template <typename Visitor>
void for_each_instruction(const ShaderUnit& unit, Visitor visit) {
  for (Block& block : unit.blocks()) {
    for (IrInstruction& instruction : block.instructions()) visit(instruction);
  }
}

// The instruction writes that hardware register directly, and so becomes a root without a value of its own.
void make_fixed_register_write(IrInstruction& instruction, RegisterFile file, int number);

}  // namespace tessu::compiler
