/*
 * Gives registers to the values of one block at a time while the scheduler issues them.
 * begin_block sets up a row for each physical register, which records who occupies or claims each
 * lane, and the writes that share a register form a ValueGroup with one row. The register is
 * chosen at the group's first write or, if chooses_at_death() holds, after its last read, with a
 * provisional number until then. link_committed_node makes sources and merges follow the order in
 * which nodes were committed, and reserve_used_registers reports the registers to the unit.
 */
#include "compiler/backend/schedule/registers/local_registers.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// Later than any cycle. As a release time it marks a lane that is still held, and as a starting
// value it gives way to the first real cycle in a minimum.
constexpr int NEVER = INT_MAX;
// A fourth bank of this size holds the results of the cycle before, one register for each unit.
constexpr int FORWARDING_REGISTER_COUNT = 2;

// Counts edges rather than readers, so that the result can be compared with outstanding_uses. A
// node that reads the lane through two sources counts twice.
int uses_by(const SchedNode& reader, const SchedNode& producer, int lane) {
  int uses = 0;
  for (const SchedEdge* edge : reader.in_edges)
    uses += edge->is_data() && edge->from == &producer && edge->lanes.has(lane);
  return uses;
}

// Provisional numbers go through here too, and FIXED_DESTINATION is what tells a physical number
// from them.
void name_register(IrInstruction& instruction, const ValueGroup& group) {
  instruction.dest.number = group.number;
  instruction.flags.set(InstructionFlag::FIXED_DESTINATION, group.is_physical);
}

bool is_spent(const ValueGroup& group) {
  return all_of(group.members, [](const SchedNode* member) { return member->is_issued() && !member->is_awaited(); });
}

}  // namespace

LocalRegisters::LocalRegisters(ShaderUnit& unit)
    : unit_(unit),
      banks_(unit.target().registers),
      physical_rows_(banks_.class_register_base(BANK_COUNT)),
      rows_(unit.scratch()) {
  // One below the first register of the bank means that none of it is in use yet. begin_block
  // leaves these marks alone, so they cover all blocks so far.
  for (Bank bank : {GENERAL, THIRD, SECOND}) highest_[bank] = banks_.class_register_base(bank) - 1;
}

Range<IndexIterator> LocalRegisters::registers_of(Bank bank) const {
  // The end is inclusive, and the banks must follow each other in the order of their enumerators.
  // With bases 0 and 120, the first bank runs from 0 to 119.
  return from_to(banks_.class_register_base(bank), banks_.class_register_base(bank + 1) - 1);
}

LocalRegisters::Bank LocalRegisters::bank_of(int number) const {
  if (number < banks_.class_register_base(THIRD)) return GENERAL;
  return number < banks_.class_register_base(SECOND) ? THIRD : SECOND;
}

void LocalRegisters::begin_block(const DependenceGraph& graph, const BitSet& live_out) {
  // Rows behind the physical ones belong to values without a physical register, and they go away
  // with the block they served.
  rows_.clear();
  rows_.resize(physical_rows_);
  for (int number = 0; number < physical_rows_; ++number) {
    rows_[number].available = unit_.physical.is_allocatable(number);
  }
  // What is needed after this block must not be overwritten, whether or not the block itself reads
  // it.
  for (int number : live_out) keep(number);
  for (SchedNode* node : graph.outside_nodes()) {
    if (writes_fixed_temporary(*node->instruction)) seat_input(*node);
  }
  for (const SchedNode* node : graph.nodes()) {
    const IrInstruction& instruction = *node->instruction;
    // A register that the block writes by number is withdrawn for the whole block, even ahead of
    // that write, so no chosen value can be in its way.
    if (writes_fixed_temporary(instruction)) keep(instruction.dest.number);
    if (instruction.dest.file == RegisterFile::TBI && unit_.target().pins_indexed_temporaries()) {
      keep(instruction.dest.index_value);
    }
  }
}

void LocalRegisters::keep(int number) {
  if (number < 0 || number >= physical_rows_) return;
  rows_[number].available = false;
  rows_[number].kept = ALL_LANES;
}

// A value that arrives in a register holds it until its last read, and its partial writes join it there.
void LocalRegisters::seat_input(SchedNode& input) {
  const int number = input.instruction->dest.number;
  const bool has_row = number >= 0 && number < physical_rows_;
  if (has_row) note_used(number);
  // An input whose number has no physical row gets a spare one at the end, so its lanes can be
  // tracked like those of the others.
  const int row = has_row ? number : rows_.size();
  if (!has_row) rows_.push_back({});

  for (int lane : input.written_lanes()) {
    Lane& seat = rows_[row].lanes[lane];
    // A lane can follow the reads of one occupant only. When two inputs share it, the register is
    // withdrawn instead.
    if (seat.occupant) keep(row);
    seat.occupant = &input;
    seat.released = NEVER;
  }
  if (ValueGroup* group = input.value_group) {
    group->number = number;
    group->is_physical = true;
    group->last_member = &input;
    claim(*group, row);
  }
}

void LocalRegisters::claim(ValueGroup& group, int row) {
  group.row = row;
  // The claim holds lanes for writes still to come. If a group writes x now and y later, no other
  // value may move into y in between.
  for (int lane : group.unwritten_lanes()) rows_[row].lanes[lane].claimant = &group;
}

void LocalRegisters::occupy(SchedNode& node) {
  for (int lane : node.written_lanes()) rows_[node.value_group->row].lanes[lane].occupant = &node;
}

// Tells whether the node may write over what its register holds. The node's own reads do not stand
// in the way, since they take place before its write: with two uses outstanding and both by this
// node the lane is free, but with one of them by another node it is not.
bool LocalRegisters::register_reusable(const SchedNode& node) const {
  const ValueGroup* group = node.value_group;
  if (!group || group->row == ValueGroup::NO_REGISTER) return true;
  const Row& row = rows_[group->row];
  return !row.kept.overlaps(node.written_lanes()) && all_of(node.written_lanes(), [&](int lane) {
    const SchedNode* occupant = row.lanes[lane].occupant;
    return !occupant || occupant->outstanding_uses[lane] == uses_by(node, *occupant, lane);
  });
}

// Stricter than register_reusable, because here the node's own outstanding reads count against the
// lane as well.
bool LocalRegisters::lane_is_spent(const SchedNode& node, int lane) const {
  const ValueGroup* group = node.value_group;
  if (!group || group->row == ValueGroup::NO_REGISTER) return true;
  const SchedNode* occupant = rows_[group->row].lanes[lane].occupant;
  return !occupant || occupant->outstanding_uses[lane] == 0;
}

Lanes LocalRegisters::occupied_lanes(const Row& row) const {
  Lanes occupied;
  for (int lane : ALL_LANES) {
    const auto& [occupant, claimant, released] = row.lanes[lane];
    // A value also holds its lanes while its own group is open, and while the fetch in
    // vertex_fetch_ reads it, even if no uses are outstanding. The fetch is thus never given a
    // register that it reads from.
    const bool holds_value = occupant && (occupant->outstanding_uses[lane] > 0 || occupant->is_in_open_group() ||
                                          (vertex_fetch_ && uses_by(*vertex_fetch_, *occupant, lane) > 0));
    if (holds_value || (claimant && claimant->unwritten_lanes().has(lane))) occupied.add(lane);
  }
  return occupied;
}

Lanes LocalRegisters::wanted_lanes(const SchedNode& node) const {
  // Without a remap the value may need any lane, so only an entirely free register will do.
  // Otherwise the lanes of all live members are asked for at once, which leaves room for the later
  // partial writes.
  if (!unit_.target().allows_channel_remap(*node.instruction)) return ALL_LANES;
  return node.value_group->lanes_of([](const SchedNode& member) { return member.instruction->is_live(); });
}

// Best fit among the registers in use; a new one only when none of them fits.
std::optional<int> LocalRegisters::choose_register(const SchedNode& node) const {
  const Bank bank = node.instruction->dest.file == RegisterFile::RT ? THIRD : GENERAL;
  const Lanes wanted = wanted_lanes(node);
  std::optional<int> best;
  int least_waste = LANE_COUNT + 1;
  for (int number : registers_of(bank)) {
    if (!rows_[number].available) continue;
    // Numbers rise, so everything from here on is unused. The first of these is taken only if no
    // register before it had room.
    if (number > highest_[bank]) return best ? best : number;

    const Lanes free = ~occupied_lanes(rows_[number]);
    // Waste is the number of free lanes that the value would leave over. For a value of two lanes,
    // a register with all four free wastes 2, and one with just those two free wastes 0 and is
    // taken at once.
    const int waste = (free - wanted).count();
    if (!free.covers(wanted) || waste >= least_waste) continue;
    if (waste == 0) return number;
    best = number;
    least_waste = waste;
  }
  return best;
}

void LocalRegisters::note_issue(SchedNode& node) {
  if (node.value_group && node.value_group->row != ValueGroup::NO_REGISTER) occupy(node);
}

void LocalRegisters::assign_group_registers(const CycleGroup& group) {
  // File Rt only serves to get round a conflict between two members.
  SchedNode* lone = group.lone_member();
  // A copy inserted to resolve a conflict keeps its file, and so does a value that shares its
  // register with other writes, since all of them must name the same one.
  if (lone && lone->instruction->dest.file == RegisterFile::RT && !lone->inserted_copy &&
      !lone->instruction->has(InstructionFlag::FIXED_DESTINATION) &&
      (!lone->value_group || lone->value_group->members.size() == 1)) {
    lone->instruction->dest.file = RegisterFile::R;
  }

  // Set only while registers are being assigned, for occupied_lanes to look at.
  vertex_fetch_ = lone && lone->instruction->is(OpcodeCategory::WINDOW_READ) ? lone : nullptr;
  group.for_each_member([&](SchedNode& node) { assign_register(node); });
  vertex_fetch_ = nullptr;
}

void LocalRegisters::assign_register(SchedNode& node) {
  IrInstruction& instruction = *node.instruction;
  if (const ValueGroup* group = node.value_group) {
    // The first member to get here chooses for the whole group, and the others take over its
    // number.
    if (group->row == ValueGroup::NO_REGISTER) place_value(node);
    name_register(instruction, *group);
  } else if (writes_free_temporary(instruction)) {
    instruction.number_by_id(instruction.dest.file);
  }
}

void LocalRegisters::place_value(SchedNode& first_write) {
  ValueGroup& group = *first_write.value_group;
  std::optional<int> number;
  if (!chooses_at_death()) number = choose_register(first_write);
  group.is_physical = number.has_value();
  // Without a physical register the instruction's id serves as the number, and a spare row keeps
  // track of the lanes.
  group.number = number ? *number : first_write.instruction->id();
  if (number) {
    note_used(*number);
  } else {
    rows_.push_back({});
  }
  claim(group, number.value_or(rows_.size() - 1));
  // note_issue passes over a member whose group has no row yet, so the members of the open group
  // are entered here.
  for (SchedNode* member : group.members) {
    if (member->is_in_open_group()) occupy(*member);
  }
}

void LocalRegisters::release_dead_values(const CycleGroup& group, int cycle, int previous_cycle) {
  if (!chooses_at_death()) return;
  group.for_each_member([&](const SchedNode& reader) {
    for (const SchedEdge* edge : reader.in_edges) {
      SchedNode& producer = *edge->from;
      if (!edge->is_data() || producer.is_awaited()) continue;
      // An input without partial writes has no group. It gets one here so that the release of its
      // register can be recorded like any other.
      if (producer.is_outside && writes_fixed_temporary(*producer.instruction) && !producer.value_group) {
        new_value_group(unit_, producer).is_physical = true;
        producer.value_group->number = producer.instruction->dest.number;
      }
      if (producer.value_group && is_spent(*producer.value_group)) {
        assign_group_register(*producer.value_group, cycle, previous_cycle);
      }
    }
  });
}

void LocalRegisters::assign_group_register(ValueGroup& group, int cycle, int previous_cycle) {
  const Lanes lanes = group.lanes_of([](const SchedNode& member) { return member.instruction->is_live(); });
  if (!group.is_physical) {
    // The group holds its register from the earliest of its writes, which need not be the first in
    // the list.
    int born = NEVER;
    for (const SchedNode* member : group.members) born = min(born, member->issue_cycle);

    // The other banks do not outlast a clause.
    std::optional<int> number;
    if (born >= unit_.target().group_counter().clause_start()) {
      // The forwarding registers hold results of the previous cycle only, so even the group's
      // first write must not be older than that. They follow the rows directly: with 128 rows, 128
      // belongs to the vector unit and 129 to the scalar unit.
      const bool forwarded = born >= previous_cycle && banks_.fourth_bank_register_count == FORWARDING_REGISTER_COUNT;
      const bool scalar = group.last_member->instruction->has(InstructionFlag::IN_SCALAR_SLOT);
      number = forwarded ? physical_rows_ + scalar : find_interval_register(SECOND, lanes, born);
    }
    if (!number) number = find_interval_register(GENERAL, lanes, born);
    // With no register idle for long enough, the group keeps its provisional number.
    if (!number) return;

    group.number = *number;
    group.is_physical = true;
    // The members were issued under the provisional number, so each of them has to be renamed.
    for (const SchedNode* member : group.members) name_register(*member->instruction, group);
  }
  // Forwarding registers have no rows, and so no release to record.
  if (group.number < 0 || group.number >= physical_rows_) return;
  note_used(group.number);
  for (int lane : lanes) rows_[group.number].lanes[lane].released = cycle;
}

// Of the registers whose lanes were idle from the first cycle on, the one that had only just become so.
std::optional<int> LocalRegisters::find_interval_register(Bank bank, Lanes lanes, int first_cycle) const {
  std::optional<int> best;
  int latest_release = -1;
  for (int number : registers_of(bank)) {
    if (!rows_[number].available) continue;
    if (number > highest_[bank]) return best ? best : number;

    int released = 0;
    for (int lane : lanes) {
      const Lane& seat = rows_[number].lanes[lane];
      // A group that still has writes or reads to come holds the lane for an unknown time, which
      // rules the register out.
      const bool claimed = seat.claimant && !is_spent(*seat.claimant);
      released = max(released, claimed ? NEVER : seat.released);
    }
    // A release in the very cycle of the first write still fits. With releases at 3, 6 and 9 and a
    // first write at 7, the register released at 6 is taken, which leaves the one idle since 3 to
    // values that start earlier.
    if (released > first_cycle || released <= latest_release) continue;
    best = number;
    latest_release = released;
  }
  return best;
}

void LocalRegisters::reserve_used_registers() const {
  for (Bank bank : {GENERAL, THIRD, SECOND}) {
    // Gaps below the highest register are reserved as well. For an untouched bank the range is
    // empty.
    for (int number : from_to(banks_.class_register_base(bank), highest_[bank])) unit_.physical.reserve(number);
  }
  for (int number = physical_rows_; number < banks_.total_physical_registers(); ++number)
    unit_.physical.reserve(number);
}

namespace {

// The writes that the node waited for are all in the register, and the latest of them stands for the others.
void read_latest_writes(const DependenceGraph& graph, SchedNode& node) {
  IrInstruction& instruction = *node.instruction;
  for (int i : instruction.source_indices()) {
    const SchedNode* named = instruction.producer(i) ? graph.find_node(*instruction.producer(i)) : nullptr;
    if (!named || !named->value_group || named->value_group->members.size() == 1) continue;

    const SchedNode* latest = nullptr;
    for (const SchedEdge* edge : node.in_edges) {
      if (!edge->is_data() || edge->from->value_group != named->value_group) continue;
      // If A writes x and B then writes y of the same register, a reader that waited for both is
      // made to name B, whose merge leads back to A.
      if (!latest || edge->from->commit_order > latest->commit_order) latest = edge->from;
    }
    if (latest) instruction.set_producer(i, latest->instruction);
  }
}

IrInstruction* surviving_merge_source(const IrInstruction& instruction) {
  // Dead writes put nothing into the register, so the merge skips them. An undefined value at the
  // end of the chain counts as nothing to merge with.
  IrInstruction* kept = instruction.merge_producer();
  while (kept && !kept->is_live()) kept = kept->merge_producer();
  return kept && !kept->is(OpcodeCategory::UNDEFINED) ? kept : nullptr;
}

}  // namespace

// Must be called in commit order, because each call makes its node the group's last member for the
// next one.
void link_committed_node(const DependenceGraph& graph, SchedNode& node) {
  read_latest_writes(graph, node);

  IrInstruction& instruction = *node.instruction;
  IrInstruction* kept = surviving_merge_source(instruction);
  if (ValueGroup* group = node.value_group) {
    // In a group the merge source is the member committed just before, whatever the instruction
    // named. The first to commit has none, unless seat_input entered a value that arrived in the
    // register.
    const SchedNode* previous = std::exchange(group->last_member, &node);
    kept = previous ? previous->instruction : nullptr;
  }
  if (!kept) {
    instruction.remove_merge_source();
  } else if (kept != instruction.merge_producer()) {
    instruction.set_merge_source(*kept);
  }
}

}  // namespace tessu::compiler
