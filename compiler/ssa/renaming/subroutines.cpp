#include "compiler/ssa/renaming/subroutines.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/ssa/renaming/phi_placement.h"

namespace tessu::compiler {
namespace {

// What a subroutine and its callees do to the registers that need phis, by their serials.
struct Footprint {
  Footprint(Arena& arena, int registers) : touched(arena, registers), written(arena, registers) {}

  BitSet touched;
  BitSet written;
  int unfinished_calls = 0;
};

class CallSummaries {
 public:
  explicit CallSummaries(ShaderUnit& unit)
      : unit_(unit),
        subroutines_(unit.scratch()),
        footprints_(unit.scratch()),
        homes_(unit.scratch(), unit.registers.serial_count()) {
    for (const Block& block : unit.blocks()) find_homes(block);
    for (Block& block : unit.blocks()) scan(block);
    add_callees_to_callers();
  }

  void define_values() {
    for (SubrEntryBlock* subroutine : subroutines_) {
      const Footprint& footprint = footprint_of(*subroutine);
      for (Register* reg : unit_.registers.registers()) {
        if (footprint.touched.test(reg->serial)) create_phi(*subroutine, *reg, subroutine->call_sites.size());
        if (footprint.written.test(reg->serial)) add_return_copies(*subroutine, *reg);
      }
    }
  }

 private:
  Footprint& footprint_of(const Block& subroutine) {
    Footprint*& footprint = footprints_.at(subroutine.id());
    if (!footprint) footprint = &unit_.scratch().make<Footprint>(unit_.scratch(), unit_.registers.serial_count());
    return *footprint;
  }

  void scan(Block& block) {
    if (const CallBlock* call = block.as<CallBlock>()) check_call(*call);
    if (SubrEntryBlock* subroutine = block.as<SubrEntryBlock>()) {
      if (!subroutine->exit) unit_.abort(ErrorCode::MALFORMED_PROGRAM);
      subroutines_.push_back(subroutine);
    }
    if (!block.region->is_subroutine_entry()) return;

    Footprint& footprint = footprint_of(*block.region);
    footprint.unfinished_calls += block.is_call_block();
    for (const IrInstruction& instruction : block.instructions()) {
      for (const IrOperand& source : instruction.all_sources()) note(footprint.touched, source.value, *block.region);
      if (instruction.has_destination) note(footprint.written, instruction.dest.value, *block.region);
    }
  }

  // Inputs and constants are declared once and hold everywhere, unless the program writes to them. A temporary of the
  // compiler's own that only one subroutine names holds nothing before the subroutine writes it, for no caller can
  // name it, and nothing after, for no caller reads it: a partial write of it merges with its unit's default value,
  // as in the main program, not with what the last call left in it.
  void note(BitSet& registers, const Register* reg, const Block& subroutine) const {
    if (!reg || !needs_phi(unit_, *reg) || (reg->is_input() && reg->definitions.size() <= 1)) return;
    if (homes_[reg->serial] == &subroutine) return;
    registers.set(reg->serial);
  }

  // The region of each temporary that no program can name, when all that names it is in that one region.
  void find_homes(const Block& block) {
    const auto visit = [&](const Register* reg) {
      if (!reg || reg->file != RegisterFile::R || reg->index >= 0) return;
      const Block*& home = homes_[reg->serial];
      if (home == nullptr) home = block.region;
      if (home != block.region) home = &unit_.entry();  // named in two regions, it is no subroutine's own
    };
    for (const IrInstruction& instruction : block.instructions()) {
      for (const IrOperand& source : instruction.all_sources()) visit(source.value);
      if (instruction.has_destination) visit(instruction.dest.value);
    }
  }

  void check_call(const CallBlock& call) const {
    const SubrEntryBlock* const callee = call.callee;
    const Block* const next = call.successor();
    if (!callee || !callee->is_linked() || !next || !next->is_simple()) {
      unit_.abort(ErrorCode::MALFORMED_PROGRAM);
    }
  }

  // Callees first. The subroutines of a cycle never come to be finished.
  void add_callees_to_callers() {
    PtrVector<SubrEntryBlock> finished(unit_.scratch());
    for (SubrEntryBlock* subroutine : subroutines_) {
      if (footprint_of(*subroutine).unfinished_calls == 0) finished.push_back(subroutine);
    }
    for (int next = 0; next < finished.size(); ++next) {
      Footprint& callee = footprint_of(*finished[next]);
      callee.touched.unite(callee.written);
      for (const CallBlock* call : finished[next]->call_sites) {
        if (!call->region->is_subroutine_entry()) continue;
        Footprint& caller = footprint_of(*call->region);
        caller.touched.unite(callee.touched);
        caller.written.unite(callee.written);
        if (--caller.unfinished_calls == 0) finished.push_back(&call->region->to<SubrEntryBlock>());
      }
    }
    if (finished.size() < subroutines_.size()) unit_.abort(ErrorCode::NESTING_TOO_DEEP);
  }

  void add_return_copies(const SubrEntryBlock& subroutine, Register& reg) {
    for (const CallBlock* call : subroutine.call_sites) {
      call->successor()->prepend(unit_.new_instruction(Opcode::SUBR_COPY, Destination(reg), {IrOperand()}));
    }
  }

  ShaderUnit& unit_;
  PtrVector<SubrEntryBlock> subroutines_;
  PtrVector<Footprint> footprints_;  // by the id of the entry block
  Vector<const Block*> homes_;       // by serial
};

}  // namespace

void define_values_across_calls(ShaderUnit& unit) { CallSummaries(unit).define_values(); }

void link_returned_values(const SubrExitBlock& exit, Definitions& definitions) {
  for (const CallBlock* call : exit.entry->call_sites) {
    for (IrInstruction& copy : call->successor()->instructions()) {
      if (copy.is(Opcode::SUBR_COPY)) copy.set_producer(1, &definitions.reaching_definition(*copy.dest.value));
    }
  }
}

void bypass_copies_of_memory(ShaderUnit& unit) {
  for_each_instruction(unit, [&](IrInstruction& copy) {
    if (!copy.is(Opcode::SUBR_COPY)) return;
    if (!copy.producer(1)) unit.abort(ErrorCode::MALFORMED_PROGRAM);  // The subroutine never returns.
    if (writes_temp_register(copy)) return;
    copy.replace_all_uses_with(*copy.producer(1));
    copy.erase();
  });
}

}  // namespace tessu::compiler
