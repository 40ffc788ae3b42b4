// Which instructions read a given pair of values, for rewrites that look for an instruction by what it reads: among
// the thousands of readers of one value, the few that also read another are found without passing over the rest.
//
//   both(a, b)         those whose first two sources read a and b, in either order
//   through(a, b)      those that read a in one of their first two sources, and in the other an instruction whose
//                      first two sources read b
//
// An index attaches itself to its unit for as long as a pass needs it, and the instruction's operations tell it of
// every value that comes to stand in a first or second source and of every value that comes to have many readers. It
// answers for values that many read, as `a` and `b` of both() and `direct` of through(): the readers of a value that
// few read are quicker to pass over than to index. It may still hold readers that no longer qualify, which a look-up
// drops, but it never misses one that does.
//
// Where all the readers of one value move to another, the two share their keys from then on, so that the move costs
// the index only the readers of whichever had fewer: a value that takes over the readers of one value after another
// would otherwise have them all noted again each time.
#pragma once

#include "compiler/core/support/pair_map.h"
#include "compiler/core/support/vector.h"

namespace tessu::compiler {

class IrInstruction;
class ShaderUnit;

class ReaderPairs {
 public:
  // Which of a reader's entries among a producer's users gives its place.
  enum class Entry { FIRST, LAST };

  // Readers from which on a value is much read.
  static constexpr int MUCH_READ = 8;
  static bool is_much_read(const IrInstruction& value);

  // Indexes every live instruction of the unit and attaches to it.
  explicit ReaderPairs(ShaderUnit& unit);
  ReaderPairs(const ReaderPairs&) = delete;
  ReaderPairs& operator=(const ReaderPairs&) = delete;
  void detach();

  // The first two sources of `reader` may read other values than before.
  void note_sources(IrInstruction& reader);
  // The value has just come to have MUCH_READ readers.
  void note_much_read(const IrInstruction& value);
  // Every reader of `former` has moved to `replacement`, behind the `kept` readers that it had already.
  void note_replaced(IrInstruction& former, IrInstruction& replacement, int kept);

  // Live and each once, in no particular order, in a list of the index's own that the next look-up reuses.
  PtrVector<IrInstruction>& both(const IrInstruction& a, const IrInstruction& b);
  PtrVector<IrInstruction>& through(const IrInstruction& direct, Span<const IrInstruction* const> below);

  // Puts readers of `producer` in the order of their first, or last, entries among its users from `from` on, as a walk
  // over those users would meet them, and drops those with an entry before `from`. Passes over the users from both
  // ends only until every reader has been placed.
  void order_as_users(const IrInstruction& producer, PtrVector<IrInstruction>& readers, Entry entry, int from = 0);

 private:
  // Links name each other, and the maps name the first of each chain, by their place in the pool counted from 1.
  struct Link {
    int reader;  // by id
    int next;
  };
  static constexpr int NONE = 0;

  // From now on the two share the key of one of them.
  void share_key(IrInstruction& former, IrInstruction& replacement, int kept);
  // The id under which an instruction's pairs are kept.
  int key_of(int id);
  // The instructions that share `from`'s key take `to`'s; the readers of all of them but `skipped` are noted again.
  void move_key(int from, int to, const IrInstruction* skipped);
  // Notes the readers of `value` from `first` to before `end` among its users, or adds their pairs alone.
  void note_users(const IrInstruction& value, int first, int end);
  void add_pairs_of_users(const IrInstruction& value, int first, int end);
  // What the reader itself reads, as a reader of both and through its inner instructions.
  void add_pairs(IrInstruction& reader);

  void add(PairMap<int>& heads, int first, int second, IrInstruction& reader);
  // Follows the chain of the pair and takes the readers that `qualifies`, dropping those met before and those that
  // `keeps_pair` turns down: they no longer read the pair of keys.
  template <typename KeepsPair, typename Qualifies>
  void collect(PairMap<int>& heads, int first, int second, KeepsPair keeps_pair, Qualifies qualifies);

  ShaderUnit* unit_;
  PairMap<int> both_;
  PairMap<int> through_;
  Vector<Link> pool_;
  PtrVector<IrInstruction> found_;
  int free_ = NONE;
  // By instruction id: the next towards the key that it shares, counted from 1 with NONE at a key; the instruction,
  // for each that the index has met; and for those whose readers have moved or that took readers over, the next that
  // shares its key, and for a key, the last that shares it, or null where none has joined it.
  Vector<int> towards_key_;
  PtrVector<IrInstruction> instruction_of_;
  PtrVector<IrInstruction> next_sharing_;
  PtrVector<IrInstruction> last_sharing_;
  // By instruction id, against stamps that no earlier use has: the look-up or ordering that last took the reader, its
  // place and the entries that the far walk has met while ordering, and the chain that last kept a link to it.
  Vector<int> taken_;
  Vector<int> place_;
  Vector<int> seen_from_far_end_;
  Vector<int> met_;
  int stamps_ = 0;
  int lookup_ = 0;
};

}  // namespace tessu::compiler
