// The node of the intermediate representation: one operation, at most one destination, any number of sources.
//
// Sources count from 1. The opcode's own come first, then any that only order the instruction after others, and last,
// in a partial write, the merge source: the value whose channels the instruction keeps where it does not write.
//
// An instruction keeps its identity for as long as the unit lasts, and its users are always exact, because sources
// change only through the operations here. Blocks hold live instructions only.
#pragma once

#include <initializer_list>

#include "compiler/core/ir/attributes.h"
#include "compiler/core/ir/operand.h"
#include "compiler/core/opcodes/opcode_info.h"
#include "compiler/core/support/list.h"
#include "compiler/core/support/vector.h"

namespace tessu::compiler {

class Block;
class ShaderUnit;

enum class InstructionFlag : uint64_t {
  LIVE = 0x1,
  FIXED_WRITE = 0x2,         // writes a hardware output, which no instruction reads
  GROUPED = 0x4,             // issues together with the next instruction
  KEPT = 0x8,                // by dead-code elimination
  ROOT = 0x10,               // has a side effect
  GLOBAL = 0x20,             // its value lives beyond its block
  FIXED_DESTINATION = 0x40,  // the destination's number is a physical register
  ENDS_CLAUSE = 0x80,
  PARTIAL_WRITE = 0x100,    // has a merge source
  CLAUSE_BOUNDARY = 0x400,  // waits for the fetches before it
  IN_SCALAR_SLOT = 0x800,
  FEEDS_RESTRICTED_FETCH = 0x1000,
  PINNED = 0x2000,  // must compute its value exactly as written, so its only use does not count as a single use
  SECOND_SOURCE_DEEPER = 0x4000,
  TAKES_NO_SLOT = 0x8000,
  NOT_ENCODED = 0x10000,
  HAS_NON_ADD_USER = 0x20000,
  DEFINES_PREDICATE = 0x80000,
  IS_MERGED_INTO = 0x400000,     // the merge source of a partial write
  PREDICATE_SOURCE = 0x2000000,  // feeds a branch, which tests it by this instruction's stored compare kind
  FORWARDED_TO_FIRST = 0x4000000,
  FORWARDED_TO_SECOND = 0x8000000,
  KEEP_MOVE = 0x10000000,  // never coalesced or dropped
  PHI_COPY = 0x20000000,
  STAYS_IN_REGISTER = 0x80000000,  // never spilled, nor folded into a copy
  REMATERIALISABLE = 1ull << 32,
  MARKED_INDEXED = 1ull << 37,
  STANDS_FOR_MEMORY_ACCESS = 1ull << 38,
  POPS_QUEUE = 1ull << 48,   // the last to read the oldest result of the local data share
  CLAUSE_HINT = 1ull << 49,  // a read that may go the way of the texture fetches of its clause
};

using Sources = std::initializer_list<IrOperand>;

// A new merge source for a partial write. One without a producer ends the partial write.
struct MergeRebinding {
  IrInstruction* write;
  IrOperand source;
};

class IrInstruction : public ListNode<IrInstruction> {
 public:
  // Made through ShaderUnit::new_instruction: live, set up for its opcode, and in no block.
  IrInstruction(ShaderUnit& unit, Opcode opcode);

  int id() const { return id_; }
  ShaderUnit& unit() const { return *unit_; }
  Block* block() const { return block_; }

  const OpcodeInfo& info() const { return *info_; }
  Opcode opcode() const { return info_->opcode; }
  OpcodeCategory category() const { return info_->category; }
  // Of any of the given opcodes or categories.
  template <typename... Kinds>
  bool is(Kinds... kinds) const {
    return (is_kind(kinds) || ...);
  }

  bool has(InstructionFlag flag) const { return flags.has(flag); }
  bool is_live() const { return has(InstructionFlag::LIVE); }
  bool is_root() const { return has(InstructionFlag::ROOT); }
  bool is_pinned() const { return has(InstructionFlag::PINNED); }
  bool is_partial_write() const { return has(InstructionFlag::PARTIAL_WRITE); }
  bool is_phi() const { return is(Opcode::PHI); }

  // The result.

  Lanes written_lanes() const { return dest.mask.lanes(); }
  bool writes_lane(int lane) const { return dest.mask.writes(lane); }
  bool has_result_modifier() const { return saturate || output_scale != 0; }
  // Makes the destination a value of its own, as every temporary is in SSA form.
  void number_by_id(RegisterFile file = RegisterFile::R);

  // Reading sources.

  // The sources that the operation reads, and all that the instruction holds.
  int source_count() const;
  int total_sources() const { return total_sources_; }
  bool has_extra_sources() const { return source_count() + is_partial_write() < total_sources_; }
  auto source_indices() const { return from_to(1, min(source_count(), total_sources_)); }
  auto all_source_indices() const { return from_to(1, total_sources_); }
  Span<const IrOperand> sources() const { return {sources_, min(source_count(), total_sources_)}; }
  Span<const IrOperand> all_sources() const { return {sources_, total_sources_}; }

  // A source beyond the last is empty.
  const IrOperand& source(int i) const {
    assert(i >= 1);
    return i <= total_sources_ ? sources_[i - 1] : NO_OPERAND;
  }
  IrInstruction* producer(int i) const { return source(i).producer; }
  // These two look through the producer, where there is one.
  RegisterFile source_file(int i) const { return producer(i) ? producer(i)->dest.file : source(i).file; }
  int source_index_value(int i) const;
  IrInstruction* merge_producer() const { return is_partial_write() ? producer(total_sources_) : nullptr; }

  // Editing sources. None of these deletes a producer that is left without users.

  // A source beyond the last extends the list.
  void set_source(int i, IrOperand operand);
  // These two keep the swizzle and the modifiers.
  void set_producer(int i, IrInstruction* producer);
  void bind_source(int i, Register& reg);
  void set_swizzle(int i, Swizzle swizzle) { slot(i).swizzle = swizzle; }
  void set_negate(int i, bool negate) { slot(i).negate = negate; }
  void set_absolute(int i, bool absolute) { slot(i).absolute = absolute; }
  void swap_sources(int i, int j);
  // Adds a source in front of the merge source, and answers its index.
  int insert_source(IrOperand operand);
  // Later sources move down. Removing the merge source ends the partial write.
  void remove_source(int i);
  // Those that only order the instruction after others.
  void remove_extra_sources();
  void set_merge_source(IrOperand operand);
  void set_merge_source(IrInstruction& producer) { set_merge_source({producer, SWIZZLE_NONE}); }
  void remove_merge_source();
  // Each write at most once, as set_merge_source or remove_merge_source would, in this order, but drops the writes from
  // the users of their former merge sources in one pass over each: many writes may leave one value.
  static void rebind_merge_sources(const Vector<MergeRebinding>& rebindings);
  // Sources that the new opcode lacks go, those that it adds are empty, extra and merge sources follow them.
  void change_opcode(Opcode opcode);

  // Rewriting. In SSA form these go on to delete the producers that they leave without users.

  // The new use is added before the old one is dropped.
  void rebind_source(int i, IrOperand operand);
  // Turns the instruction into another in place. It keeps its id, block, position, users, flags, destination, result
  // modifiers, and its extra and merge sources.
  void rebuild(Opcode opcode, Sources sources);
  // Likewise, with the opcode, sources, result modifiers and attributes of the model, which stays as it is.
  void rebuild_as(const IrInstruction& model);

  // Uses.

  // One entry for each source that reads this instruction, oldest first.
  const PtrVector<IrInstruction>& users() const { return users_; }
  int use_count() const { return users_.size(); }
  bool is_unused() const { return users_.empty(); }
  bool has_single_use() const { return use_count() == 1; }
  bool has_single_unpinned_use() const { return has_single_use() && !is_pinned(); }
  // Adds each entry of a phi among the users to `phis`, in the order of the users.
  void replace_all_uses_with(IrInstruction& replacement, PtrVector<IrInstruction>* phis = nullptr);

  // Life.

  // A twin with an id of its own, in no block. Where this one is numbered by its id, so is the twin.
  IrInstruction& clone() const;
  // Leaves its block but stays live, with all its uses. Inserting an instruction somewhere does this first.
  void detach();
  // Leaves its block, the root list and the users of its producers for good. Its fields stay readable.
  // The definitions of constants in files C and ENC stay where they are: they describe the register, used or not.
  void erase();
  // Erases each of them, in this order, as erase() would, but drops their uses from each producer in one pass over its
  // users: erasing the many readers of one value one by one would move the rest of its users along for each.
  static void erase_all(const PtrVector<IrInstruction>& instructions);
  // Erases it unless it is a root or has users, and with it the mixes and groups that only it read.
  bool erase_if_unused();

  Flags<InstructionFlag> flags;
  Destination dest;
  bool has_destination = false;
  bool saturate = false;    // clamps the result to [0, 1], after scaling
  int8_t output_scale = 0;  // multiplies the result by 2^output_scale
  // Of a branch; every other opcode has its kind in its row. Use compare_kind() to ask.
  CompareKind stored_compare = CompareKind::EQUAL;
  Lanes live_lanes;  // the channels of the result that are needed, as channel narrowing last found them
  int mark = 0;      // belongs to the pass that is running; see ShaderUnit::new_visit

  // Only the few instructions that define a constant, declare an interface register or name a resource hold these
  // records; the rest read the initial values.
  const LiteralChannels& literal() const { return literal_ ? *literal_ : NO_LITERAL; }
  LiteralChannels& edit_literal();
  const Declaration& declaration() const { return declaration_ ? *declaration_ : NO_DECLARATION; }
  Declaration& edit_declaration();
  const FetchAttributes& fetch() const { return fetch_ ? *fetch_ : NO_FETCH; }
  FetchAttributes& edit_fetch();
  IndexAttributes index;
  // The number of an export marker (exports - 1), the label of a jump, the variant of a barrier or a derivative.
  int immediate = 0;

 private:
  friend class Block;

  static constexpr IrOperand NO_OPERAND{};
  static constexpr LiteralChannels NO_LITERAL{};
  static constexpr Declaration NO_DECLARATION{};
  static constexpr FetchAttributes NO_FETCH{};
  // The sources that the index of pairs of values covers.
  static constexpr int INDEXED_SOURCES = 2;

  bool is_kind(Opcode kind) const { return opcode() == kind; }
  bool is_kind(OpcodeCategory kind) const { return category() == kind; }

  IrOperand& slot(int i);
  void reserve_sources(int count);
  void insert_slot(int i);
  void replace_sources(Opcode opcode, Span<const IrOperand> sources);
  void copy_attributes(const IrInstruction& model);
  void release(IrInstruction* former_producer) const;
  // Drops one entry of this from the producer's users, as its source `i` stops reading the producer.
  void leave_users_of(IrInstruction& producer, int i);
  // The sources that read `former` read `replacement` instead, and answer how many they were; the second knows that
  // there is one at most.
  int rebind_reads(const IrInstruction& former, IrInstruction& replacement);
  int rebind_only_read(const IrInstruction& former, IrInstruction& replacement);
  // Tells the unit's index of the pairs that readers read, if it keeps one, of a new value in a first or second source.
  void note_indexed_sources();
  bool outlives_erasure() const;
  void leave_for_good();

  ShaderUnit* unit_;
  Block* block_ = nullptr;
  const OpcodeInfo* info_;
  int id_;
  int position_ = 0;  // orders it within its block; see Block::precedes
  int total_sources_ = 0;
  int source_capacity_ = 0;
  int source_search_start_ = 0;  // where rebind_only_read last found its source
  IrOperand* sources_ = nullptr;
  PtrVector<IrInstruction> users_;
  LiteralChannels* literal_ = nullptr;
  Declaration* declaration_ = nullptr;
  FetchAttributes* fetch_ = nullptr;
};

inline int IrInstruction::source_count() const {
  if (is(OpcodeCategory::PASS_THROUGH)) return total_sources_ - 1;
  if (is(OpcodeCategory::ARRAY_READ) && total_sources_ == 1) return 1;
  return info_->source_count == OpcodeInfo::OWN ? total_sources_ - is_partial_write() : info_->source_count;
}

}  // namespace tessu::compiler
