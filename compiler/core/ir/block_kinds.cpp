/*
 * Builds, queries and copies the blocks that bound ifs, loops, jump tables and subroutines.
 * Constructing an if or loop header also makes its footers, which point back to it; apart from the
 * edge to the then block, edges are left to the caller. The loop queries go from the control
 * instruction to the definition of its constant, and fall back on values kept in the header.
 * Cloning picks the class by kind and then copies the common fields. Header and footer links stay
 * null in a clone, and must be set before header_of or closing_footer_of is used on it.
 */
#include "compiler/core/ir/block_kinds.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

Block* only_successor(const Block& block) { return block.successors.size() == 1 ? block.successor() : nullptr; }

int as_integer(LiteralKey key) {
  if (key.kind == LiteralKind::INTEGER) return key.as_int();
  constexpr float INT_RANGE = 2147483648.0f;
  // The upper bound is strict because 2147483648 does not fit an int, and casting it would be
  // undefined. NaN fails both comparisons and gives -1; 2.75 is cut to 2.
  const bool representable =
      key.kind == LiteralKind::FLOAT && key.as_float() >= -INT_RANGE && key.as_float() < INT_RANGE;
  return representable ? static_cast<int>(key.as_float()) : -1;
}

int loop_channel(const LoopHeaderBlock& loop, int channel, LiteralKey otherwise) {
  // A defined channel of the loop constant wins; the header's own value counts only when the
  // definition or that channel is absent.
  const IrInstruction* constant = loop.loop_constant_definition();
  return constant && literal_channel_defined(*constant, channel) ? constant->literal().keys[channel].as_int()
                                                                 : as_integer(otherwise);
}

// Control, footers and enclosing loop stay null in the copy, so the loop constant cannot be
// queried until control is set.
Block& copy_loop_header(const LoopHeaderBlock& original) {
  auto& copy = original.unit().new_block<LoopHeaderBlock>();
  copy.is_rep = original.is_rep;
  copy.uses_index = original.uses_index;
  copy.open_ended = original.open_ended;
  copy.break_count = original.break_count;
  copy.continue_count = original.continue_count;
  copy.open_ifs = original.open_ifs;
  copy.start = copy.step = LiteralKey();
  return copy;
}

Block& copy_barrier(const BarrierBlock& original) {
  auto& copy = original.unit().new_block<BarrierBlock>();
  copy.barrier = original.barrier;
  return copy;
}

Block& new_block_like(const Block& block) {
  ShaderUnit& unit = block.unit();
  switch (block.kind()) {
    case BlockKind::IF_HEADER:
    case BlockKind::IF_HEADER_S: return unit.new_block<IfHeaderBlock>(block.kind());
    case BlockKind::IF_FOOTER:
    case BlockKind::IF_FOOTER_S: return unit.new_block<IfFooterBlock>(block.kind(), nullptr);
    case BlockKind::LOOP_HEADER: return copy_loop_header(block.to<LoopHeaderBlock>());
    case BlockKind::LOOP_FOOTER:
    case BlockKind::POST_LOOP_FOOTER: return unit.new_block<LoopFooterBlock>(block.kind(), nullptr);
    case BlockKind::BREAK:
    case BlockKind::CONTINUE:
      // The copy still names the original's loop. Where the loop itself is copied, the caller has
      // to point the jump at the new header.
      return unit.new_block<JumpBlock>(block.kind(), block.to<JumpBlock>().loop, block.to<JumpBlock>().open_ifs);
    case BlockKind::JUMP_TABLE: return unit.new_block<JumpTableBlock>(nullptr);
    case BlockKind::JUMP_TABLE_FOOTER: return unit.new_block<JumpTableFooterBlock>(nullptr);
    case BlockKind::BARRIER: return copy_barrier(block.to<BarrierBlock>());
    case BlockKind::CALL_BLOCK: return unit.new_block<CallBlock>(block.to<CallBlock>().callee);
    case BlockKind::INLINE_FUNC_END: return unit.new_block<InlineFuncEndBlock>(block.to<InlineFuncEndBlock>().label);
    // ANY and MIRROR blocks end here too, so their copies carry no inputs, outputs or mirrored
    // block.
    default: return unit.new_block();
  }
}

// Adding a, b and then a again leaves b, a.
void move_to_back(PtrVector<IrInstruction>& set, IrInstruction& instruction) {
  set.remove(&instruction);
  set.push_back(&instruction);
}

}  // namespace

void EntryBlock::add_declaration(IrInstruction& instruction) {
  insert_after(*declaration_point, instruction);
  // Only a declaration without sources moves the point. Adding declaration D1, others X and Y,
  // then declaration D2 gives D1, D2, Y, X: the others end up in reverse order, behind later
  // declarations.
  if (instruction.total_sources() == 0 && is_declaration_category(instruction)) declaration_point = &instruction;
}

// The base class has set the kind before the members are initialised, so is_short_if can already
// choose the matching footer kind. The else block stays null, and no edge leads to the footer yet.
IfHeaderBlock::IfHeaderBlock(ShaderUnit& unit, IrInstruction& branch, IfHeaderBlock* parent, Block* then_block)
    : Block(unit, branch.is(Opcode::BRANCH_BOOLEAN) ? BlockKind::IF_HEADER_S : BlockKind::IF_HEADER),
      branch(&branch),
      then_block(then_block ? then_block : &unit.new_block()),
      footer(&unit.new_block<IfFooterBlock>(is_short_if() ? BlockKind::IF_FOOTER_S : BlockKind::IF_FOOTER, this)),
      parent(parent) {
  add_edge(*this, *this->then_block);
  append(branch);
}

void IfHeaderBlock::set_region_level(int region_level) {
  // The else block may be null, and in a cloned header the other links are too. Blocks nested
  // deeper inside the arms keep their level.
  for (Block* block : std::initializer_list<Block*>{this, then_block, else_block, footer}) {
    if (block) block->level = region_level;
  }
}

Block* IfHeaderBlock::jump_arm() const {
  // The then arm is an empty block leading to the jump, not the jump itself. One instruction in
  // either arm or in the jump block rules the pattern out, since the if would then do more than
  // jump.
  if (is_short_if() || !then_block || !else_block || !then_block->is_empty() || !else_block->is_empty()) return nullptr;
  Block* jump = only_successor(*then_block);
  return only_successor(*else_block) == footer && jump && jump->is_jump() && jump->is_empty() ? jump : nullptr;
}

bool IfHeaderBlock::is_simple_if_else() const {
  const auto is_whole_arm = [&](const Block* arm) {
    // An arm that holds a nested if or a jump does not lead straight to the footer, and one
    // entered from elsewhere has a second predecessor; both fail.
    return arm && arm->predecessors.size() == 1 && arm->predecessor() == this && only_successor(*arm) == footer;
  };
  return is_whole_arm(then_block) && is_whole_arm(else_block);
}

LoopHeaderBlock::LoopHeaderBlock(ShaderUnit& unit, IrInstruction& control, LoopHeaderBlock* enclosing_loop)
    : BlockOfKind(unit),
      control(&control),
      footer(&unit.new_block<LoopFooterBlock>(BlockKind::LOOP_FOOTER, this)),
      post_footer(&unit.new_block<LoopFooterBlock>(BlockKind::POST_LOOP_FOOTER, this)),
      enclosing_loop(enclosing_loop) {
  append(control);
}

IrInstruction* LoopHeaderBlock::loop_constant_definition() const {
  // Reads the control instruction, so it must be set. Without a direct producer the value's first
  // definition is taken, and the answer is null when there is neither.
  const IrOperand& constant = control->source(1);
  if (constant.producer) return constant.producer;
  return constant.value ? constant.value->first_definition() : nullptr;
}

int LoopHeaderBlock::loop_constant_count() const { return loop_channel(*this, X, LiteralKey::of_int(0)); }
int LoopHeaderBlock::loop_constant_start() const { return loop_channel(*this, Y, start); }
int LoopHeaderBlock::loop_constant_step() const { return loop_channel(*this, Z, step); }

// A loop that counts in floats has no index to end.
int64_t LoopHeaderBlock::loop_constant_end() const {
  if (start.kind != LiteralKind::INTEGER || step.kind != LiteralKind::INTEGER) return -1;
  // Widening the count first keeps the product from overflowing an int. Start 2, count 5 and step
  // 3 give 17.
  return loop_constant_start() + int64_t{loop_constant_count()} * loop_constant_step();
}

bool LoopHeaderBlock::loop_constants_known() const {
  const IrInstruction* constant = loop_constant_definition();
  if (open_ended || !constant) return false;
  // The index channels matter only if the index is used and the loop has one; otherwise a known
  // count in x is enough. A float in a needed channel makes the answer false.
  return all_of(Lanes(uses_index && !is_rep ? "xyz" : "x"), [&](int channel) {
    return literal_channel_defined(*constant, channel) &&
           constant->literal().keys[channel].kind == LiteralKind::INTEGER;
  });
}

JumpTableBlock::JumpTableBlock(ShaderUnit& unit, IrInstruction* selector)
    : BlockOfKind(unit), selector(selector), targets(unit.arena()) {
  if (selector) append(*selector);
}

SubrEntryBlock::SubrEntryBlock(ShaderUnit& unit, int label)
    : BlockOfKind(unit), label(label), call_sites(unit.arena()) {}

AnyBlock::AnyBlock(ShaderUnit& unit) : BlockOfKind(unit), inputs(unit.arena()), outputs(unit.arena()) {}

void AnyBlock::add_input(IrInstruction& instruction) { move_to_back(inputs, instruction); }
void AnyBlock::add_output(IrInstruction& instruction) { move_to_back(outputs, instruction); }

Block& header_of(const Block& footer) {
  if (footer.is_if_footer()) return *footer.to<IfFooterBlock>().header;
  return *footer.to<LoopFooterBlock>().header;
}

Block& closing_footer_of(const Block& header) {
  if (header.is_if_header()) return *header.to<IfHeaderBlock>().footer;
  // The loop footer jumps back to the header, so the region is left at the post footer.
  return *header.to<LoopHeaderBlock>().post_footer;
}

Block& clone_block(const Block& block) {
  Block& copy = new_block_like(block);
  copy.flags = block.flags;
  copy.level = block.level;
  copy.region = block.region;
  copy.weight = block.weight;
  // Set after the flags are assigned, which would otherwise overwrite it. The cast matches both
  // loop footer kinds, so all three boundary blocks of a copied loop carry the flag.
  if (copy.is_loop_header() || copy.as<LoopFooterBlock>()) copy.flags.set(BlockFlag::LOOP_COPY);
  return copy;
}

}  // namespace tessu::compiler
