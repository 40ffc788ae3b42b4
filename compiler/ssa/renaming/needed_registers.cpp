#include "compiler/ssa/renaming/needed_registers.h"

#include <algorithm>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/opt/liveness/dead_code.h"

namespace tessu::compiler {

// Backwards from the end of each block to its start. An instruction that writes a followed register and may go is
// needed only in the channels that are needed after it, and only then are its sources.
//
// Each block is first taken once whole. After that only what is new at the end of a block is carried through it: what
// an instruction needs of its sources grows with what is needed of its result, and with nothing else, so the channels
// that one addition makes needed are those that it alone would. The work follows the additions, not the blocks times
// the registers, and so does the memory: a block keeps only the channels needed at its start.
//
// Only the joins of dominance frontiers are asked about, and most blocks of a large program are none. Those keep
// nothing: they pass on all that they are handed, and the next block up that keeps tells what of it is new. For that
// to end, every cycle holds a block that keeps: one whose predecessor does not come before it in the block list.
//
// Later times through a block step over only the writes of registers that something is needed of: a write of one that
// nothing after it needs takes nothing from its sources, and an instruction that writes nothing followed read its
// sources the first time. So a loop that hands one more value round on each time through costs what it hands on, not
// its whole body each time.
//
// Of the blocks with something new, the lowest position goes first: what comes round a loop's back edge is carried
// through the loop while the loop is at hand, rather than on another sweep over the whole program.
class NeededRegisters::Solver {
 public:
  Solver(ShaderUnit& unit, NibbleTable& needed_at_start, BitSet& keeps)
      : unit_(unit),
        needed_at_start_(needed_at_start),
        keeps_(keeps),
        by_position_(unit.scratch()),
        position_(unit.scratch(), unit.block_id_count()),
        pending_(unit.scratch(), unit.block_id_count()),
        dirty_(unit.scratch()),
        dirty_words_(unit.scratch()),
        lanes_(unit.scratch(), unit.registers.temporary_number_count()),
        touched_(unit.scratch()),
        added_(unit.scratch()),
        block_writes_(unit.scratch(), unit.block_id_count()),
        writes_(unit.scratch()),
        sources_(unit.scratch()),
        last_writes_(unit.scratch()),
        latest_write_(unit.scratch(), unit.registers.temporary_number_count(), NO_WRITE),
        written_(unit.scratch()),
        waiting_(unit.scratch()),
        queued_(unit.scratch()),
        held_(unit.new_visit()) {
    for (Block& block : unit.blocks()) by_position_.push_back(&block);
    for (int i = 0, j = by_position_.size() - 1; i < j; ++i, --j) std::swap(by_position_[i], by_position_[j]);
    dirty_.grow(by_position_.size());
    dirty_words_.grow(dirty_.word_count());
    for (int position = 0; position < by_position_.size(); ++position) {
      Block& block = *by_position_[position];
      position_[block.id()] = position;
      for (const Block* join : block.dominance_frontier) keeps_.set(join->id());
      for (const IrInstruction& instruction : block.instructions()) mark_held_by_readers(instruction);
      mark_held_by_block(block);
    }
    for (Block* block : by_position_) {
      for (const Block* predecessor : block->predecessors) {
        if (position_[predecessor->id()] <= position_[block->id()]) keeps_.set(block->id());
      }
      if (const SubrEntryBlock* subroutine = block->as<SubrEntryBlock>()) note_values_across_calls(*subroutine);
    }
  }

  void solve() {
    for (Block* block : by_position_) carry_through(*block, true);
    for (int position = next_dirty(0); position >= 0; position = next_dirty(lowest_dirty_)) {
      lowest_dirty_ = position;
      carry_through(*by_position_[position], false);
    }
  }

 private:
  // Channels of temporaries that have become needed at the end of a block, a temporary's number and its lanes in a
  // word, some at a time: a block takes as many as its successors added, and they are read back in one sweep.
  struct Pending {
    static constexpr int CAPACITY = 13;
    Pending* next;
    int count;
    uint32_t entries[CAPACITY];
  };
  static constexpr int BITS_IN_A_WORD = 32;  // of a BitSet

  // A block's writes of followed registers, in order, for its later times through.
  static constexpr int NO_WRITE = -1;
  struct Write {
    const IrInstruction* instruction;
    int number;         // the temporary written
    int before;         // the block's write of it before this one
    int sources_begin;  // in sources_: the registers read
    int sources_end;
  };
  struct Source {
    int number;
    int write;  // the block's latest write of it before the reader
  };
  struct LastWrite {
    int number;
    int write;
  };
  static constexpr int NOT_LISTED = -1;
  struct BlockWrites {
    int begin = NOT_LISTED;  // in writes_
    int count = 0;
    int last_begin = 0;  // in last_writes_, by temporary number
    int last_count = 0;
  };

  static uint32_t entry(int number, Lanes lanes) { return static_cast<uint32_t>(number) << LANE_COUNT | lanes.bits(); }
  static int number_of(uint32_t entry) { return static_cast<int>(entry >> LANE_COUNT); }
  static Lanes lanes_of(uint32_t entry) { return Lanes::from_bits(entry & ALL_LANES.bits()); }

  // The temporary number of a register whose need is followed, or -1.
  int followed(const Register* reg) const { return reg && follows_need(*reg) ? reg->temporary_number : -1; }
  // A source may name its register by file and number alone.
  int followed(const IrOperand& source) const {
    if (source.value || source.file == RegisterFile::NONE) return followed(source.value);
    return followed(unit_.registers.find_register(source.file, source.number));
  }

  // An instruction that is held other than through a register stays: one that another reads directly,
  void mark_held_by_readers(const IrInstruction& instruction) {
    for (const IrOperand& source : instruction.all_sources()) {
      if (source.producer) source.producer->mark = held_;
    }
  }

  // and one that decides where control goes, which its block reads.
  void mark_held_by_block(const Block& block) {
    IrInstruction* control = nullptr;
    if (const IfHeaderBlock* header = block.as<IfHeaderBlock>()) control = header->branch;
    if (const LoopHeaderBlock* header = block.as<LoopHeaderBlock>()) control = header->control;
    if (const JumpTableBlock* table = block.as<JumpTableBlock>()) control = table->selector;
    if (const BarrierBlock* barrier = block.as<BarrierBlock>()) control = barrier->barrier;
    if (control) control->mark = held_;
  }

  // A call reads what its subroutine's entry phis take; a subroutine's exit, what the copies behind its calls take.
  void note_values_across_calls(const SubrEntryBlock& subroutine) {
    for (const IrInstruction& phi : subroutine.phis()) {
      const int number = followed(phi.dest.value);
      if (number < 0) continue;
      for (const CallBlock* call : subroutine.call_sites) add_pending(*call, number, ALL_LANES);
    }
    if (!subroutine.exit) return;
    for (const CallBlock* call : subroutine.call_sites) {
      for (const IrInstruction& copy : call->successor()->instructions()) {
        const int number = copy.is(Opcode::SUBR_COPY) ? followed(copy.dest.value) : -1;
        if (number >= 0) add_pending(*subroutine.exit, number, ALL_LANES);
      }
    }
  }

  void add_pending(const Block& block, int number, Lanes lanes) {
    const uint32_t added = entry(number, lanes);
    add_pending(block, &added, 1);
  }
  void add_pending(const Block& block, const uint32_t* entries, int count) {
    Pending*& head = pending_[block.id()];
    if (count == 0) return;
    if (!head) {
      set_dirty(position_[block.id()]);
      lowest_dirty_ = std::min(lowest_dirty_, position_[block.id()]);
    }
    for (const uint32_t* const end = entries + count; entries != end;) {
      if (!head || head->count == Pending::CAPACITY) {
        Pending* const pending = spare_ ? std::exchange(spare_, spare_->next) : &unit_.scratch().make<Pending>();
        pending->next = head;
        pending->count = 0;
        head = pending;
      }
      const int taken = std::min(static_cast<int>(end - entries), Pending::CAPACITY - head->count);
      std::copy(entries, entries + taken, head->entries + head->count);
      head->count += taken;
      entries += taken;
    }
  }

  // A long run of clean blocks, as between the loops of a deep nest, is passed over through dirty_words_, each of whose
  // words covers as many words of dirty_ as it has bits.
  int next_dirty(int from) const {
    const int word = from / BITS_IN_A_WORD;
    if (dirty_.word(word) >> from % BITS_IN_A_WORD != 0) return dirty_.next_set(from);
    const int next_word = dirty_words_.next_set(word + 1);
    return next_word < 0 ? -1 : dirty_.next_set(next_word * BITS_IN_A_WORD);
  }
  void set_dirty(int position) {
    dirty_.set(position);
    dirty_words_.set(position / BITS_IN_A_WORD);
  }
  void reset_dirty(int position) {
    dirty_.reset(position);
    if (dirty_.word(position / BITS_IN_A_WORD) == 0) dirty_words_.reset(position / BITS_IN_A_WORD);
  }

  // The first time, with all that the block needs whatever is needed after it.
  void carry_through(Block& block, bool whole) {
    reset_dirty(position_[block.id()]);
    for (Pending* pending = std::exchange(pending_[block.id()], nullptr); pending;) {
      for (int i = 0; i < pending->count; ++i) need(number_of(pending->entries[i]), lanes_of(pending->entries[i]));
      Pending* const next = std::exchange(pending->next, spare_);
      spare_ = pending;
      pending = next;
    }
    if (whole) {
      for (const IrInstruction& instruction : block.instructions_reversed()) step(instruction, true);
    } else {
      step_over_needed_writes(block);
    }

    const bool keeps = keeps_.test(block.id());
    for (const int number : touched_) {
      const Lanes added =
          Lanes::from_bits(keeps ? needed_at_start_.unite(block.id(), number, lanes_[number]) : lanes_[number]);
      lanes_[number] = 0;
      if (!added.empty()) added_.push_back(entry(number, added));
    }
    touched_.clear();
    // The edges into a subroutine only chain the subroutines together: its calls hand it its values.
    if (!block.is_subroutine_entry()) {
      for (const Block* predecessor : block.predecessors) add_pending(*predecessor, added_.begin(), added_.size());
    }
    added_.clear();
  }

  void need(int number, Lanes lanes) {
    if (lanes.empty()) return;
    uint8_t& held = lanes_[number];
    if (held == 0) touched_.push_back(number);
    held |= lanes.bits();
  }

  // Channel by channel: the lanes that the instruction computes are needed where the register's channels are after
  // it, and the merge source of a partial write passes on the rest. What the instruction computes for nobody reads
  // nothing. One that must stay, or writes what is not followed, computes all its lanes, and reads what they need
  // once, the first time.
  void step(const IrInstruction& instruction, bool whole) {
    const int written = instruction.has_destination ? followed(instruction.dest.value) : -1;
    const bool stays = written < 0 || must_stay(instruction);
    const Lanes after = written >= 0 ? Lanes::from_bits(lanes_[written]) : Lanes();
    const Lanes computed = instruction.dest.mask.computed_lanes() & (stays ? ALL_LANES : after);
    if (written >= 0 && !instruction.has(InstructionFlag::FIXED_WRITE)) lanes_[written] = 0;
    if (stays ? !whole : computed.empty() && !instruction.is_partial_write()) return;

    const int merge = instruction.is_partial_write() ? instruction.total_sources() : 0;
    for (int k : instruction.all_source_indices()) {
      const int read = followed(instruction.source(k));
      if (read < 0) continue;
      Lanes channels = ALL_LANES;
      if (k == merge) {
        if (!stays) channels = instruction.source(k).swizzle.components(after - instruction.written_lanes());
      } else if (!stays && computed.empty()) {
        channels = Lanes();
      } else if (k <= instruction.source_count() && !computed.empty()) {
        channels = source_components_read(instruction, k, computed);
      }
      need(read, channels);
    }
  }

  // Upwards from the block's end, the writes that something below them needs, the latest first. Whatever is needed at
  // some point has its latest write above that point waiting, so no instruction that is not waiting could take or give
  // anything.
  void step_over_needed_writes(const Block& block) {
    const BlockWrites& listed = list_writes(block);
    const LastWrite* const last_begin = last_writes_.begin() + listed.last_begin;
    const LastWrite* const last_end = last_begin + listed.last_count;
    for (const int number : touched_) {
      const LastWrite* const last = std::lower_bound(
          last_begin, last_end, number, [](const LastWrite& write, int wanted) { return write.number < wanted; });
      if (last != last_end && last->number == number) wait_for(listed, last->write);
    }
    while (!waiting_.empty()) {
      std::pop_heap(waiting_.begin(), waiting_.end());
      const int index = waiting_.take_last();
      queued_.reset(index - listed.begin);
      const Write& write = writes_[index];
      step(*write.instruction, false);
      if (lanes_[write.number] != 0) wait_for(listed, write.before);
      for (int k = write.sources_begin; k < write.sources_end; ++k) {
        if (lanes_[sources_[k].number] != 0) wait_for(listed, sources_[k].write);
      }
    }
  }

  // Each write waits once in a time through the block: what queues a write comes after it, and so goes first.
  void wait_for(const BlockWrites& listed, int index) {
    if (index == NO_WRITE || queued_.test(index - listed.begin)) return;
    queued_.set(index - listed.begin);
    waiting_.push_back(index);
    std::push_heap(waiting_.begin(), waiting_.end());
  }

  // Listed the first time the block is stepped over in part: each write of a followed register with the write of it
  // before, the latest write before it of each register it reads, and the block's latest write of each register.
  const BlockWrites& list_writes(const Block& block) {
    BlockWrites& listed = block_writes_[block.id()];
    if (listed.begin == NOT_LISTED) {
      listed.begin = writes_.size();
      for (const IrInstruction& instruction : block.instructions()) {
        const int number = instruction.has_destination ? followed(instruction.dest.value) : -1;
        if (number < 0) continue;
        Write write{&instruction, number, latest_write_[number], sources_.size(), 0};
        for (int k : instruction.all_source_indices()) {
          const int read = followed(instruction.source(k));
          if (read >= 0) sources_.push_back({read, latest_write_[read]});
        }
        write.sources_end = sources_.size();
        if (latest_write_[number] == NO_WRITE) written_.push_back(number);
        latest_write_[number] = writes_.size();
        writes_.push_back(write);
      }
      listed.count = writes_.size() - listed.begin;
      listed.last_begin = last_writes_.size();
      listed.last_count = written_.size();
      std::sort(written_.begin(), written_.end());
      for (const int number : written_)
        last_writes_.push_back({number, std::exchange(latest_write_[number], NO_WRITE)});
      written_.clear();
    }
    queued_.grow(listed.count);
    return listed;
  }

  bool must_stay(const IrInstruction& instruction) const {
    return has_effect(instruction) || instruction.is_pinned() || instruction.is_phi() ||
           instruction.is(Opcode::SUBR_COPY) || instruction.mark == held_;
  }

  ShaderUnit& unit_;
  NibbleTable& needed_at_start_;
  BitSet& keeps_;                     // by block id: blocks that keep what they need at their start
  PtrVector<Block> by_position_;      // the block list backwards
  Vector<int> position_;              // by block id
  Vector<Pending*> pending_;          // by block id
  Pending* spare_ = nullptr;          // carried through already, free to be used again
  BitSet dirty_;                      // by position: blocks with something pending
  BitSet dirty_words_;                // the words of dirty_ that are not zero
  int lowest_dirty_ = 0;              // no block below it has anything pending
  Vector<uint8_t> lanes_;             // by temporary number: what is needed at the instruction being stepped over
  Vector<int> touched_;               // the numbers that lanes_ holds
  Vector<uint32_t> added_;            // what the block being carried through needs at its start and did not before
  Vector<BlockWrites> block_writes_;  // by block id
  Vector<Write> writes_;              // of the listed blocks, block by block
  Vector<Source> sources_;            // of writes_
  Vector<LastWrite> last_writes_;     // of the listed blocks, block by block
  Vector<int> latest_write_;          // by temporary number, while a block is listed
  Vector<int> written_;               // the numbers that latest_write_ holds
  Vector<int> waiting_;               // a heap of writes of the block being stepped over, the latest on top
  BitSet queued_;                     // by write, from the block's first: those waiting
  const int held_;
};

NeededRegisters::NeededRegisters(ShaderUnit& unit)
    : needed_at_start_(unit.scratch(), unit.block_id_count(), unit.registers.temporary_number_count()),
      keeps_(unit.scratch(), unit.block_id_count()) {
  Solver(unit, needed_at_start_, keeps_).solve();
}

}  // namespace tessu::compiler
