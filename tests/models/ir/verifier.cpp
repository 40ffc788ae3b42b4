/*
 * Gathers every violation it finds as text instead of stopping at the first. A first walk numbers
 * the listed instructions and counts their uses; the block checks then test edges, regions and
 * membership. Only a linked unit that passes these goes on to dominance, sources and merge chains,
 * since those checks follow the very pointers that the first ones test. The results are shared in
 * tables indexed by instruction or block id.
 */
#include "tests/models/ir/verifier.h"

#include <algorithm>
#include <vector>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "tests/models/ir/printer.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Good for one run: the use counts and the text only grow, so a second run would count each use
// twice. It keeps a reference to the unit, which must outlive it.
class Verifier {
 public:
  explicit Verifier(const ShaderUnit& unit)
      : unit_(unit),
        position_(unit.instruction_id_count(), UNLISTED),
        uses_(unit.instruction_id_count()),
        in_subroutine_(unit.block_id_count()) {}

  std::string run() {
    take_stock();
    for (const Block& block : unit_.blocks()) check_block(block);
    for (const IrInstruction* root : unit_.roots())
      require(root->is_root() && is_listed(*root), *root, "is on the root list but no root in a block");
    // The rest dereferences owning blocks and looks up predecessors by number, which needs a graph
    // already found sound.
    if (!violations_.empty() || !unit_.is_linked()) return violations_;

    find_dominators();
    for_each_instruction(unit_, [&](const IrInstruction& instruction) {
      // The counted uses come from listed instructions only. A use_count of 3 against 2 counted
      // operands means that something outside the blocks still holds a use.
      require(instruction.use_count() == uses_[instruction.id()], instruction, "has a user that is in no block");
      check_sources(instruction);
      check_merge_chain(instruction);
    });
    return violations_;
  }

 private:
  // Positions start at 0, so -1 cannot be mistaken for one.
  static constexpr int UNLISTED = -1;

  void require(bool holds, const IrInstruction& instruction, const char* otherwise) {
    if (!holds) violations_ += to_string(instruction) + ": " + otherwise + "\n";
  }
  void require(bool holds, const Block& block, const char* otherwise) {
    if (!holds) violations_ += "b" + std::to_string(block.id()) + ": " + otherwise + "\n";
  }
  bool is_listed(const IrInstruction& instruction) const { return position_[instruction.id()] != UNLISTED; }

  void take_stock() {
    int position = 0;
    bool past_exit = false;
    for (const Block& block : unit_.blocks()) {
      // Recorded before the flag is updated, so the exit block itself still belongs to the main
      // program and only the blocks listed after it count as subroutines. This relies on the order
      // of the block list.
      in_subroutine_[block.id()] = past_exit;
      past_exit |= block.is_exit();
      for (const IrInstruction& instruction : block.instructions()) {
        position_[instruction.id()] = position++;
        // Takes in merge and extra sources as well, and an instruction that reads one producer
        // twice adds two.
        for (const IrOperand& source : instruction.all_sources()) {
          if (source.producer) ++uses_[source.producer->id()];
        }
      }
    }
  }

  void check_block(const Block& block) {
    // Each edge is stored at both ends. Checking from both sides finds a half that was left
    // behind, whichever end was changed.
    for (Block* next : block.successors) {
      require(next->is_linked() && next->predecessors.contains(const_cast<Block*>(&block)), block,
              "has a successor that does not know it");
    }
    for (Block* previous : block.predecessors) {
      require(previous->is_linked() && previous->successors.contains(const_cast<Block*>(&block)), block,
              "has a predecessor that does not know it");
    }
    if (block.is_region_header()) {
      const Block& footer = closing_footer_of(block);
      require(footer.is_linked() && &header_of(footer) == &block, block, "and its footer do not name each other");
    }
    if (const IfHeaderBlock* header = block.as<IfHeaderBlock>()) {
      require(header->branch && header->branch->is_live() && header->branch->block() == header, block,
              "lacks its branch");
      // Successor 0 is the then arm and successor 1 the else arm; a pass that swaps one pair must
      // swap the other.
      require(header->successor(0) == header->then_block && header->successor(1) == header->else_block, block,
              "has other arms than successors");
    }
    for (const IrInstruction& instruction : block.instructions()) {
      require(instruction.is_live() && instruction.block() == &block, instruction, "does not belong in its block");
      require(!instruction.is_partial_write() || instruction.total_sources() > 0, instruction,
              "lacks its merge source");
    }
  }

  // By iteration to a fixed point, which is slow and plainly right.
  void find_dominators() {
    const size_t count = unit_.block_id_count();
    // Row b, column d tells whether d dominates b. All blocks start as dominated by everything,
    // and the rounds only take dominators away, so the loop must end.
    dominators_.assign(count, std::vector<char>(count, true));
    for (bool changed = true; changed;) {
      changed = false;
      for (const Block& block : unit_.blocks()) {
        // The entry starts from nothing and keeps only itself. Any other block keeps what all its
        // predecessors share: if b1 leads to b2 and b3, and both lead to b4, then b4 ends with b1
        // and b4.
        std::vector<char> common(count, !block.is_entry());
        for (const Block* previous : block.predecessors) {
          for (size_t i = 0; i < count; ++i) common[i] &= dominators_[previous->id()][i];
        }
        common[block.id()] = true;
        // The exchange stores the new row and hands back the old one, so the comparison tells
        // whether this round changed it.
        changed |= std::exchange(dominators_[block.id()], common) != common;
      }
    }
  }

  // Values pass into and out of subroutines along no edge.
  bool reaches_end_of(const IrInstruction& producer, const Block& block) const {
    const int from = producer.block()->id();
    // Dominance decides only when both blocks are in the main program. Any pair with a subroutine
    // in it passes.
    return in_subroutine_[from] != in_subroutine_[block.id()] || in_subroutine_[from] || dominators_[block.id()][from];
  }

  bool dominates_use(const IrInstruction& producer, const IrInstruction& user, int k) const {
    const Block& block = *user.block();
    // A phi reads its source k along the edge from predecessor k - 1, so the value must reach the
    // end of that block and not the phi itself. This lets a loop's phi read a value that is
    // computed further down.
    if (user.is_phi() && k <= user.source_count())
      return block.is_subroutine_entry() || reaches_end_of(producer, *block.predecessor(k - 1));
    // Inside one block the order of the list decides, and strictly, so an instruction cannot read
    // its own result.
    return producer.block() == &block ? position_[producer.id()] < position_[user.id()]
                                      : reaches_end_of(producer, block);
  }

  void check_sources(const IrInstruction& instruction) {
    const Block& block = *instruction.block();
    // Must come before the loop, which looks up a predecessor for each phi source; a wrong count
    // therefore ends the checks of this instruction.
    if (instruction.is_phi() && !block.is_subroutine_entry() &&
        instruction.source_count() != block.predecessors.size()) {
      return require(false, instruction, "has not one source for each predecessor");
    }
    for (int k : instruction.all_source_indices()) {
      const IrInstruction* producer = instruction.producer(k);
      if (!producer) {
        // Only the counted sources of an ALU operation must have a producer; other instructions
        // and the extra sources may go without.
        require(!is_alu_operation(instruction) || k > instruction.source_count(), instruction,
                "has a source without a producer");
      } else if (!is_listed(*producer)) {
        require(false, instruction, "reads an instruction that is in no block");
      } else if (!unit_.has(UnitFlag::SSA_LEFT)) {
        require(dominates_use(*producer, instruction, k), instruction,
                "reads an instruction that does not dominate it");
      }
    }
    if (!instruction.is(OpcodeCategory::UNARY, OpcodeCategory::BINARY, OpcodeCategory::TERNARY, OpcodeCategory::COPY))
      return;
    for (int k : instruction.source_indices()) {
      // If channels x, y and z are read, a swizzle printed as xy__ fails, because z selects
      // nothing.
      require(instruction.source(k).swizzle.used_lanes().covers(source_channels_read(instruction, k)), instruction,
              "writes a lane for which a source selects nothing");
    }
  }

  void check_merge_chain(const IrInstruction& instruction) {
    int length = 0;
    for (const IrInstruction* link = &instruction; link; link = link->merge_producer()) {
      // A chain without a repeat has at most as many links as there are ids. With 10 ids, an
      // eleventh link proves a cycle, and giving up there keeps the walk finite.
      if (++length > unit_.instruction_id_count()) return require(false, instruction, "merges into itself");
    }
  }

  const ShaderUnit& unit_;
  // Place in the walk over all blocks, or UNLISTED for an id that no block holds.
  std::vector<int> position_;
  std::vector<int> uses_;
  std::vector<bool> in_subroutine_;
  std::vector<std::vector<char>> dominators_;
  std::string violations_;
};

}  // namespace

std::string verify(const ShaderUnit& unit) { return Verifier(unit).run(); }

}  // namespace tessu::test
