#include "compiler/opt/combine/walks/walks.h"

#include "compiler/core/ir/reader_pairs.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/opt/combine/walks/compare_select.h"
#include "compiler/opt/combine/walks/scale_arithmetic.h"

namespace tessu::compiler {
namespace {

// Rules may undo each other and copies always count as changed, so visits are rationed: for each instruction that the
// walk starts with, this many may be repeats, and as many again go to instructions that the rules make.
constexpr int VISITS_PER_INSTRUCTION = 8;

constexpr int MOST_ORDERED_SOURCES = 4;

// An instruction on the path from a root, and how far the walk has come among its sources.
struct Frame {
  IrInstruction* instruction;
  int position = 0;
  uint8_t order[MOST_ORDERED_SOURCES] = {1, 2, 3, 4};

  int source() const { return position < MOST_ORDERED_SOURCES ? order[position] : position + 1; }
};

// A producer with few users is the likeliest to merge with its reader, and should do so first.
void order_by_use_count(Frame& frame) {
  const IrInstruction& reader = *frame.instruction;
  const int count = reader.total_sources();
  if (count > MOST_ORDERED_SOURCES) return;
  if (count == 2) std::swap(frame.order[0], frame.order[1]);

  const auto uses = [&](int k) { return reader.producer(k) ? reader.producer(k)->use_count() : INT_MAX; };
  for (int i = 1; i < count; ++i) {
    for (int k = i; k > 0 && uses(frame.order[k]) < uses(frame.order[k - 1]); --k) {
      std::swap(frame.order[k], frame.order[k - 1]);
    }
  }
}

// Calls `enter(frame)` on the way down and `leave(instruction, user, source)` on the way up, which answers whether the
// instruction wants another visit.
template <typename Enter, typename Leave>
void walk(ShaderUnit& unit, Enter enter, Leave leave) {
  const int ration = VISITS_PER_INSTRUCTION * unit.instruction_id_count();
  int visits = 0;
  Vector<bool> visited(unit.scratch(), unit.instruction_id_count());
  Vector<Frame> path(unit.scratch());

  const auto descend = [&](IrInstruction& instruction) {
    if (!instruction.is_live() || std::exchange(visited.at(instruction.id()), true) || ++visits > 2 * ration)
      return false;
    enter(path.push_back({&instruction}));
    return true;
  };
  const auto ascend = [&] {
    IrInstruction& instruction = *path.take_last().instruction;
    IrInstruction* const user = path.empty() ? nullptr : path.back().instruction;
    const bool is_wanted = instruction.is_live() && (!user || user->is_live());
    if (is_wanted && leave(instruction, user, user ? path.back().source() : 0) && visits < ration) {
      visited[instruction.id()] = false;
    }
    if (user) ++path.back().position;
  };

  for (IrInstruction* root : PtrVector<IrInstruction>(unit.scratch(), unit.roots())) {
    for (descend(*root); !path.empty();) {
      IrInstruction* const producer = path.back().instruction->producer(path.back().source());
      if (!producer) {
        ascend();
      } else if (!descend(*producer)) {
        ++path.back().position;
      }
    }
  }
}

// Rules that ran meanwhile may have shuffled the user's sources, or taken the instruction out of them.
std::optional<int> current_source(const IrInstruction& user, int source, const IrInstruction& producer) {
  if (user.producer(source) == &producer) return source;
  for (int k : user.all_source_indices()) {
    if (user.producer(k) == &producer) return k;
  }
  return std::nullopt;
}

}  // namespace

void combine_walk_values(ShaderUnit& unit) {
  const bool folds_scales = unit.option_enabled(Option::SCALE_ARITHMETIC);
  // Reassociation looks for the readers of pairs of values.
  std::optional<ReaderPairs> reader_pairs;
  if (unit.option_enabled(Option::REASSOCIATION)) reader_pairs.emplace(unit);
  walk(
      unit,
      [&](Frame& frame) {
        if (folds_scales) fold_scale_arithmetic(*frame.instruction);
      },
      [&](IrInstruction& instruction, IrInstruction*, int) {
        unit.target().combine_instruction(instruction, unit);
        return false;
      });
  if (reader_pairs) reader_pairs->detach();
}

void combine_walk_roots(ShaderUnit& unit) {
  walk(unit, order_by_use_count, [&](IrInstruction& instruction, IrInstruction* user, int source) {
    const std::optional<int> index = user ? current_source(*user, source, instruction) : 0;
    if (!index) return true;
    rewrite_compare_select(instruction);
    return unit.target().simplify_source_producer(user, *index, instruction, unit);
  });
}

}  // namespace tessu::compiler
