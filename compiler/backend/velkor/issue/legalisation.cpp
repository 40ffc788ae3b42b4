#include "compiler/backend/velkor/issue/legalisation.h"

#include "compiler/backend/velkor/issue/group_rules.h"
#include "compiler/backend/velkor/issue/unit_switching.h"
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

bool compute_the_same(const IrInstruction& a, const IrInstruction& b) {
  return a.opcode() == b.opcode() && a.dest.mask == b.dest.mask && a.saturate == b.saturate &&
         a.output_scale == b.output_scale &&
         all_of(a.source_indices(), [&](int i) { return a.source(i).same_as(b.source(i)); });
}

// Remembers the copies made in one block, so that the next reader of a constant finds its copy there.
class CopyCache {
 public:
  // An equal instruction that was shown before; else this one, which is remembered if there is room.
  IrInstruction& find_equal_instruction(IrInstruction& instruction) {
    for (IrInstruction* entry : Span<IrInstruction*>{entries_, count_}) {
      if (compute_the_same(*entry, instruction)) return *entry;
    }
    if (count_ < CAPACITY) entries_[count_++] = &instruction;
    return instruction;
  }

 private:
  static constexpr int CAPACITY = 32;

  IrInstruction* entries_[CAPACITY] = {};
  int count_ = 0;
};

// A copy for a fetch stands ahead of the run of fetches, which would otherwise fall into two clauses.
IrInstruction& place_of_copy(IrInstruction& reader, const IrInstruction* producer) {
  IrInstruction* place = &reader;
  while (is_memory_or_fetch(*place) && is_memory_or_fetch(*place->prev()) && place->prev() != producer) {
    place = place->prev();
  }
  return *place;
}

// The helper, or an equal one that is in the block already.
IrInstruction& place_helper(IrInstruction& reader, IrInstruction& helper, CopyCache& cache) {
  IrInstruction& kept = cache.find_equal_instruction(helper);
  if (&kept == &helper) {
    insert_before(place_of_copy(reader, helper.producer(1)), helper);
  } else {
    helper.erase();
  }
  if (reader.is_pinned()) kept.flags.set(InstructionFlag::PINNED);
  return kept;
}

// Source i reads a temporary instead, which a move fills under the source's modifiers.
void insert_source_copy(IrInstruction& instruction, int i, CopyCache& cache) {
  const IrOperand source = instruction.source(i);
  const Lanes channels = source.swizzle.components();
  IrInstruction& move =
      instruction.unit().new_instruction(Opcode::MOVE, channels, {source.with_swizzle(Swizzle::identity_on(channels))});
  instruction.set_source(i, {place_helper(instruction, move, cache), source.swizzle});
}

// |c| = max(c, -c)
void expand_absolute_constant(IrInstruction& instruction, int i, CopyCache& cache) {
  const Lanes channels = instruction.source(i).swizzle.components();
  const IrOperand constant(*instruction.producer(i), Swizzle::identity_on(channels));
  IrInstruction& maximum = instruction.unit().new_instruction(Opcode::MAX, channels, {constant, -constant});
  instruction.set_producer(i, &place_helper(instruction, maximum, cache));
  instruction.set_absolute(i, false);
}

void separate_constants(IrInstruction& instruction, CopyCache& cache) {
  for (int i : instruction.source_indices()) {
    if (source_read_class(instruction, i) == ConstantReads::IMPOSSIBLE) continue;
    insert_source_copy(instruction, i, cache);
    return;
  }
  insert_source_copy(instruction, 1, cache);
  insert_source_copy(instruction, 2, cache);
}

// Two operands fit the scalar unit only in certain forms, which the scheduler finds again where they pay.
void move_to_vector_unit(IrInstruction& instruction) {
  if (const auto form = form_on_other_unit(instruction, nullptr)) form->apply_to(instruction);
}

void legalize_source_reads(IrInstruction& instruction, CopyCache& cache) {
  if (instruction.info().runs_on_scalar_unit() && instruction.source_count() > 1) move_to_vector_unit(instruction);

  const bool reads_plain_temporaries = is_memory_or_fetch(instruction) || is_colour_fog_export(instruction);
  for (int i : instruction.source_indices()) {
    if (instruction.source(i).absolute && operand_regfile_is_constant(instruction, i)) {
      expand_absolute_constant(instruction, i, cache);
    }
    const bool plain = !operand_regfile_is_constant(instruction, i) && !instruction.source(i).has_modifier();
    if (reads_plain_temporaries && !plain) insert_source_copy(instruction, i, cache);
  }
  if (source_read_class(instruction) == ConstantReads::IMPOSSIBLE) separate_constants(instruction, cache);
}

// The operation moves into a new instruction without result modifiers, whose value is answered.
IrOperand hoist_operation(IrInstruction& instruction) {
  if (is_export_instruction(instruction)) return instruction.source(1);
  const Lanes lanes = instruction.dest.mask.computed_lanes();
  IrInstruction& operation = instruction.unit().new_instruction(instruction.opcode(), lanes, {});
  operation.rebuild_as(instruction);
  operation.saturate = false;
  operation.output_scale = 0;
  operation.flags.set(InstructionFlag::PINNED, instruction.is_pinned());
  while (is_memory_or_fetch(instruction) && instruction.has_extra_sources()) {
    const int extra = instruction.source_count() + 1;
    operation.insert_source(instruction.source(extra));
    instruction.remove_source(extra);
  }
  return {insert_before(instruction, operation), Swizzle::identity_on(lanes)};
}

// No word scales its result, and a fetch cannot clamp it either.
bool has_impossible_result_modifier(const IrInstruction& instruction) {
  return instruction.output_scale != 0 || (instruction.saturate && is_memory_or_fetch(instruction));
}

void apply_modifiers_afterwards(IrInstruction& instruction, CopyCache& cache) {
  const IrOperand value = hoist_operation(instruction);
  if (!is_export_instruction(instruction)) legalize_source_reads(*value.producer, cache);
  const int scale = std::exchange(instruction.output_scale, 0);
  if (scale == 0) return instruction.rebuild(Opcode::MOVE, {value});
  instruction.rebuild(Opcode::MUL, {value, float_literal(instruction.unit(), scale_value(scale))});
}

// Beside a constant, a temporary has no room for an absolute value on the scalar unit. A copy frees the operation to
// run on either.
void free_for_scalar_unit(IrInstruction& instruction, CopyCache& cache) {
  for (int i : {1, 2}) {
    const int other = 3 - i;
    if (instruction.source(i).absolute && writes_temp_register(*instruction.producer(i)) &&
        operand_regfile_is_constant(instruction, other)) {
      insert_source_copy(instruction, i, cache);
    }
  }
}

bool only_hands_on_undefined(const IrInstruction& instruction) {
  const auto is_undefined = [](const IrInstruction* value) { return value && value->is(OpcodeCategory::UNDEFINED); };
  return instruction.is(Opcode::MOVE, Opcode::EXPORT) && is_undefined(instruction.producer(1)) &&
         instruction.dest.mask.constant_lanes().empty() &&
         (!instruction.is_partial_write() || is_undefined(instruction.merge_producer()));
}

// The lanes that a partial write keeps must be in a temporary before it.
void copy_constant_merge_source(IrInstruction& instruction, CopyCache& cache) {
  IrInstruction* kept = instruction.merge_producer();
  if (!kept || !regfile_is_constant(kept->dest.file) || !writes_temp_register(instruction)) return;
  const Lanes lanes = ~instruction.written_lanes();
  if (lanes.empty()) return instruction.remove_merge_source();
  IrInstruction& copy = instruction.unit().new_instruction(Opcode::MOVE, lanes, {{*kept, Swizzle::identity_on(lanes)}});
  instruction.set_merge_source(place_helper(instruction, copy, cache));
}

void legalise_instruction(IrInstruction& instruction, CopyCache& cache) {
  if (instruction.is_phi() || !all_sources_defined(instruction)) return;
  copy_constant_merge_source(instruction, cache);
  if (instruction.has(InstructionFlag::TAKES_NO_SLOT)) return;

  if (has_impossible_result_modifier(instruction)) apply_modifiers_afterwards(instruction, cache);
  if (instruction.is(Opcode::ADD, Opcode::MUL) && instruction.written_lanes().count() == 1) {
    free_for_scalar_unit(instruction, cache);
  }
  legalize_source_reads(instruction, cache);
  if (only_hands_on_undefined(instruction)) instruction.dest.mask = Lanes();
}

}  // namespace

void legalise_program(ShaderUnit& unit) {
  for (Block& block : unit.blocks()) {
    CopyCache cache;
    for (IrInstruction& instruction : block.instructions()) legalise_instruction(instruction, cache);
  }
}

}  // namespace tessu::compiler
