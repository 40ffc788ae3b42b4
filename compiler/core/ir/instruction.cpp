#include "compiler/core/ir/instruction.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/reader_pairs.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/support/bit_set.h"

namespace tessu::compiler {
namespace {

constexpr Flags<InstructionFlag> PSEUDO_FLAGS{InstructionFlag::TAKES_NO_SLOT, InstructionFlag::NOT_ENCODED};

// The most sources that any opcode reads; only a phi or a mix can have more.
constexpr int MAX_OPCODE_SOURCES = 8;

Swizzle default_swizzle(const OpcodeInfo& info, int source) {
  if (!info.runs_on_scalar_unit()) return SWIZZLE_IDENTITY;
  return Swizzle::replicate(source == 1 ? W : X);
}

void note_contents(ShaderUnit& unit, const IrInstruction& instruction) {
  if (is_texture_fetch(instruction) || instruction.is(Opcode::CONSTANT_BUFFER_READ))
    unit.flags.set(UnitFlag::HAS_FETCH);
  if (is_indexed_read(instruction) || is_indexed_write(instruction) || instruction.is(OpcodeCategory::MEMORY_MARKER)) {
    unit.flags.set(UnitFlag::HAS_MEMORY_ACCESS);
  }
}

// A record held apart from the instruction takes the model's values in place, so that whoever holds it reads them.
template <typename Record>
void copy_record(Record*& record, const Record* model, Arena& arena) {
  if (!record && !model) return;
  if (!record) record = &arena.make<Record>();
  *record = model ? *model : Record{};
}

// The destination that a declaration has until its maker names another.
void declare_in(IrInstruction& declaration, RegisterFile file) { declaration.dest = {file, 0}; }

// What a new instruction needs beyond its opcode's row.
void setup_instruction(IrInstruction& instruction) {
  ShaderUnit& unit = instruction.unit();
  switch (instruction.category()) {
    case OpcodeCategory::OUTPUT_EXPORT: instruction.dest.mask = Lanes(); [[fallthrough]];
    case OpcodeCategory::PASS_THROUGH: instruction.flags.set(InstructionFlag::FIXED_WRITE); break;
    case OpcodeCategory::LITERAL_DEF:
      declare_in(instruction, RegisterFile::C);
      // Its channels are there from the start, so that what reads them sees them defined.
      instruction.edit_literal();
      unit.literal_definitions.push_back(&instruction);
      break;
    case OpcodeCategory::VERTEX_INPUT_DECL:
      declare_in(instruction, RegisterFile::V);
      if (unit.option_enabled(Option::KEEP_INPUT_DECLARATIONS))
        instruction.flags.set({InstructionFlag::KEPT, InstructionFlag::ROOT});
      break;
    case OpcodeCategory::SPILL_SLOT_DECL: declare_in(instruction, RegisterFile::SMI); break;
    case OpcodeCategory::FETCH:
    case OpcodeCategory::FETCH_WIDE: instruction.edit_fetch().resource_index = -1; break;
    case OpcodeCategory::WINDOW_READ:
      if (instruction.total_sources() > 0 && !unit.is_linked()) instruction.set_source(1, {RegisterFile::SI, 0});
      unit.window_reads.push_back(&instruction);
      break;
    default: break;
  }
}

}  // namespace

IrOperand::IrOperand(Register& value, Swizzle swizzle)
    : value(&value), number(value.number), swizzle(swizzle), file(value.file) {}

void Destination::bind(Register& reg) {
  value = &reg;
  file = reg.file;
  number = reg.number;
  index_value = reg.index_value;
}

IrInstruction::IrInstruction(ShaderUnit& unit, Opcode opcode)
    : flags(InstructionFlag::LIVE),
      unit_(&unit),
      info_(&unit.opcode_info(opcode)),
      id_(unit.instruction_ids_++),
      users_(unit.arena()) {
  has_destination = info_->has_destination;
  if (unit.is_linked()) number_by_id(is(OpcodeCategory::MIX) ? RegisterFile::MIX : RegisterFile::R);
  if (info_->initial_sources > 0) reserve_sources(info_->initial_sources + 1);
  for (int i : from_to(1, info_->initial_sources)) set_swizzle(i, default_swizzle(*info_, i));

  flags.set(PSEUDO_FLAGS, info_->has(OpcodeInfo::PSEUDO));
  flags.set(InstructionFlag::KEPT, info_->has(OpcodeInfo::KEPT));
  flags.set(InstructionFlag::ROOT, info_->has(OpcodeInfo::ROOT) || info_->has(OpcodeInfo::UNLISTED_ROOT));
  // The exports of a geometry program are reached through the chain of its emits.
  const bool chained = unit.kind == ShaderKind::GEOMETRY && is_export_instruction(*this);
  if (info_->has(OpcodeInfo::ROOT) && !chained) unit.roots_.add(*this);

  setup_instruction(*this);
  note_contents(unit, *this);
}

void IrInstruction::number_by_id(RegisterFile file) {
  dest.file = file;
  dest.number = id_;
}

int IrInstruction::source_index_value(int i) const {
  const IrOperand& operand = source(i);
  if (operand.producer) return operand.producer->dest.index_value;
  return operand.value ? operand.value->index_value : 0;
}

void IrInstruction::set_source(int i, IrOperand operand) {
  set_producer(i, operand.producer);
  slot(i) = operand;
}

void IrInstruction::set_producer(int i, IrInstruction* producer) {
  IrOperand& operand = slot(i);
  if (operand.producer == producer) return;
  if (is_live()) {
    if (operand.producer) leave_users_of(*operand.producer, i);
    if (producer) producer->users_.push_back(this);
  }
  operand.producer = producer;
  if (producer && unit_->reader_pairs && is_live() && producer->use_count() == ReaderPairs::MUCH_READ)
    unit_->reader_pairs->note_much_read(*producer);
  if (producer && i <= INDEXED_SOURCES) note_indexed_sources();
}

// A reader that reads the producer in no other source stands in its list once, and is looked for from both ends: a
// much-read value's latest readers stand last. Otherwise its first entry goes, as the others keep their order. The
// other sources are asked only where the list is the longer to pass over: a merge may have a source for each of many
// edges.
void IrInstruction::leave_users_of(IrInstruction& producer, int i) {
  const auto reads_it_elsewhere = [&] {
    return any_of(all_source_indices(), [&](int k) { return k != i && this->producer(k) == &producer; });
  };
  if (producer.use_count() <= total_sources_ || reads_it_elsewhere()) {
    producer.users_.remove(this);
  } else {
    producer.users_.remove_equals(this, 1);
  }
}

void IrInstruction::note_indexed_sources() {
  if (unit_->reader_pairs && is_live()) unit_->reader_pairs->note_sources(*this);
}

void IrInstruction::bind_source(int i, Register& reg) {
  IrOperand& operand = slot(i);
  operand.value = &reg;
  operand.file = reg.file;
  operand.number = reg.number;
}

void IrInstruction::swap_sources(int i, int j) {
  slot(max(i, j));
  std::swap(slot(i), slot(j));
  if (min(i, j) <= INDEXED_SOURCES) note_indexed_sources();
}

int IrInstruction::insert_source(IrOperand operand) {
  const int i = total_sources_ + 1 - is_partial_write();
  insert_slot(i);
  set_source(i, operand);
  return i;
}

void IrInstruction::remove_source(int i) {
  assert(i <= total_sources_);
  set_producer(i, nullptr);
  if (i == total_sources_) flags.clear(InstructionFlag::PARTIAL_WRITE);
  const bool shifts_indexed = i <= INDEXED_SOURCES && i < total_sources_;
  for (; i < total_sources_; ++i) sources_[i - 1] = sources_[i];
  --total_sources_;
  if (shifts_indexed) note_indexed_sources();
}

void IrInstruction::remove_extra_sources() {
  while (has_extra_sources()) remove_source(source_count() + 1);
}

void IrInstruction::set_merge_source(IrOperand operand) {
  set_source(total_sources_ + !is_partial_write(), operand);
  flags.set(InstructionFlag::PARTIAL_WRITE);
}

void IrInstruction::remove_merge_source() {
  if (is_partial_write()) remove_source(total_sources_);
}

void IrInstruction::rebind_merge_sources(const Vector<MergeRebinding>& rebindings) {
  if (rebindings.empty()) return;
  ShaderUnit& unit = rebindings.front().write->unit();
  // By the id of a write, the former merge source that still lists it.
  PtrVector<IrInstruction> leaving(unit.scratch(), unit.instruction_id_count(), nullptr);
  PtrVector<IrInstruction> formers(unit.scratch());
  BitSet touched(unit.scratch(), unit.instruction_id_count());
  for (const auto& [write, source] : rebindings) {
    IrInstruction* const former = write->merge_producer();
    if (former && former != source.producer && write->is_live()) {
      leaving[write->id()] = former;
      if (!touched.test(former->id())) formers.push_back(former);
      touched.set(former->id());
      write->sources_[write->total_sources_ - 1].producer = nullptr;
    }
    if (source.producer) {
      write->set_merge_source(source);
    } else {
      write->remove_merge_source();
    }
  }
  // The first entry of a write is the one that it would have lost alone; the users that stay keep their order.
  for (IrInstruction* former : formers) {
    former->users_.remove_if([&](const IrInstruction* user) {
      if (leaving[user->id()] != former) return false;
      leaving[user->id()] = nullptr;
      return true;
    });
  }
}

void IrInstruction::change_opcode(Opcode opcode) {
  int count = sources().size();
  info_ = &unit_->opcode_info(opcode);
  if (info_->source_count == OpcodeInfo::OWN) return;
  for (; count > info_->source_count; --count) remove_source(count);
  while (count < info_->source_count) insert_slot(++count);
}

void IrInstruction::rebind_source(int i, IrOperand operand) {
  IrInstruction* const former = producer(i);
  set_source(i, operand);
  release(former);
}

void IrInstruction::rebuild(Opcode opcode, Sources sources) {
  replace_sources(opcode, {sources.begin(), static_cast<int>(sources.size())});
}

void IrInstruction::rebuild_as(const IrInstruction& model) {
  assert(&model != this);
  copy_attributes(model);
  replace_sources(model.opcode(), model.sources());
}

// As set_producer would do for each use, but the uses leave this one's list together: one by one, each would move the
// rest of a long list along. Each user is visited once, to rewrite its sources and to learn whether the list can move.
void IrInstruction::replace_all_uses_with(IrInstruction& replacement, PtrVector<IrInstruction>* phis) {
  if (&replacement == this) return;
  const auto keeps_its_source = [&](const IrInstruction* user) {
    return user == &replacement && !replacement.is_phi();
  };
  // A live user stands in the list once for each source that reads this, so the only user of this reads it once.
  const bool read_once = has_single_use() && users_.front()->is_live();
  const int kept = replacement.use_count();
  // Where every user moves, and each reads this once, the list that they leave takes the replacement's few in front
  // and becomes its list. Copying the many instead would leave a list behind each time: where one value after another
  // takes over the readers of the one before, that is memory in the square of the readers.
  bool moves_whole = kept < use_count();
  const auto stop_moving_whole = [&](int moved) {
    for (int i = 0; i < moved; ++i) replacement.users_.push_back(users_[i]);
    moves_whole = false;
  };
  for (int u = 0; u < users_.size(); ++u) {
    IrInstruction* const user = users_[u];
    if (phis && user->is_phi()) phis->push_back(user);
    if (keeps_its_source(user)) {
      if (moves_whole) stop_moving_whole(u);
      continue;
    }
    const int reads = read_once ? user->rebind_only_read(*this, replacement) : user->rebind_reads(*this, replacement);
    if (moves_whole && reads == 1 && user->is_live()) continue;
    if (moves_whole) stop_moving_whole(u);
    if (!user->is_live()) continue;
    for (int i = 0; i < reads; ++i) replacement.users_.push_back(user);
  }
  if (moves_whole) {
    const int taken = use_count();
    PtrVector<IrInstruction> joined = std::move(users_);
    joined.resize(taken + kept);
    for (int i = taken - 1; i >= 0; --i) joined[i + kept] = joined[i];
    for (int i = 0; i < kept; ++i) joined[i] = replacement.users_[i];
    replacement.users_ = std::move(joined);
  } else {
    users_.remove_if([&](const IrInstruction* user) { return !keeps_its_source(user) && user->is_live(); });
  }
  if (unit_->reader_pairs) unit_->reader_pairs->note_replaced(*this, replacement, kept);
}

int IrInstruction::rebind_reads(const IrInstruction& former, IrInstruction& replacement) {
  int reads = 0;
  for (IrOperand& operand : Span<IrOperand>{sources_, total_sources_}) {
    if (operand.producer != &former) continue;
    operand.producer = &replacement;
    ++reads;
  }
  return reads;
}

// Where this is a merge with a source for each of many edges, passes that replace its sources one after another
// mostly go along them in order, so the search starts where the last one ended.
int IrInstruction::rebind_only_read(const IrInstruction& former, IrInstruction& replacement) {
  const auto rebind_between = [&](int first, int end) {
    for (int i = first; i < end; ++i) {
      if (sources_[i].producer != &former) continue;
      sources_[i].producer = &replacement;
      source_search_start_ = i + 1;
      return true;
    }
    return false;
  };
  const int start = min(source_search_start_, total_sources_);
  return rebind_between(start, total_sources_) || rebind_between(0, start) ? 1 : 0;
}

IrInstruction& IrInstruction::clone() const {
  IrInstruction& twin = unit_->new_instruction(opcode());
  twin.total_sources_ = 0;
  // With room for one more, as a new instruction has: a phi split into channels takes a merge source next.
  twin.reserve_sources(total_sources_ + 1);
  for (int i : all_source_indices()) twin.set_source(i, source(i));
  twin.copy_attributes(*this);

  if (is_root() && unit_->roots_.contains(*this)) unit_->add_root(twin);
  if (!is_root()) unit_->remove_root(twin);
  twin.flags = flags | InstructionFlag::LIVE;
  twin.has_destination = has_destination;
  twin.live_lanes = live_lanes;
  twin.dest = dest;
  const bool numbered_by_id = unit_->is_linked() && !unit_->has(UnitFlag::SSA_LEFT) && dest.number == id_ &&
                              is_one_of(dest.file, RegisterFile::R, RegisterFile::MIX) &&
                              !has(InstructionFlag::FIXED_DESTINATION);
  if (numbered_by_id) twin.number_by_id(dest.file);
  return twin;
}

void IrInstruction::detach() {
  if (!is_linked()) return;
  if (block_->is_entry() && unit_->entry().declaration_point == this) unit_->entry().declaration_point = prev();
  block_->instructions_.unlink(*this);
}

void IrInstruction::erase() {
  if (!is_live() || outlives_erasure()) return;
  // A live instruction stands in a producer's list once for each source that reads it, so which of its places go does
  // not change the list that is left. The latest readers stand last, and a merge whose sources read one value leaves
  // that value's list in one pass rather than one for each source.
  const Span<const IrOperand> sources = all_sources();
  for (int i = 0; i < sources.size();) {
    IrInstruction* const producer = sources[i].producer;
    int reads = 0;
    for (; i < sources.size() && sources[i].producer == producer; ++i) ++reads;
    if (producer) producer->users_.remove_equals(this, reads);
  }
  leave_for_good();
}

void IrInstruction::erase_all(const PtrVector<IrInstruction>& instructions) {
  if (instructions.empty()) return;
  ShaderUnit& unit = instructions.front()->unit();
  BitSet touched(unit.scratch(), unit.instruction_id_count());
  PtrVector<IrInstruction> producers(unit.scratch());
  for (IrInstruction* instruction : instructions) {
    if (!instruction->is_live() || instruction->outlives_erasure()) continue;
    for (const IrOperand& operand : instruction->all_sources()) {
      if (!operand.producer || touched.test(operand.producer->id())) continue;
      touched.set(operand.producer->id());
      producers.push_back(operand.producer);
    }
    instruction->leave_for_good();
  }
  // Only an erased instruction is a user that is not live, and the users that stay keep their order.
  for (IrInstruction* producer : producers) {
    producer->users_.remove_if([](const IrInstruction* user) { return !user->is_live(); });
  }
}

bool IrInstruction::erase_if_unused() {
  const auto erase_unused = [](IrInstruction& instruction) {
    if (!instruction.is_live() || !instruction.is_unused() || instruction.is_root()) return false;
    instruction.erase();
    return !instruction.is_live();
  };

  if (!erase_unused(*this)) return false;
  // A mix may read groups, and that is as deep as they nest.
  for (const IrOperand& outer : all_sources()) {
    if (!outer.producer || !is_mix_or_group(*outer.producer) || !erase_unused(*outer.producer)) continue;
    for (const IrOperand& inner : outer.producer->all_sources()) {
      if (inner.producer && is_group(*inner.producer)) erase_unused(*inner.producer);
    }
  }
  return true;
}

IrOperand& IrInstruction::slot(int i) {
  assert(i >= 1);
  reserve_sources(i);
  while (total_sources_ < i) new (sources_ + total_sources_++) IrOperand();
  return sources_[i - 1];
}

void IrInstruction::reserve_sources(int count) {
  if (count <= source_capacity_) return;
  source_capacity_ = max(count, 2 * source_capacity_);
  IrOperand* const grown = unit_->arena().reserve<IrOperand>(source_capacity_);
  for (int i = 0; i < total_sources_; ++i) new (grown + i) IrOperand(sources_[i]);
  sources_ = grown;
}

void IrInstruction::insert_slot(int i) {
  slot(total_sources_ + 1);
  for (int k = total_sources_; k > i; --k) std::swap(sources_[k - 1], sources_[k - 2]);
}

void IrInstruction::replace_sources(Opcode opcode, Span<const IrOperand> replacements) {
  IrInstruction* formers[MAX_OPCODE_SOURCES] = {};
  int count = sources().size();
  for (int i = 0; i < min(count, MAX_OPCODE_SOURCES); ++i) formers[i] = sources_[i].producer;

  for (; count > replacements.size(); --count) remove_source(count);
  while (count < replacements.size()) insert_slot(++count);
  for (int i : from_to(1, count)) set_source(i, replacements[i - 1]);

  info_ = &unit_->opcode_info(opcode);
  flags.set(PSEUDO_FLAGS, info_->has(OpcodeInfo::PSEUDO));
  if (!has(InstructionFlag::FIXED_WRITE)) has_destination = info_->has_destination;
  if (info_->has(OpcodeInfo::ROOT)) unit_->add_root(*this);

  for (IrInstruction* former : formers) release(former);
}

LiteralChannels& IrInstruction::edit_literal() {
  if (!literal_) literal_ = &unit_->arena().make<LiteralChannels>();
  return *literal_;
}

Declaration& IrInstruction::edit_declaration() {
  if (!declaration_) declaration_ = &unit_->arena().make<Declaration>();
  return *declaration_;
}

FetchAttributes& IrInstruction::edit_fetch() {
  if (!fetch_) fetch_ = &unit_->arena().make<FetchAttributes>();
  return *fetch_;
}

void IrInstruction::copy_attributes(const IrInstruction& model) {
  saturate = model.saturate;
  output_scale = model.output_scale;
  stored_compare = model.stored_compare;
  copy_record(literal_, model.literal_, unit_->arena());
  copy_record(declaration_, model.declaration_, unit_->arena());
  copy_record(fetch_, model.fetch_, unit_->arena());
  index = model.index;
  immediate = model.immediate;
}

// The definitions of constants describe their registers, used or not.
bool IrInstruction::outlives_erasure() const {
  return is_literal_definition(*this) && is_one_of(dest.file, RegisterFile::C, RegisterFile::ENC);
}

// All of erasing but the users of the producers.
void IrInstruction::leave_for_good() {
  if (is_array_declaration(*this)) unit_->arrays.release(dest.number);
  // The instruction before the last of an issue group becomes the last.
  if (prev() && !has(InstructionFlag::GROUPED)) prev()->flags.clear(InstructionFlag::GROUPED);
  unit_->remove_root(*this);
  flags.clear(InstructionFlag::LIVE);
  detach();
}

// Outside SSA form a producer without users may still have readers, which name its register.
void IrInstruction::release(IrInstruction* former_producer) const {
  if (former_producer && unit_->is_linked() && !unit_->has(UnitFlag::SSA_LEFT)) former_producer->erase_if_unused();
}

}  // namespace tessu::compiler
