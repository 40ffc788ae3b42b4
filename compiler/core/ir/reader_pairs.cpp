#include "compiler/core/ir/reader_pairs.h"

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

constexpr int PAIRED_SOURCES[] = {1, 2};
// Places that order_as_users gives a reader besides its place among the users.
constexpr int UNPLACED = -1;
constexpr int DROPPED = -2;

constexpr int other_source(int k) { return 3 - k; }

bool reads_at_pair(const IrInstruction& reader, const IrInstruction& value) {
  return reader.producer(1) == &value || reader.producer(2) == &value;
}

bool reads_both(const IrInstruction& reader, const IrInstruction& a, const IrInstruction& b) {
  return (reader.producer(1) == &a && reader.producer(2) == &b) ||
         (reader.producer(1) == &b && reader.producer(2) == &a);
}

bool reads_through(const IrInstruction& reader, const IrInstruction& direct, const IrInstruction& below) {
  for (int k : PAIRED_SOURCES) {
    const IrInstruction* const inner = reader.producer(other_source(k));
    if (reader.producer(k) == &direct && inner && reads_at_pair(*inner, below)) return true;
  }
  return false;
}

int entries_among_users(const IrInstruction& reader, const IrInstruction& producer) {
  int entries = 0;
  for (const IrOperand& operand : reader.all_sources()) entries += operand.producer == &producer;
  return entries;
}

}  // namespace

ReaderPairs::ReaderPairs(ShaderUnit& unit)
    : unit_(&unit),
      both_(unit.scratch()),
      through_(unit.scratch()),
      pool_(unit.scratch()),
      found_(unit.scratch()),
      towards_key_(unit.scratch()),
      instruction_of_(unit.scratch()),
      next_sharing_(unit.scratch()),
      last_sharing_(unit.scratch()),
      taken_(unit.scratch(), unit.instruction_id_count()),
      place_(unit.scratch(), unit.instruction_id_count()),
      seen_from_far_end_(unit.scratch(), unit.instruction_id_count()),
      met_(unit.scratch(), unit.instruction_id_count()) {
  // Each instruction adds itself; what it reads as an inner one is added with its reader. One that stands in no block
  // still reads, and must not be missed.
  for_each_instruction(unit, [&](IrInstruction& instruction) {
    add_pairs(instruction);
    for (IrInstruction* user : instruction.users()) {
      if (!user->is_linked() && user->is_live()) add_pairs(*user);
    }
  });
  unit.reader_pairs = this;
}

bool ReaderPairs::is_much_read(const IrInstruction& value) { return value.use_count() >= MUCH_READ; }

void ReaderPairs::detach() {
  if (unit_->reader_pairs == this) unit_->reader_pairs = nullptr;
}

void ReaderPairs::note_sources(IrInstruction& reader) {
  add_pairs(reader);
  // The reader is the inner instruction of each of its own readers.
  const IrInstruction *first = reader.producer(1), *second = reader.producer(2);
  for (IrInstruction* outer : reader.users()) {
    for (int k : PAIRED_SOURCES) {
      const IrInstruction* const direct = outer->producer(other_source(k));
      if (outer->producer(k) != &reader || !direct || !is_much_read(*direct)) continue;
      for (const IrInstruction* value : {first, second}) {
        if (value) add(through_, key_of(direct->id()), key_of(value->id()), *outer);
      }
    }
  }
}

void ReaderPairs::note_much_read(const IrInstruction& value) {
  const PtrVector<IrInstruction>& users = value.users();
  for (int i = 0; i < users.size(); ++i) {
    IrInstruction& reader = *users[i];
    if ((i == 0 || &reader != users[i - 1]) && reader.is_live() && reads_at_pair(reader, value)) add_pairs(reader);
  }
}

void ReaderPairs::note_replaced(IrInstruction& former, IrInstruction& replacement, int kept) {
  share_key(former, replacement, kept);
  const int end = replacement.use_count();
  // A reader that reads the replacement as an inner instruction is found through what that reads, which the reader's
  // pairs name already where the former read the same: a duplicate that gives way reads what the survivor reads.
  const auto is_read_by_former = [&](const IrInstruction* value) {
    return !value || any_of(PAIRED_SOURCES, [&](int k) {
      return former.producer(k) && key_of(former.producer(k)->id()) == key_of(value->id());
    });
  };
  const bool reads_the_same = is_read_by_former(replacement.producer(1)) && is_read_by_former(replacement.producer(2));
  // The pairs of the readers of a value that few read were not kept, and are now that many read it.
  const bool was_much_read = end - kept >= MUCH_READ;
  if (!reads_the_same || (is_much_read(replacement) && !was_much_read)) add_pairs_of_users(replacement, kept, end);
  if (is_much_read(replacement) && kept < MUCH_READ) add_pairs_of_users(replacement, 0, kept);
}

void ReaderPairs::share_key(IrInstruction& former, IrInstruction& replacement, int kept) {
  instruction_of_.at(former.id()) = &former;
  instruction_of_.at(replacement.id()) = &replacement;
  const int former_key = key_of(former.id()), replacement_key = key_of(replacement.id());
  if (former_key == replacement_key) return;

  // The two sides are weighed only until the lighter one is known, so that the weighing costs no more than noting it.
  // A reader weighs one, and one more for each of its own readers, through which it is an inner instruction.
  const PtrVector<IrInstruction>& users = replacement.users();
  const int end = users.size();
  int next_kept = 0, next_moved = kept;
  int64_t kept_weight = 0, moved_weight = 0;
  for (;;) {
    const bool kept_known = next_kept == kept, moved_known = next_moved == end;
    if (kept_known && kept_weight <= moved_weight) {
      // The readers that came from `former` are noted under its key already.
      move_key(replacement_key, former_key, &replacement);
      return note_users(replacement, 0, kept);
    }
    if (moved_known && moved_weight <= kept_weight) {
      move_key(former_key, replacement_key, nullptr);
      return note_users(replacement, kept, end);
    }
    if (!kept_known && (moved_known || kept_weight <= moved_weight)) {
      kept_weight += 1 + users[next_kept++]->use_count();
    } else {
      moved_weight += 1 + users[next_moved++]->use_count();
    }
  }
}

PtrVector<IrInstruction>& ReaderPairs::both(const IrInstruction& a, const IrInstruction& b) {
  found_.clear();
  lookup_ = ++stamps_;
  const int a_key = key_of(a.id()), b_key = key_of(b.id());
  const auto keys_of_both = [&](const IrInstruction& reader) {
    const int first = key_of(reader.producer(1)->id()), second = key_of(reader.producer(2)->id());
    return (first == a_key && second == b_key) || (first == b_key && second == a_key);
  };
  collect(both_, min(a_key, b_key), max(a_key, b_key), keys_of_both,
          [&](const IrInstruction& reader) { return reads_both(reader, a, b); });
  return found_;
}

PtrVector<IrInstruction>& ReaderPairs::through(const IrInstruction& direct, Span<const IrInstruction* const> below) {
  found_.clear();
  lookup_ = ++stamps_;
  const int direct_key = key_of(direct.id());
  for (const IrInstruction* value : below) {
    const int below_key = key_of(value->id());
    const auto keys_through = [&](const IrInstruction& reader) {
      for (int k : PAIRED_SOURCES) {
        const IrInstruction* const inner = reader.producer(other_source(k));
        if (key_of(reader.producer(k)->id()) != direct_key || !inner) continue;
        for (int j : PAIRED_SOURCES) {
          if (inner->producer(j) && key_of(inner->producer(j)->id()) == below_key) return true;
        }
      }
      return false;
    };
    collect(through_, direct_key, below_key, keys_through,
            [&](const IrInstruction& reader) { return reads_through(reader, direct, *value); });
  }
  return found_;
}

void ReaderPairs::order_as_users(const IrInstruction& producer, PtrVector<IrInstruction>& readers, Entry entry,
                                 int from) {
  if (readers.empty() || (readers.size() == 1 && from == 0)) return;
  const int member = ++stamps_;
  for (IrInstruction* reader : readers) {
    taken_.at(reader->id()) = member;
    place_.at(reader->id()) = UNPLACED;
    seen_from_far_end_.at(reader->id()) = 0;
  }
  const PtrVector<IrInstruction>& users = producer.users();
  for (int i = 0; i < from; ++i) {
    if (taken_.get(users[i]->id()) == member) place_[users[i]->id()] = DROPPED;
  }
  readers.remove_if([&](const IrInstruction* reader) { return place_[reader->id()] == DROPPED; });
  if (readers.size() < 2) return;

  // The wanted entry is the first that the walk from its own end meets, or else the last that the other walk meets:
  // the two walks never pass each other.
  int left = readers.size();
  const auto see = [&](const IrInstruction* user, int position, bool from_own_end) {
    if (taken_.get(user->id()) != member || place_[user->id()] != UNPLACED) return;
    if (!from_own_end && ++seen_from_far_end_[user->id()] < entries_among_users(*user, producer)) return;
    place_[user->id()] = position;
    --left;
  };
  const bool front_is_own = entry == Entry::FIRST;
  for (int front = from, back = users.size() - 1; left > 0 && front <= back; ++front, --back) {
    see(users[front], front, front_is_own);
    if (front < back) see(users[back], back, !front_is_own);
  }
  assert(left == 0);
  readers.sort([&](const IrInstruction* a, const IrInstruction* b) { return place_[a->id()] < place_[b->id()]; });
}

void ReaderPairs::add_pairs(IrInstruction& reader) {
  const IrInstruction *first = reader.producer(1), *second = reader.producer(2);
  if (!first || !second) return;
  if (is_much_read(*first) && is_much_read(*second)) {
    const int first_key = key_of(first->id()), second_key = key_of(second->id());
    add(both_, min(first_key, second_key), max(first_key, second_key), reader);
  }
  for (int k : PAIRED_SOURCES) {
    const IrInstruction &direct = *reader.producer(k), &inner = *reader.producer(other_source(k));
    if (!is_much_read(direct)) continue;
    for (int j : PAIRED_SOURCES) {
      if (inner.producer(j)) add(through_, key_of(direct.id()), key_of(inner.producer(j)->id()), reader);
    }
  }
}

int ReaderPairs::key_of(int id) {
  int key = id;
  while (towards_key_.get(key) != NONE) key = towards_key_[key] - 1;
  while (towards_key_.get(id) != NONE) id = std::exchange(towards_key_[id], key + 1) - 1;
  return key;
}

void ReaderPairs::move_key(int from, int to, const IrInstruction* skipped) {
  towards_key_.at(from) = to + 1;
  IrInstruction* last = last_sharing_.get(to) ? last_sharing_[to] : instruction_of_[to];
  // Those that have left the unit read nothing and are read by nothing, and need no longer be followed.
  for (IrInstruction *member = instruction_of_[from], *next = nullptr; member; member = next) {
    next = std::exchange(next_sharing_.at(member->id()), nullptr);
    if (!member->is_live()) continue;
    next_sharing_.at(last->id()) = member;
    last = member;
    if (member != skipped) note_users(*member, 0, member->use_count());
  }
  last_sharing_.at(to) = last;
}

void ReaderPairs::add_pairs_of_users(const IrInstruction& value, int first, int end) {
  const PtrVector<IrInstruction>& users = value.users();
  for (int i = first; i < end; ++i) {
    if ((i == first || users[i] != users[i - 1]) && users[i]->is_live()) add_pairs(*users[i]);
  }
}

void ReaderPairs::note_users(const IrInstruction& value, int first, int end) {
  const PtrVector<IrInstruction>& users = value.users();
  for (int i = first; i < end; ++i) {
    if ((i == first || users[i] != users[i - 1]) && users[i]->is_live()) note_sources(*users[i]);
  }
}

void ReaderPairs::add(PairMap<int>& heads, int first, int second, IrInstruction& reader) {
  int link = free_;
  if (link == NONE) {
    pool_.push_back({});
    link = pool_.size();
  } else {
    free_ = pool_[link - 1].next;
  }
  int& head = heads.at(first, second);
  pool_[link - 1] = {reader.id(), head};
  head = link;
  instruction_of_.at(reader.id()) = &reader;
}

template <typename KeepsPair, typename Qualifies>
void ReaderPairs::collect(PairMap<int>& heads, int first, int second, KeepsPair keeps_pair, Qualifies qualifies) {
  // A reader noted twice under one pair needs only one link there, but one that qualifies under two pairs keeps both.
  // One that reads another of the values that share a key keeps its link too.
  const int chain = ++stamps_;
  int* next = &heads.at(first, second);
  while (*next != NONE) {
    Link& link = pool_[*next - 1];
    IrInstruction& reader = *instruction_of_[link.reader];
    if (reader.is_live() && met_.get(reader.id()) != chain && reader.producer(1) && reader.producer(2) &&
        keeps_pair(reader)) {
      met_.at(reader.id()) = chain;
      if (qualifies(reader) && taken_.get(reader.id()) != lookup_) {
        found_.push_back(&reader);
        taken_.at(reader.id()) = lookup_;
      }
      next = &link.next;
      continue;
    }
    const int dropped = std::exchange(*next, link.next);
    link.next = std::exchange(free_, dropped);
  }
}

}  // namespace tessu::compiler
