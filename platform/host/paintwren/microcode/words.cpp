/*
 * Turns the bytes of one microcode word into the structs of words.h, each field read through its
 * layout object. Nothing is refused here: an unknown number is cast to its enum as it is, so that
 * Program can name it in an error. Order matters within a word. The opcode decides how other bits
 * are read, an export is sorted out once both destinations are known, and the scalar opcode must
 * be known before the sources.
 */
#include "platform/host/paintwren/microcode/words.h"

#include "platform/host/paintwren/microcode/layout.h"

namespace tessu::host::gpu {
namespace {

Indexing by_loop_if(bool relative) { return relative ? Indexing::BY_LOOP : Indexing::NONE; }

void decode_clause(const uint8_t* bytes, FlowWord& word) {
  using namespace flow_layout;
  word.target = CLAUSE_ADDRESS.read(bytes);
  word.length = CLAUSE_LENGTH.read(bytes);
  for (uint32_t slot = 0; slot < MAX_CLAUSE_LENGTH; ++slot) {
    // The two kinds of flag alternate from slot to slot, hence the step of two. Fetches in slots 0
    // and 3 give 0b1001. All six slots are read whatever the length, and Program looks no further
    // than the length.
    word.fetches |= FIRST_IS_FETCH.next(2 * slot).read(bytes) << slot;
    word.serialised |= FIRST_IS_SERIALISED.next(2 * slot).read(bytes) << slot;
  }
}

Destination decode_destination(const uint8_t* bytes, const arithmetic_layout::DestinationFields& fields) {
  Destination destination;
  destination.number = fields.number.read(bytes);
  destination.indexing = by_loop_if(fields.relative.is_set(bytes));
  destination.lanes = fields.lanes.read(bytes);
  destination.saturate = fields.saturate.is_set(bytes);
  return destination;
}

// Three bits describe all the constants of a word.
void decode_constant_mode(const uint8_t* bytes, bool is_first, Source& source) {
  using namespace arithmetic_layout;
  const bool first_indexed = FIRST_CONSTANT_INDEXED.is_set(bytes);
  const bool later_indexed = LATER_CONSTANTS_INDEXED.is_set(bytes);
  const bool selected = CONSTANT_SELECT.is_set(bytes);
  // The select bit has two meanings. With neither index flag set, it turns the constants into
  // literals; with either set, it chooses the address register over the loop index. So if it is
  // set along with the first flag alone, the first constant is indexed by address and the later
  // ones are plain constants, not literals.
  source.bank = selected && !first_indexed && !later_indexed ? Bank::LITERAL : Bank::CONSTANT;
  if (is_first ? first_indexed : later_indexed) source.indexing = selected ? Indexing::BY_ADDRESS : Indexing::BY_LOOP;
}

std::array<Source, 3> decode_sources(const uint8_t* bytes, bool c_is_constant) {
  std::array<Source, 3> sources;
  int constants = 0;
  for (size_t slot = 0; slot < sources.size(); ++slot) {
    const arithmetic_layout::SourceFields& fields = arithmetic_layout::SOURCES[slot];
    Source& source = sources[slot];
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
      // The field holds a distance from the lane itself, so all zeroes mean xyzw. For lane w, a
      // stored 3 gives (3 + 3) % 4 = 2, which is z.
      source.swizzle[lane] = (lane + fields.swizzle_x.next(lane).read(bytes)) % LANE_COUNT;
    }
    source.negate = fields.negate.is_set(bytes);
    if (!fields.is_temporary.is_set(bytes) || (c_is_constant && &source == &sources.back())) {
      source.number = fields.constant.read(bytes);
      // Counts constants, not slots: if a is a temporary and b and c are constants, b is the first
      // and c a later one.
      decode_constant_mode(bytes, constants++ == 0, source);
    } else {
      source.number = fields.temporary.read(bytes);
      source.indexing = by_loop_if(fields.relative.is_set(bytes));
      source.absolute = fields.absolute.is_set(bytes);
    }
  }
  return sources;
}

Source one_lane_of(Source source, Lane lane) {
  const uint8_t selected = source.swizzle[lane];
  source.swizzle.fill(selected);
  return source;
}

// The temporary's number is scattered over the word: bits 1 and 0 with high bits 5 give 1 + 0 + 20
// = 21. It has no swizzle or sign of its own and shares those of c; it is never indexed or made
// absolute.
Source spread_temporary(const uint8_t* bytes, const Source& c) {
  using namespace arithmetic_layout;
  Source temporary;
  temporary.number = SPREAD_BIT_0.read(bytes) | SPREAD_BIT_1.read(bytes) << 1 | SPREAD_HIGH_BITS.read(bytes) << 2;
  temporary.swizzle = c.swizzle;
  temporary.negate = c.negate;
  return temporary;
}

// In an export, a lane that both units claim is 1, and one that neither claims may be 0.
void decode_export(const uint8_t* bytes, ArithmeticWord& word) {
  Destination& vector = word.vector.destination;
  Destination& scalar = word.scalar.destination;
  word.exports = true;
  // Both masks must be worked out before the halves lose their shared lanes, or those lanes would
  // count as unclaimed and become zeroes as well. If the vector half claims xyz and the scalar
  // half yz, then y and z are ones, w may be zero, and the vector half is left with x.
  word.one_lanes = vector.lanes & scalar.lanes;
  if (arithmetic_layout::EXPORT_ZEROES.is_set(bytes)) word.zero_lanes = ALL_LANES & ~(vector.lanes | scalar.lanes);
  vector.lanes &= ~word.one_lanes;
  scalar.lanes &= ~word.one_lanes;
  scalar.number = vector.number;
  scalar.indexing = vector.indexing;
}

void decode_texture_fields(const uint8_t* bytes, FetchWord& word) {
  using namespace fetch_layout;
  // Unlike an arithmetic swizzle, these fields hold the lane itself, not a distance from it. There
  // are three of them, so w repeats z.
  for (const Lane lane : {X, Y, Z}) word.source.swizzle[lane] = COORDINATE_X.next(lane).read(bytes);
  word.source.swizzle[W] = word.source.swizzle[Z];
  word.unnormalised = UNNORMALISED.is_set(bytes);
  word.computes_level = COMPUTES_LEVEL.is_set(bytes);
  word.adds_set_level = ADDS_SET_LEVEL.is_set(bytes);
  word.uses_set_gradients = USES_SET_GRADIENTS.is_set(bytes);
}

}  // namespace

FlowWord decode_flow_word(const uint8_t* bytes) {
  using namespace flow_layout;
  FlowWord word;
  word.opcode = static_cast<FlowOpcode>(OPCODE.read(bytes));
  word.sense = SENSE.is_set(bytes);
  switch (word.opcode) {
    case FlowOpcode::EXEC:
    case FlowOpcode::EXEC_END: decode_clause(bytes, word); break;
    case FlowOpcode::LOOP_START:
      word.target = LOOP_EXIT.read(bytes);
      word.constant = LOOP_CONSTANT.read(bytes);
      word.repeats = REPEATS.is_set(bytes);
      break;
    case FlowOpcode::LOOP_END:
      word.target = TARGET.read(bytes);
      word.constant = LOOP_CONSTANT.read(bytes);
      word.conditional = LEAVES_ON_PREDICATE.is_set(bytes);
      break;
    case FlowOpcode::CALL:
    case FlowOpcode::JUMP:
      word.target = TARGET.read(bytes);
      word.constant = BOOLEAN.read(bytes);
      // The bit is stored the other way round: set means that the boolean is not asked.
      word.conditional = !UNCONDITIONAL.is_set(bytes);
      break;
    case FlowOpcode::ALLOCATE:
      // The field holds the number of the last export, so 0 stands for one export.
      word.length = LAST_EXPORT.read(bytes) + 1;
      word.export_kind = static_cast<ExportKind>(EXPORT_KIND.read(bytes));
      break;
    default: break;
  }
  return word;
}

ArithmeticWord decode_arithmetic_word(const uint8_t* bytes) {
  using namespace arithmetic_layout;
  ArithmeticWord word;
  word.predication = static_cast<Predication>(PREDICATION.read(bytes));
  word.vector.opcode = static_cast<VectorOpcode>(VECTOR_OPCODE.read(bytes));
  word.vector.traits = traits_of(word.vector.opcode);
  word.vector.destination = decode_destination(bytes, VECTOR_DESTINATION);
  word.scalar.opcode = static_cast<ScalarOpcode>(SCALAR_OPCODE.read(bytes));
  word.scalar.traits = traits_of(word.scalar.opcode);
  word.scalar.destination = decode_destination(bytes, SCALAR_DESTINATION);
  if (EXPORT.is_set(bytes)) decode_export(bytes, word);

  const bool is_spread = takes_constant_and_temporary(word.scalar.opcode);
  word.vector.sources = decode_sources(bytes, is_spread);
  const Source& c = word.vector.sources.back();
  // The first operand is lane w of c and the second lane x, taken from the spread temporary when
  // the opcode has one. Each is copied to all four lanes, so a swizzle of yzwx turns into xxxx for
  // the first and yyyy for the second.
  word.scalar.sources = {one_lane_of(c, W), one_lane_of(is_spread ? spread_temporary(bytes, c) : c, X)};
  return word;
}

FetchWord decode_fetch_word(const uint8_t* bytes) {
  using namespace fetch_layout;
  FetchWord word;
  if (PREDICATED.is_set(bytes))
    word.predication = CONDITION.is_set(bytes) ? Predication::IF_TRUE : Predication::IF_FALSE;
  word.opcode = static_cast<FetchOpcode>(OPCODE.read(bytes));
  word.resource = RESOURCE.read(bytes);
  word.source.number = SOURCE.read(bytes);
  word.source.indexing = by_loop_if(SOURCE_RELATIVE.is_set(bytes));
  word.destination.number = DESTINATION.read(bytes);
  word.destination.indexing = by_loop_if(DESTINATION_RELATIVE.is_set(bytes));
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    word.selections[lane] = static_cast<Selection>(SELECTION_X.next(lane).read(bytes));
    // The write mask follows from the selections: X, Y, KEEP, ONE gives lanes x, y and w, or
    // 0b1011.
    if (word.selections[lane] != Selection::KEEP) word.destination.lanes |= lane_bit(lane);
  }
  if (word.opcode == FetchOpcode::VERTEX) {
    word.source.swizzle.fill(INDEX_LANE.read(bytes));
  } else {
    decode_texture_fields(bytes, word);
  }
  return word;
}

}  // namespace tessu::host::gpu
