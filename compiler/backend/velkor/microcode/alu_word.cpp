/*
 * Packs a vector and a scalar operation into the bits of one word, or answers nothing if they do
 * not fit. The two halves have their own opcodes, masks and destinations but share three source
 * slots: the vector operation fills them from A onwards, and the scalar one uses C. Constants are
 * collected as the sources are placed, and their common mode bits are written afterwards. An
 * export is handled last, because it gives new meanings to destination fields that were already
 * filled.
 */
#include "compiler/backend/velkor/microcode/alu_word.h"

#include "compiler/backend/velkor/microcode/hardware_opcodes.h"

namespace tessu::compiler::velkor {
namespace {

// A Field names a 32-bit part of the word, its lowest bit and its width.
struct VectorHalf {
  using Register = Field<0, 0, 6>;  // Of an export, for both halves.
  using Relative = Field<0, 6, 1>;
  using Mask = Field<0, 16, 4>;
  using Saturate = Field<0, 24, 1>;
  using Operation = Field<2, 24, 5>;
};

struct ScalarHalf {
  using Register = Field<0, 8, 6>;
  using Relative = Field<0, 14, 1>;
  using Mask = Field<0, 20, 4>;
  using Saturate = Field<0, 25, 1>;
  using Operation = Field<0, 26, 6>;
};

// An export writes 1.0 to the lanes of both masks, and may write 0.0 to those of neither.
using Exports = Field<0, 15, 1>;
using ExportsZeros = ScalarHalf::Relative;

using Predicate = Field<1, 27, 2>;

// With a constant indexed, the first of these chooses the address register over the loop index; with none, it chooses
// the literals over the ordinary constants. A third constant is indexed as the second is.
using ConstantSelect = Field<1, 29, 1>;
using SecondConstantIndexed = Field<1, 30, 1>;
using FirstConstantIndexed = Field<1, 31, 1>;

// A constant's number takes all eight bits that a temporary divides into number, Relative and
// Absolute. So a constant has no absolute value, and its indexing is told by the mode bits above.
// For slot A, PLACE is 2 and the number starts at bit 16.
template <int PLACE>
struct Slot {
  using Selectors = Field<1, 8 * PLACE, 8>;
  using Negate = Field<1, 24 + PLACE, 1>;
  using Constant = Field<2, 8 * PLACE, 8>;
  using Temporary = Field<2, 8 * PLACE, 6>;
  using Relative = Field<2, 8 * PLACE + 6, 1>;
  using Absolute = Field<2, 8 * PLACE + 7, 1>;
  using IsTemporary = Field<2, 29 + PLACE, 1>;
};

using SlotA = Slot<2>;
using SlotB = Slot<1>;
using SlotC = Slot<0>;

// Beside a constant in slot C, the number of a temporary is spread over the opcode and the bits that are then spare.
using TemporaryBit1 = SlotC::IsTemporary;
using TemporaryHighBits = Field<1, 2, 4>;

// Negation and swizzle are left out, as put_scalar deals with them separately.
bool read_alike(const AluSource& a, const AluSource& b) {
  return a.bank == b.bank && a.number == b.number && a.indexing == b.indexing && a.absolute == b.absolute;
}

// Fills in one word, and remembers whether everything found its place.
class Packer {
 public:
  std::optional<AluFetchWord> pack(const AluPair& pair, PredicateMode predicate) {
    // Slots that no source fills stay marked as temporaries, so they do not count as constant
    // reads.
    word_.set<SlotA::IsTemporary>(true).set<SlotB::IsTemporary>(true).set<SlotC::IsTemporary>(true);
    word_.set<Predicate>(predicate);

    // A maximum that writes no lane fills an empty half.
    const AluOperation vector = pair.vector.value_or(AluOperation(Opcode::MAX, {}));
    const AluOperation scalar = pair.scalar.value_or(AluOperation(Opcode::SCALAR_MAX, {}));
    // Slot C is either the vector operation's third source or the scalar operation's only one.
    require(vector.source_count < AluOperation::MAX_SOURCES || scalar.source_count == 0);
    // The vector sources must go first, since constants_ is filled in the order of these calls and
    // the modes depend on that order.
    put_vector(vector);
    put_scalar(scalar);
    put_constant_modes();
    put_destination<VectorHalf>(vector.dest);
    put_destination<ScalarHalf>(scalar.dest);
    if (vector.dest.is_export || scalar.dest.is_export) put_export(vector.dest, scalar.dest);

    if (!fits_) return {};
    return word_;
  }

 private:
  // Once false, fits_ stays false. Packing runs on regardless, and pack drops the word at the end.
  void require(bool condition) { fits_ = fits_ && condition; }

  template <typename Half>
  void put_opcode(std::optional<Opcode> opcode) {
    const std::optional<uint32_t> number = opcode ? hardware_opcode(*opcode) : std::nullopt;
    require(number.has_value());
    word_.set<typename Half::Operation>(number.value_or(0));
  }

  void put_vector(const AluOperation& operation) {
    put_opcode<VectorHalf>(operation.opcode);
    if (operation.source_count > 0) put_source<SlotA>(operation.sources[0]);
    if (operation.source_count > 1) put_source<SlotB>(operation.sources[1]);
    if (operation.source_count > 2) put_source<SlotC>(operation.sources[2]);
  }

  void put_scalar(const AluOperation& operation) {
    put_opcode<ScalarHalf>(operation.opcode);
    if (operation.source_count == 0) return;

    const AluSource& first = operation.sources[0];
    const AluSource& second = operation.sources[1];
    const bool has_second = operation.source_count > 1;
    AluSource both = first;
    // One slot serves both operands: the first is read through the W selector and the second
    // through X, which leaves the Y and Z selectors spare.
    both.swizzle = SWIZZLE_NONE.with(W, first.swizzle[W]).with(X, has_second ? second.swizzle[X] : SELECT_NONE);
    put_source<SlotC>(both);
    if (!has_second) return;

    require(operation.source_count == 2 && first.negate == second.negate);
    // Two temporaries or two constants must be the same register. A temporary followed by a
    // constant fails too, so a mixed pair has to come with its constant first.
    if (first.is_temporary() || !second.is_temporary()) return require(read_alike(first, second));

    require(SlotC::Temporary::holds(second.number) && second.indexing == Indexing::NONE && !second.absolute);
    put_opcode<ScalarHalf>(constant_operand_opcode(operation.opcode, second.number));
    // These follow put_source, which wrote the same bits for the constant. Temporary 37, binary
    // 100101, puts 0 in TemporaryBit1 and 1001 in TemporaryHighBits, and its lowest bit goes with
    // the opcode.
    word_.set<TemporaryBit1>(second.number >> 1).set<TemporaryHighBits>(second.number >> 2);
  }

  template <typename S>
  void put_source(const AluSource& source) {
    word_.set<typename S::Selectors>(encode_swizzle(source.swizzle));
    word_.set<typename S::Negate>(source.negate);
    word_.set<typename S::IsTemporary>(source.is_temporary());
    if (source.is_temporary()) {
      require(S::Temporary::holds(source.number) && source.indexing != Indexing::BY_ADDRESS);
      word_.set<typename S::Temporary>(source.number);
      word_.set<typename S::Relative>(source.indexing == Indexing::BY_LOOP);
      word_.set<typename S::Absolute>(source.absolute);
    } else {
      require(S::Constant::holds(source.number) && !source.absolute);
      word_.set<typename S::Constant>(source.number);
      // A pair refused for using slot C twice still gets here and can bring a fourth constant; the
      // remainder keeps the index inside the array.
      constants_[constant_count_++ % AluOperation::MAX_SOURCES] = source;
    }
  }

  void put_constant_modes() {
    const auto& [first, second, third] = constants_;
    // First and second count constants, not slots, so a lone constant in slot C is the first. If
    // the first is indexed by the loop and the second by the address, the second matches neither
    // NONE nor `indexing`, and the word is refused.
    const Indexing indexing = first.indexing != Indexing::NONE ? first.indexing : second.indexing;
    require(constant_count_ < 2 || (second.bank == first.bank && is_one_of(second.indexing, Indexing::NONE, indexing)));
    require(constant_count_ < 3 || (third.bank == first.bank && third.indexing == second.indexing));

    word_.set<ConstantSelect>(first.bank == Bank::LITERAL || indexing == Indexing::BY_ADDRESS);
    word_.set<FirstConstantIndexed>(first.indexing != Indexing::NONE);
    word_.set<SecondConstantIndexed>(second.indexing != Indexing::NONE);
  }

  template <typename Half>
  void put_destination(const AluDestination& dest) {
    require(Half::Register::holds(dest.number) && dest.indexing != Indexing::BY_ADDRESS);
    require(dest.is_export || dest.mask.constant_lanes().empty());
    word_.set<typename Half::Mask>(dest.mask.computed_lanes().bits());
    word_.set<typename Half::Saturate>(dest.saturate);
    // An export's number belongs in the vector half's register field, even when only the scalar
    // half exports, so put_export writes it.
    if (dest.is_export) return;
    word_.set<typename Half::Register>(dest.number);
    word_.set<typename Half::Relative>(dest.indexing == Indexing::BY_LOOP);
  }

  void put_export(const AluDestination& vector, const AluDestination& scalar) {
    const AluDestination& target = vector.is_export ? vector : scalar;
    for (const AluDestination* half : {&vector, &scalar}) {
      require(half->mask.lanes().empty() ||
              (half->is_export && half->number == target.number && half->indexing == target.indexing));
    }
    require(!vector.mask.lanes().overlaps(scalar.mask.lanes()));

    const WriteMask mask = vector.mask.merged_with(scalar.mask);
    const Lanes ones = mask.one_lanes();
    const bool has_zeros = !mask.zero_lanes().empty();
    // The zero bit reaches every lane in neither mask, so a lane meant to stay unwritten would be
    // cleared with the others.
    require(!has_zeros || mask.lanes().full());

    word_.set<Exports>(true).set<ExportsZeros>(has_zeros);
    word_.set<VectorHalf::Register>(target.number).set<VectorHalf::Relative>(target.indexing == Indexing::BY_LOOP);
    // If the vector half computes x and y, with z zero and w one, its mask becomes xyw and the
    // scalar mask w; z is in neither and gets 0.0.
    word_.set<VectorHalf::Mask>((vector.mask.computed_lanes() | ones).bits());
    word_.set<ScalarHalf::Mask>((scalar.mask.computed_lanes() | ones).bits());
  }

  AluFetchWord word_;
  std::array<AluSource, AluOperation::MAX_SOURCES> constants_;  // In the order of their slots.
  int constant_count_ = 0;
  bool fits_ = true;
};

}  // namespace

// Each word needs a new Packer, as the collected constants and fits_ are never reset.
std::optional<AluFetchWord> encode_alu_word(const AluPair& pair, PredicateMode predicate) {
  return Packer().pack(pair, predicate);
}

uint32_t encode_swizzle(Swizzle swizzle) {
  uint32_t code = 0;
  // Each lane has two bits, so W lands in bits 6 and 7. Lanes without a channel leave theirs at
  // zero.
  for (int lane : swizzle.channel_lanes()) code |= lane_code(lane, swizzle[lane]) << 2 * lane;
  return code;
}

}  // namespace tessu::compiler::velkor
