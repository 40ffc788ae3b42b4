// Lowers structured control flow for the Velkor processor. Loops, calls and ifs on boolean constants, which all threads
// take alike, become flow words; other ifs, breaks and continues become predication.
#include "compiler/backend/emit/code_emitter.h"
#include "compiler/backend/velkor/emitter/block_encoder.h"
#include "compiler/backend/velkor/emitter/predication.h"
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/registers/allocated_registers.h"

namespace tessu::compiler {
namespace velkor {
namespace {

// A flat if holds no nested if, no jump and no call, so nothing between its arms' ends can change
// the predicate. Inner loops are walked too, unlike in jumps_of, since a break inside one also
// overwrites the count that begin_if would have had to keep.
bool is_flat(const IfHeaderBlock& header) {
  for (const Block* block = header.next(); block && block != header.footer; block = block->next()) {
    if (block->kind() == BlockKind::IF_HEADER || block->is_jump() || block->is_call_block()) return false;
  }
  return true;
}

// Skips from an inner loop's header straight to its footer, because the breaks and continues in
// there belong to that loop. An outer loop whose only break sits in an inner one thus reports
// none, and needs no predication of its own.
LoopJumps jumps_of(const LoopHeaderBlock& header) {
  LoopJumps jumps;
  for (const Block* block = header.next(); block && block != header.footer; block = block->next()) {
    if (const auto* inner = block->as<LoopHeaderBlock>()) block = inner->footer;
    jumps.breaks |= block->is_break();
    jumps.continues |= block->is_continue();
  }
  return jumps;
}

class GpuCodeEmitter final : public CodeEmitter {
 public:
  GpuCodeEmitter(ShaderUnit& unit, GpuTarget& target)
      : unit_(unit),
        target_(target),
        code_(unit),
        encoder_(unit, target, code_),
        predication_(unit, code_),
        pending_jumps_(unit.scratch()),
        loops_(unit.scratch()),
        calls_(unit.scratch()),
        subroutine_starts_(unit.scratch()) {}

  void emit_plain_block(Block& block) override {
    emit_instructions(block);
    end_block(block);
  }

  void emit_exit(Block& exit) override {
    emit_instructions(exit);
    code_.terminate_program();
  }

  // A short if tests a boolean constant and becomes one forward jump over its first arm, whose
  // target is still unknown. Other ifs write predicate words, and both arms are then walked
  // through.
  void emit_if_header(IfHeaderBlock& header) override {
    emit_instructions(header);
    const IrInstruction& branch = branch_of(header);
    if (header.is_short_if()) {
      // The jump skips the arm, so its condition is the opposite of the branch's: for NOT_EQUAL it
      // jumps where the constant is false, for EQUAL where it is true.
      const bool skips_when = branch.stored_compare != CompareKind::NOT_EQUAL;
      pending_jumps_.push_back(code_.append_flow(
          jump_word().set<flow::Boolean>(constant_read_by<flow::Boolean>(branch)).set<flow::Condition>(skips_when)));
    } else {
      predication_.begin_if(branch, is_flat(header));
    }
    end_block(header);
  }

  // An empty else arm needs no word: the jump of a short if then stays pending until the footer,
  // and a predicated if keeps its mode.
  void begin_else_arm(IfHeaderBlock& header) override {
    if (header.else_block->is_empty() && header.else_block->successor() == header.footer) return;
    if (!header.is_short_if()) return predication_.begin_else();

    // This jump ends the first arm and must be written before the header's jump lands, so that the
    // landing place is the else arm's first word and not the jump past it. The new jump then takes
    // the old one's place on the stack, and the footer lands it.
    const int past_else = code_.append_flow(jump_word().set<flow::Unconditional>(true));
    land_pending_jump();
    pending_jumps_.push_back(past_else);
  }

  // The if is closed before the footer's own instructions are written, since these belong to the
  // code after it and run in the outer mode.
  void emit_if_footer(Block& footer) override {
    footer.is_short_if() ? land_pending_jump() : predication_.end_if();
    emit_plain_block(footer);
  }

  // An if that does nothing but jump needs no region of its own: jump_if folds test and jump into
  // the count, and the blocks up to the footer are not emitted. A loop must be open, as only its
  // end can undo the count.
  void emit_structured_region(IfHeaderBlock& header, Block& jump) override {
    emit_instructions(header);
    require(!loops_.empty());
    predication_.jump_if(branch_of(header), jump);
    // The skipped blocks write no words, but a wait that was asked of them still has to reach the
    // footer.
    for (const Block* block = header.next(); block != header.footer; block = block->next()) note_wait(*block);
    emit_plain_block(*header.footer);
  }

  // The count is prepared before the start word, so once for the whole loop and not once in each
  // pass. The jumps are kept in the OpenLoop, because the calls that close the loop must see the
  // same ones.
  void emit_loop_header(LoopHeaderBlock& header) override {
    emit_instructions(header);
    const LoopJumps jumps = jumps_of(header);
    predication_.begin_loop(jumps);
    end_block(header);

    const int constant = constant_read_by<flow::LoopConstant>(*header.control);
    code_.append_flow(
        flow_word(FlowOpcode::LOOP_START).set<flow::LoopConstant>(constant).set<flow::Repeats>(header.is_rep));
    loops_.push_back({code_.label(), constant, jumps});

    // The wait that ends one pass may find no word before the next begins.
    code_.set_wait(true);
    // No word was written since the start, so this call just hands the wait to the header's
    // successors.
    end_block(header);
  }

  // The block's instructions come first, while its threads still run; the jump then stops them.
  void emit_jump(Block& jump) override {
    require(!loops_.empty());
    emit_instructions(jump);
    predication_.jump(jump);
    end_block(jump);
  }

  // Threads that continued must wake before the footer's instructions, which belong to their pass
  // too. The loop stays on the stack, since emit_post_loop_footer still needs its jumps.
  void emit_loop_footer(Block& footer) override {
    require(!loops_.empty());
    const OpenLoop& loop = loops_.back();
    predication_.end_iteration(loop.jumps);
    emit_plain_block(footer);

    // A loop in which no thread runs any more need not count to its end.
    const PredicateMode mode = predication_.mode();
    // Under WHEN_TRUE the condition is false, so the loop is left once the predicate is false in
    // all threads. Under ALWAYS the predicate says nothing about this loop, and it runs its full
    // count.
    code_.append_flow(flow_word(FlowOpcode::LOOP_END)
                          .set<flow::Target>(loop.body)
                          .set<flow::LoopConstant>(loop.constant)
                          .set<flow::LeavesEarly>(mode != PredicateMode::ALWAYS)
                          .set<flow::Condition>(mode == PredicateMode::WHEN_FALSE));
    // The start word lies just before the body, and the place after the loop is known only now.
    code_.set_target(loop.body - 1, code_.label());
  }

  // The count from outside the loop is restored before this block's instructions, which threads
  // that broke out have to run again.
  void emit_post_loop_footer(Block& footer) override {
    require(!loops_.empty());
    predication_.end_loop(loops_.take_last().jumps);
    emit_plain_block(footer);
  }

  // The predicate has to be set up before the call, because the subroutine's words depend on it.
  // The target is filled in by finish_program, so a subroutine may be emitted after its callers.
  void emit_call(CallBlock& call) override {
    predication_.prepare_call();
    emit_instructions(call);
    // end_block tells only the block's successors of a pending wait, so the callee is told here.
    if (code_.wait_is_pending()) call.callee->flags.set(BlockFlag::BEGINS_CLAUSE);
    end_block(call);
    calls_.push_back({code_.append_flow(flow_word(FlowOpcode::CALL).set<flow::Unconditional>(true)), call.callee});
    code_.label();
  }

  void emit_subroutine_entry(Block& entry) override {
    subroutine_starts_.at(entry.id()) = code_.label();
    predication_.begin_subroutine();
    emit_plain_block(entry);
  }

  void emit_subroutine_exit(Block& exit) override {
    emit_plain_block(exit);
    code_.append_flow(flow_word(FlowOpcode::RETURN));
    predication_.end_subroutine();
  }

  // Resolves the calls once all subroutine starts are known, fixes the length of the flow part,
  // and then corrects what depends on it. A callee that was never emitted has no start and ends
  // the compile.
  Span<const uint32_t> finish_program() override {
    for (const Call& call : calls_) {
      const std::optional<int> start = subroutine_starts_.get(call.callee->id());
      require(start.has_value());
      code_.set_target(call.word, *start);
    }

    const Span<const uint32_t> words = code_.finish();
    const int flow_bytes = code_.flow_count() * FlowWord::BYTES;
    // The limit counts ALU and fetch words, so the flow words are converted into as many of those
    // as their bytes would fill.
    if (code_.work_count() + flow_bytes / AluFetchWord::BYTES > target_.limits.instruction_limit) {
      unit_.abort(ErrorCode::PROGRAM_TOO_LONG);
    }

    if (unit_.is_vertex()) {
      VertexProgramInfo& info = unit_.compiler().result().vertex;
      // The flow words precede the others, so the patches move back by their size: with 48 bytes
      // of flow words, an offset of 24 becomes 72.
      for (uint32_t i = 0; i < info.vertex_fetch_patch_count; ++i)
        info.vertex_fetch_patches[i].byte_offset += flow_bytes;
    }
    // publish_program_info reads this flag, so it has to run after this method.
    target_.program.begins_with_fetch = code_.begins_with_fetch();
    write_statistics();
    return words;
  }

 private:
  struct OpenLoop {
    int body;  // The flow word after the loop's start.
    int constant;
    LoopJumps jumps;
  };

  struct Call {
    int word;
    const Block* callee;
  };

  static FlowWord jump_word() { return flow_word(FlowOpcode::JUMP).set<flow::Forwards>(true); }

  // Callers go on as if the condition held, as branch_of does when it dereferences the branch, so
  // they rely on abort not returning.
  void require(bool well_formed) const {
    if (!well_formed) unit_.abort(ErrorCode::MALFORMED_PROGRAM);
  }

  const IrInstruction& branch_of(const IfHeaderBlock& header) const {
    require(header.branch != nullptr);
    return *header.branch;
  }

  // Reads the constant's register number from source 1. A value from a file that is not uniform,
  // or a number too large for the field, ends the compile instead of being cut off.
  template <typename Field>
  int constant_read_by(const IrInstruction& instruction) const {
    const IrInstruction* constant = instruction.producer(1);
    if (!constant || !regfile_is_uniform(constant->dest.file) || !Field::holds(constant->dest.number)) {
      unit_.abort(ErrorCode::UNSUPPORTED);
    }
    return constant->dest.number;
  }

  void note_wait(const Block& block) {
    if (block.has(BlockFlag::BEGINS_CLAUSE)) code_.set_wait(true);
  }

  void emit_instructions(const Block& block) {
    note_wait(block);
    deepest_level_ = max(deepest_level_, block.level);
    encoder_.emit_block_instructions(block, predication_.mode());
  }

  // A wait that found no word in the block passes to whatever may run next.
  void end_block(const Block& block) {
    code_.close_clause();
    if (!code_.wait_is_pending()) return;
    // The flag helps only blocks that are emitted later. The way back to a loop's body leads to
    // one already written, hence the wait that emit_loop_header asks for in advance.
    for (Block* successor : block.successors) successor->flags.set(BlockFlag::BEGINS_CLAUSE);
  }

  void land_pending_jump() {
    require(!pending_jumps_.empty());
    code_.set_target(pending_jumps_.take_last(), code_.label());
  }

  // Work words are ALU and fetch words together. With 20 of them, 4 of these fetches, and 3 flow
  // words, the total is 23 and the ALU count 16.
  void write_statistics() const {
    using Tables = ResultConstantTables<ResultConstantVector>;
    CompileResult& result = unit_.compiler().result();
    ProgramStatistics& statistics = result.statistics;
    statistics.total_instruction_count = code_.work_count() + code_.flow_count();
    statistics.register_count = registers_used(unit_);
    statistics.nesting_depth = deepest_level_;
    statistics.alu_instruction_count = code_.work_count() - code_.fetch_count();
    (unit_.is_pixel() ? statistics.pixel_fetch_count : statistics.vertex_fetch_count) = code_.fetch_count();
    statistics.cf_instruction_count = code_.flow_count();
    statistics.bool_constant_count = result.constant_vectors.counts[Tables::BOOLEANS];
    statistics.float_constant_count = result.constant_vectors.counts[Tables::FLOATS];
    statistics.int_constant_count = result.constant_vectors.counts[Tables::INTEGERS];
    statistics.literal_count = result.literal_constants().count;
  }

  ShaderUnit& unit_;
  GpuTarget& target_;
  MicrocodeBuffer code_;
  BlockEncoder encoder_;
  Predication predication_;
  // Flow words of the open short ifs whose target is not yet known, the innermost last.
  Vector<int> pending_jumps_;
  Vector<OpenLoop> loops_;
  Vector<Call> calls_;
  Vector<std::optional<int>> subroutine_starts_;  // By block id.
  int deepest_level_ = 0;
};

}  // namespace
}  // namespace velkor

// The emitter is made in the unit's scratch memory and keeps references to the unit and to this
// target, so both must outlive its use.
CodeEmitter& GpuTarget::create_code_emitter(ShaderUnit& unit) {
  return unit.scratch().make<velkor::GpuCodeEmitter>(unit, *this);
}

}  // namespace tessu::compiler
